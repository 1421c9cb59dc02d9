#include "zelka_mgr.h"

#include "zelka/parser.h"
#include "zelka/zelka_timing.h"

#include "com/taskmem.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tq::zelka {

CZelkaMgr::CZelkaMgr() : PortEngine(ProcessTiming(), "ZelkaLogFile.txt") {}

CZelkaMgr::~CZelkaMgr() = default;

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

std::shared_ptr<CPigeonHole> CZelkaMgr::RunningHole(LONG amp, HRESULT* failure) const {
    if (!IsRunningState(State())) {
        *failure = E_UNEXPECTED;
        return nullptr;
    }
    auto hole = holes_.GetPigeonHole(amp);
    *failure = hole ? S_OK : E_INVALIDARG;
    return hole;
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
        auto all = holes_.GetAll();
        if (all.empty()) {
            return E_FAIL;
        }
        auto* block =
            static_cast<tAmplifierInfo*>(CoTaskMemAlloc(sizeof(tAmplifierInfo) * all.size()));
        if (block == nullptr) {
            return E_OUTOFMEMORY;
        }
        std::memset(static_cast<void*>(block), 0, sizeof(tAmplifierInfo) * all.size());
        try {
            for (std::size_t i = 0; i < all.size(); ++i) {
                block[i].online = all[i]->IsOnline();
                block[i].id = all[i]->GetId();
                block[i].type = SysAllocStringUtf8(all[i]->GetIdent());
                if (block[i].type == nullptr) {
                    throw std::bad_alloc();
                }
            }
        } catch (...) {
            FreeAmplifierInfos(block, static_cast<LONG>(all.size()));
            throw;
        }
        *count = static_cast<LONG>(all.size());
        *out = block;
        return S_OK;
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
        const std::int32_t stored = hole->GetAnswerCount();
        if (stored == 0) {
            return E_FAIL;
        }
        auto* block = static_cast<tQueryAnswer*>(
            CoTaskMemAlloc(sizeof(tQueryAnswer) * kQueryAnswerBlockRecords));
        if (block == nullptr) {
            return E_OUTOFMEMORY;
        }
        std::memset(static_cast<void*>(block), 0, sizeof(tQueryAnswer) * kQueryAnswerBlockRecords);
        std::int32_t records = 0;
        std::int32_t unusable = 0;
        try {
            std::vector<std::string> lines;
            for (std::int32_t i = 0; i < stored; ++i) {
                lines.push_back(hole->GetNextAnswer());
            }
            for (const std::string& line : lines) {
                if (line.empty()) {
                    ++unusable;
                    continue;
                }
                auto result = CParser::ParseAnswer(line, block, kQueryAnswerBlockRecords, &records);
                if (result != line::LineResult::Accepted) {
                    ++unusable;
                    RaiseError(amp, kParseStringFailed, line);
                }
            }
        } catch (...) {
            FreeQueryAnswers(block, records);
            throw;
        }
        if (unusable == stored) {
            // Nothing usable: no block goes out, so a caller that frees only on success
            // loses nothing.
            FreeQueryAnswers(block, records);
            return E_FAIL;
        }
        *count = records;
        *out = block;
        return unusable == 0 ? S_OK : S_FALSE;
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

HRESULT CZelkaMgr::QueueLine(LONG amp, const std::string& line, DWORD busyTime,
                             CPigeonHole::tToSend record) {
    HRESULT failure = S_OK;
    auto hole = RunningHole(amp, &failure);
    if (hole && hole->IsOnline() == 0) {
        failure = E_FAIL;
    } else if (hole) {
        // Busy time and record go with every line, sink or not: the amplifier needs its
        // time either way, and a sink advised later must not see another line's record.
        hole->AddLine(line, busyTime, std::move(record));
    }
    SignalWork();
    return failure;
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
