#include "zelka_mgr.h"

#include "zelka/parser.h"
#include "zelka/zelka_timing.h"

namespace tq::zelka {

namespace {

// Five discoveries in a row that find nothing before the port goes idle, each after the
// pause of the timing.
EngineRules Rules() {
    EngineRules rules;
    rules.traceFileName = "ZelkaLogFile.txt";
    rules.fruitlessDiscoveries = 5;
    rules.fruitlessPause = DiscoveryPause(ProcessTiming());
    return rules;
}

} // namespace

CZelkaMgr::CZelkaMgr() : PortOperations(ProcessTiming(), Rules()) {}

CZelkaMgr::~CZelkaMgr() = default;

bool CZelkaMgr::IsRunning(tPortState state) const {
    return IsRunningState(state);
}

CZelkaMgr* CZelkaMgr::Create() {
    return PortEngine::Create<CZelkaMgr>();
}

HRESULT CZelkaMgr::SetMonitoredFlags(LONG amp, std::int32_t monitored) {
    if (!IsRunningState(State())) {
        return E_UNEXPECTED;
    }
    if (amp > 0) {
        auto hole = holes_.GetPigeonHole(amp);
        if (!hole) {
            return E_INVALIDARG;
        }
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
    return RequestState(peMonitorOn);
}

HRESULT CZelkaMgr::StopMonitoring() {
    if (!IsRunningState(State())) {
        return E_UNEXPECTED;
    }
    return RequestState(peMonitorOff);
}

} // namespace tq::zelka
