#include "rv40_mgr.h"

#include "rv40/parser.h"

#include "link/record_blocks.h"

#include "com/taskmem.h"

namespace tq::rv40 {

CZelkaMgr::CZelkaMgr() : PortEngine(ProcessTiming(), "Rv40LogFile.txt") {}

CZelkaMgr::~CZelkaMgr() = default;

CZelkaMgr* CZelkaMgr::Create() {
    return PortEngine::Create<CZelkaMgr>();
}

bool CZelkaMgr::IsRunning(tPortState state) const {
    return state == psRunning;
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

HRESULT CZelkaMgr::PowerOn(SHORT count) {
    return PowerOnWith(count, kWakeUpBurst);
}

HRESULT CZelkaMgr::PowerOff() {
    if (State() != psRunning) {
        return E_UNEXPECTED;
    }
    return RequestState(peShutdown, true);
}

HRESULT CZelkaMgr::Release() {
    return ReleaseEngine();
}

HRESULT CZelkaMgr::OpenPort(SHORT port, LONG baud, char parity, LONG dataBits, LONG stopBits) {
    return OpenEnginePort(port, baud, parity, dataBits, stopBits);
}

HRESULT CZelkaMgr::ClosePort() {
    return CloseEnginePort();
}

HRESULT CZelkaMgr::Probe() {
    return RequestState(peProbe, true);
}

HRESULT CZelkaMgr::DownloadTedsTemplates(LONG amp) {
    std::lock_guard lock(stateMutex_);
    if (state_ == psIdle ? amp != 0 : (amp < 0 || amp > holes_.GetCount())) {
        return E_INVALIDARG;
    }
    auto next = NextPortState(state_, peTedsDownload);
    if (next) {
        // Set with the state, so that a refused request never retargets a running download.
        templateTarget_ = amp;
        state_ = *next;
    }
    SignalWork();
    return next ? S_OK : E_FAIL;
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
        if (State() != psRunning) {
            return E_UNEXPECTED;
        }
        return BuildAmplifierInfos(holes_.GetAll(), count, out, FreeAmplifierInfos);
    });
}

HRESULT CZelkaMgr::GetQueryAnswers(LONG amp, LONG* count, tQueryAnswer** out) {
    *count = 0;
    *out = nullptr;
    return Guarded(amp, [&]() -> HRESULT {
        std::shared_ptr<CPigeonHole> hole;
        HRESULT failure = S_OK;
        if (amp == kBroadcastAmplifier) {
            if (State() != psRunning) {
                return E_UNEXPECTED;
            }
        } else if (hole = RunningHole(amp, &failure); !hole) {
            return failure;
        }
        CPigeonHole& mailbox = hole ? *hole : portMailbox_;
        return BuildQueryAnswers(
            mailbox, kQueryAnswerBlockRecords, CParser::ParseAnswer, FreeQueryAnswers,
            [&](const std::string& line) { RaiseError(amp, kParseStringFailed, line); }, count,
            out);
    });
}

HRESULT CZelkaMgr::GetAmplifierCount(LONG* count) {
    *count = 0;
    if (State() != psRunning) {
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
    if (amp == kBroadcastAmplifier) {
        return E_INVALIDARG; // a broadcast has no answer to wait for
    }
    return Guarded(amp, [&]() -> HRESULT {
        std::string line;
        if (FAILED(BuildQueryLine(channel, keyword, &line))) {
            return E_INVALIDARG;
        }
        return QueueLine(amp, line, 0,
                         CPigeonHole::tToSend{1, channel, std::u16string(BstrView(keyword)), 0});
    });
}

HRESULT CZelkaMgr::SendCommand(LONG amp, LONG channel, BSTR keyword, VARIANT value, BSTR extra) {
    return Guarded(amp, [&]() -> HRESULT {
        std::string line;
        if (FAILED(BuildCommandLine(channel, keyword, value, extra, &line))) {
            return E_INVALIDARG;
        }
        const DWORD busyTime = CommandBusyTime(keyword);
        CPigeonHole::tToSend record{0, channel, std::u16string(BstrView(keyword)), 0};
        if (amp == kBroadcastAmplifier) {
            return QueueBroadcast(line, busyTime, std::move(record));
        }
        return QueueLine(amp, line, busyTime, std::move(record));
    });
}

HRESULT CZelkaMgr::QueueBroadcast(const std::string& line, DWORD busyTime,
                                  CPigeonHole::tToSend record) {
    if (State() != psRunning) {
        return E_UNEXPECTED;
    }
    record.broadcast = 1;
    // The port-level copy goes out once; each online amplifier's copy holds its place in
    // that amplifier's queue and completes at its next status poll.
    portMailbox_.AddLine(line, busyTime, record);
    for (const auto& hole : holes_.GetAll()) {
        if (hole->IsOnline() != 0) {
            hole->AddLine(line, busyTime, record);
        }
    }
    SignalWork();
    return S_OK;
}

} // namespace tq::rv40
