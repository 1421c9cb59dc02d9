/*
 * Powers the amplifiers on through the shared wake-up, and off one by one.
 */
#include "zelka_mgr.h"

#include "zelka/zelka_timing.h"

#include <cstdio>

namespace tq::zelka {

HRESULT CZelkaMgr::PowerOn(SHORT count) {
    return PowerOnWith(count, kWakeUpBurst);
}

void CZelkaMgr::PowerOffSequence() {
    UnderPortLock([&] {
        LineOptions options;
        options.addressed = true;
        // Runs from the last amplifier to the first; a Send returning false does not stop it.
        for (int amp = holes_.GetCount(); amp >= 1; --amp) {
            Send(AddressPrefix(amp) + "POW_O\n", options);
        }
        poweredOff_ = true;
    });
}

} // namespace tq::zelka
