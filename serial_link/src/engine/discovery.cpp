/*
 * Resets the amplifiers, sends two set-up lines and returns the result of the shared
 * AssignAddresses.
 */
#include "zelka_mgr.h"

#include "zelka/zelka_timing.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tq::zelka {

int CZelkaMgr::Discover() {
    // The exchange clears the mark while reading it, so one wake-up costs one wait.
    if (justWoken_.exchange(false)) {
        line_.Pause(timing_.Wait(kWaitAfterPowerOn));
    }
    const bool reset = Send("ZELKA00 IDRESET\n", LineOptions{});
    for (const char* line : {"HEA S\n", "REM O\n"}) {
        if (!Send(line, LineOptions{})) {
            RaiseError(0, kTransmissionError, line);
        }
    }
    // A failed reset gives up after the set-up lines have gone out.
    if (!reset) {
        return 0;
    }
    LineOptions query;
    query.answerExpected = true;
    query.addressed = true;
    LineOptions confirm;
    confirm.answerExpected = true;
    return AssignAddresses(query, confirm);
}

void CZelkaMgr::OnAmplifiersDropped() {
    std::fill(lineFailed_.begin(), lineFailed_.end(), false);
}

} // namespace tq::zelka
