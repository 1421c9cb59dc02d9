#include "zelka_mgr.h"

#include "zelka/parser.h"
#include "zelka/zelka_timing.h"

#include "link/record_blocks.h"

#include "com/taskmem.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tq::zelka {

CZelkaMgr::CZelkaMgr() : PortEngine(ProcessTiming(), "ZelkaLogFile.txt") {}

CZelkaMgr::~CZelkaMgr() = default;

bool CZelkaMgr::IsRunning(tPortState state) const {
    return IsRunningState(state);
}

CZelkaMgr* CZelkaMgr::Create() {
    return PortEngine::Create<CZelkaMgr>();
}

HRESULT CZelkaMgr::StartLog() {
    return StartTrace();
}

HRESULT CZelkaMgr::StopLog() {
    StopTrace();
    return S_OK;
}

HRESULT CZelkaMgr::Advise(CZelkaMgrIFEvents* sink) {
    ReplaceSink(sink);
    return S_OK;
}

HRESULT CZelkaMgr::Unadvise() {
    ReplaceSink(nullptr);
    return S_OK;
}

HRESULT CZelkaMgr::PowerOff() {
    if (!IsRunningState(State())) {
        return E_UNEXPECTED;
    }
    return RequestState(peShutdown);
}

HRESULT CZelkaMgr::Probe() {
    return RequestState(peProbe);
}

HRESULT CZelkaMgr::DownloadTedsTemplates(LONG amp) {
    std::lock_guard lock(stateMutex_);
    if (state_ == psIdle ? amp != 0 : (amp < 0 || amp > holes_.GetCount())) {
        return E_INVALIDARG;
    }
    auto next = NextPortState(state_, peTedsDownload);
    if (!next) {
        return E_FAIL;
    }
    // Set with the state, so that a refused request never retargets a running download.
    templateTarget_ = amp;
    state_ = *next;
    SignalWork();
    return S_OK;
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

HRESULT CZelkaMgr::GetConfiguration(LONG amp, tConfiguration** out) {
    *out = nullptr;
    return Guarded(amp, [&]() -> HRESULT {
        HRESULT failure = S_OK;
        auto hole = RunningHole(amp, &failure);
        if (!hole) {
            return E_UNEXPECTED;
        }
        auto* record = static_cast<tConfiguration*>(CoTaskMemAlloc(sizeof(tConfiguration)));
        if (record == nullptr) {
            return E_OUTOFMEMORY;
        }
        *record = tConfiguration{};
        if (!ParseConfiguration(hole->GetConfigurationText(), record)) {
            CoTaskMemFree(record);
            return E_FAIL;
        }
        *out = record;
        return S_OK;
    });
}

HRESULT CZelkaMgr::GetAmplifiers(LONG* count, tAmplifierInfo** out) {
    *count = 0;
    *out = nullptr;
    return Guarded(0, [&]() -> HRESULT {
        if (!IsRunningState(State())) {
            return E_UNEXPECTED;
        }
        return BuildAmplifierInfos(holes_.GetAll(), count, out, FreeAmplifierInfos);
    });
}

HRESULT CZelkaMgr::GetQueryAnswers(LONG amp, LONG* count, tQueryAnswer** out) {
    *count = 0;
    *out = nullptr;
    return Guarded(amp, [&]() -> HRESULT {
        HRESULT failure = S_OK;
        auto hole = RunningHole(amp, &failure);
        if (!hole) {
            return failure;
        }
        return BuildQueryAnswers(
            *hole, kQueryAnswerBlockRecords, CParser::ParseAnswer, FreeQueryAnswers,
            [&](const std::string& line) { RaiseError(amp, kParseStringFailed, line); }, count,
            out);
    });
}

HRESULT CZelkaMgr::GetAmplifierCount(LONG* count) {
    *count = 0;
    if (!IsRunningState(State())) {
        return E_UNEXPECTED;
    }
    *count = holes_.GetCount();
    return S_OK;
}

HRESULT CZelkaMgr::IsAmplifierOnline(LONG amp, LONG* online) {
    *online = 0;
    HRESULT failure = S_OK;
    auto hole = RunningHole(amp, &failure);
    if (!hole) {
        return failure;
    }
    *online = hole->IsOnline();
    return S_OK;
}

HRESULT CZelkaMgr::SendQuery(LONG amp, LONG channel, BSTR keyword) {
    return Guarded(amp, [&]() -> HRESULT {
        std::string line;
        if (FAILED(BuildQueryLine(channel, keyword, &line))) {
            return E_INVALIDARG;
        }
        return QueueLine(amp, line, 0,
                         CPigeonHole::tToSend{1, channel, std::u16string(BstrView(keyword))});
    });
}

HRESULT CZelkaMgr::SendCommand(LONG amp, LONG channel, BSTR keyword, VARIANT value, BSTR extra) {
    return Guarded(amp, [&]() -> HRESULT {
        std::string line;
        if (FAILED(BuildCommandLine(channel, keyword, value, extra, &line))) {
            return E_INVALIDARG;
        }
        return QueueLine(amp, line, CommandBusyTime(keyword),
                         CPigeonHole::tToSend{0, channel, std::u16string(BstrView(keyword))});
    });
}

HRESULT CZelkaMgr::OpenPort(SHORT port, LONG baud, char parity, LONG dataBits, LONG stopBits) {
    return OpenEnginePort(port, baud, parity, dataBits, stopBits);
}

HRESULT CZelkaMgr::ClosePort() {
    return CloseEnginePort();
}

HRESULT CZelkaMgr::Release() {
    return ReleaseEngine();
}

} // namespace tq::zelka
