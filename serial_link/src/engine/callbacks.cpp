#include "zelka_mgr.h"

namespace tq::zelka {

template <class Call>
void CZelkaMgr::Notify(Call&& call) {
    callbacks_.Run([&](void* sink) { call(static_cast<CZelkaMgrIFEvents*>(sink)); });
}

void CZelkaMgr::RaiseError(LONG amp, int number, std::optional<std::string> detail) {
    if (!HasSink()) {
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
    return callbacks_.Run(
        [&](void* sink) { static_cast<CZelkaMgrIFEvents*>(sink)->PeakLevels(1, record); });
}

} // namespace tq::zelka
