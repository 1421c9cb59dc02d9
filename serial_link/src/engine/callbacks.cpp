#include "zelka_mgr.h"

#include <algorithm>

namespace tq::zelka {

namespace {

// Callbacks in progress on this thread: a client operation called from inside a callback
// must never unwind the client's frames.
thread_local int tlCallbackDepth = 0;

} // namespace

// One callback under way on this thread; its end lets a waiting Unadvise return.
class CZelkaMgr::CallbackScope {
public:
    explicit CallbackScope(CZelkaMgr& engine) : engine_(engine) { ++tlCallbackDepth; }
    ~CallbackScope() {
        --tlCallbackDepth;
        std::lock_guard lock(engine_.sinkMutex_);
        auto& threads = engine_.callbackThreads_;
        threads.erase(std::find(threads.begin(), threads.end(), std::this_thread::get_id()));
        engine_.callbackEnded_.notify_all();
    }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

private:
    CZelkaMgr& engine_;
};

CZelkaMgrIFEvents* CZelkaMgr::Sink() const {
    std::lock_guard lock(sinkMutex_);
    return sink_;
}

void CZelkaMgr::ReplaceSink(CZelkaMgrIFEvents* sink) {
    std::unique_lock lock(sinkMutex_);
    sink_ = sink;
    // The callbacks of this thread are its own frames: waiting for them would never end.
    const std::thread::id self = std::this_thread::get_id();
    callbackEnded_.wait(lock, [&] {
        return std::all_of(callbackThreads_.begin(), callbackThreads_.end(),
                           [&](std::thread::id id) { return id == self; });
    });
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
    CZelkaMgrIFEvents* sink = nullptr;
    {
        std::lock_guard lock(sinkMutex_);
        sink = sink_;
        if (sink == nullptr) {
            return;
        }
        callbackThreads_.push_back(std::this_thread::get_id());
    }
    {
        CallbackScope scope(*this);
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
