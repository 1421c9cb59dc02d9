#include "zelka_mgr.h"

#include "zelka/zelka_timing.h"

#include <cstdio>

namespace tq::zelka {

namespace {
constexpr std::string_view kWakeUpBurst = "@@@@@@@@@@@@";
} // namespace

void CZelkaMgr::WakeUp(int count) {
    if (poweredOff_.exchange(false)) {
        line_.Pause(timing_.Wait(kWaitAfterPowerOff));
    }
    for (int i = 0; i < count; ++i) {
        HRESULT hr = line_.WriteRaw(kWakeUpBurst);
        if (FAILED(hr)) {
            throw LineFailure{hr};
        }
        line_.Pause(timing_.Wait(kPowerOnDelay));
    }
    justWoken_ = true;
}

HRESULT CZelkaMgr::PowerOn(SHORT count) {
    try {
        // Under the port lock, which every exchange of the worker holds too: the bursts
        // never land inside a line.
        std::lock_guard lock(line_.PortLock());
        WakeUp(count);
        return S_OK;
    } catch (const LineFailure&) {
        return E_FAIL; // the port is not open
    } catch (const WorkerStopped&) {
        return E_FAIL; // called in a callback of a worker that ClosePort abandoned
    } catch (const std::bad_alloc&) {
        std::fputs("Exception: Out of Memory\n", stderr);
        RaiseError(0, kExceptionError, "Out of Memory\n");
        return E_FAIL;
    }
}

void CZelkaMgr::PowerOffSequence() {
    {
        std::lock_guard lock(line_.PortLock());
        ++portLockDepth_;
        try {
            LineOptions options;
            options.addressed = true;
            for (int amp = holes_.GetCount(); amp >= 1; --amp) {
                Send(AddressPrefix(amp) + "POW_O\n", options);
            }
        } catch (...) {
            --portLockDepth_;
            throw;
        }
        --portLockDepth_;
        poweredOff_ = true;
    }
    RaiseLogFailure();
}

} // namespace tq::zelka
