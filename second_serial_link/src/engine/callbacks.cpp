#include "rv40_mgr.h"

namespace tq::rv40 {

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

void CZelkaMgr::NotifyProbeCompleted() {
    Notify([](CZelkaMgrIFEvents* sink) { sink->ProbeCompleted(); });
}

} // namespace tq::rv40
