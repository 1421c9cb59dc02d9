/*
 * Passes the engine's results to the client as events. The texts are wrapped in Bstr locals, which
 * own them until the function returns. The lambdas capture those locals by reference, so they may
 * only run while Notify is still executing.
 */
#include "rv40_mgr.h"

namespace tq::rv40 {

void CZelkaMgr::RaiseError(LONG amp, int number, std::optional<std::string> detail) {
    // Without a sink the error text is not even built.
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
        // Kind 0 is a command; a record of another kind is reported as a query.
        if (record.kind == 0) {
            sink->CommandCompleted(amp, record.channel, keyword.get(), result);
        } else {
            sink->QueryCompleted(amp, record.channel, keyword.get(), result);
        }
    });
}

void CZelkaMgr::NotifyDeviceStatus(LONG amp, LONG status) {
    Notify([&](CZelkaMgrIFEvents* sink) { sink->DeviceStatus(amp, status); });
}

void CZelkaMgr::NotifyProbeCompleted() {
    Notify([](CZelkaMgrIFEvents* sink) { sink->ProbeCompleted(); });
}

} // namespace tq::rv40
