#include "zelka_mgr.h"

namespace tq::zelka {

namespace {

// Callbacks in progress on this thread: a client operation called from inside a callback
// must never unwind the client's frames.
thread_local int tlCallbackDepth = 0;

struct CallbackScope {
    CallbackScope() { ++tlCallbackDepth; }
    ~CallbackScope() { --tlCallbackDepth; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};

} // namespace

CZelkaMgrIFEvents* CZelkaMgr::Sink() const {
    std::lock_guard lock(sinkMutex_);
    return sink_;
}

void CZelkaMgr::AfterCallback() const {
    // A worker abandoned while the client held it in a callback acts no further.
    WorkerControl* worker = CurrentWorker();
    if (tlCallbackDepth == 0 && worker != nullptr && worker->abandoned) {
        throw WorkerStopped{};
    }
}

template <class Call>
void CZelkaMgr::Notify(Call&& call) {
    CZelkaMgrIFEvents* sink = Sink();
    if (sink == nullptr) {
        return;
    }
    {
        CallbackScope scope;
        call(sink);
    }
    AfterCallback();
}

void CZelkaMgr::RaiseError(LONG amp, int number, std::optional<std::string> detail) {
    if (Sink() == nullptr) {
        return;
    }
    Bstr text(ErrorText(number, detail));
    Notify([&](CZelkaMgrIFEvents* sink) { sink->ErrorReported(amp, number, text.get()); });
}

void CZelkaMgr::ReportAmplifierError(LONG amp, LONG code, const std::string& text) {
    Bstr lent(text);
    Notify([&](CZelkaMgrIFEvents* sink) { sink->ErrorReported(amp, code, lent.get()); });
}

void CZelkaMgr::ReportCompletion(LONG amp, const CPigeonHole::tToSend& record, bool ok) {
    Bstr keyword(std::u16string_view(record.keyword));
    const BOOL result = ok ? TRUE : FALSE;
    Notify([&](CZelkaMgrIFEvents* sink) {
        if (record.kind == 0) {
            sink->CommandCompleted(amp, record.channel, keyword.get(), result);
        } else {
            sink->QueryCompleted(amp, record.channel, keyword.get(), result);
        }
    });
}

void CZelkaMgr::NotifyProbeCompleted() {
    Notify([](CZelkaMgrIFEvents* sink) { sink->ProbeCompleted(); });
}

void CZelkaMgr::NotifyMeasurementStatus(LONG amp, LONG channel, LONG status) {
    Notify([&](CZelkaMgrIFEvents* sink) { sink->MeasurementStatus(amp, channel, status); });
}

void CZelkaMgr::NotifyDeviceStatus(LONG amp, LONG status) {
    Notify([&](CZelkaMgrIFEvents* sink) { sink->DeviceStatus(amp, status); });
}

bool CZelkaMgr::NotifyPeakLevels(tPeakLevel* record) {
    bool handed = false;
    Notify([&](CZelkaMgrIFEvents* sink) {
        handed = true;
        sink->PeakLevels(1, record);
    });
    return handed;
}

} // namespace tq::zelka
