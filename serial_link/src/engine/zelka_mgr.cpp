/*
 * Sets up the port engine and takes the client's monitoring requests. The flags per amplifier and
 * the monitoring state are separate: PollStatus watches an amplifier when both are on.
 */
#include "zelka_mgr.h"

#include "zelka/parser.h"
#include "zelka/zelka_timing.h"

namespace tq::zelka {

// Five discoveries in a row that find nothing before the port goes idle, each after the
// pause of the timing.
CZelkaMgr::CZelkaMgr()
    : PortOperations(ProcessTiming(), {.traceFileName = "ZelkaLogFile.txt",
                                       .fruitlessDiscoveries = 5,
                                       .fruitlessPause = DiscoveryPause(ProcessTiming())}) {}

bool CZelkaMgr::IsRunning(tPortState state) const {
    return IsRunningState(state);
}

HRESULT CZelkaMgr::SetMonitoredFlags(LONG amp, std::int32_t monitored) {
    if (!IsRunningState(State())) {
        return E_UNEXPECTED;
    }
    // Zero and negative numbers mean every amplifier; an empty list is then an error.
    if (amp > 0) {
        auto hole = holes_.GetPigeonHole(amp);
        if (!hole) {
            return E_INVALIDARG;
        }
        // Sends nothing itself; the flag takes effect at the next poll.
        hole->SetMonitored(monitored);
        return S_OK;
    }
    auto all = holes_.GetAll();
    if (all.empty()) {
        return E_UNEXPECTED;
    }
    for (const auto& hole : all) {
        hole->SetMonitored(monitored);
    }
    return S_OK;
}

HRESULT CZelkaMgr::DisableMonitoring(LONG amp) {
    return SetMonitoredFlags(amp, 0);
}

HRESULT CZelkaMgr::EnableMonitoring(LONG amp) {
    return SetMonitoredFlags(amp, 1);
}

HRESULT CZelkaMgr::StartMonitoring() {
    if (!IsRunningState(State())) {
        return E_UNEXPECTED;
    }
    // Requests the change of state. The lines to the amplifiers go out when OnStateChange sees
    // psMonitoring.
    return RequestState(peMonitorOn);
}

HRESULT CZelkaMgr::StopMonitoring() {
    if (!IsRunningState(State())) {
        return E_UNEXPECTED;
    }
    return RequestState(peMonitorOff);
}

} // namespace tq::zelka
