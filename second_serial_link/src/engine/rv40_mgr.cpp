#include "rv40_mgr.h"

#include "rv40/parser.h"

namespace tq::rv40 {

// Two discoveries in a row that find nothing before the port goes idle; the idle port waits
// for work.
CZelkaMgr::CZelkaMgr()
    : PortOperations(ProcessTiming(), {.traceFileName = "Rv40LogFile.txt",
                                       .fruitlessDiscoveries = 2,
                                       .idleWaitsForWork = true}) {}

bool CZelkaMgr::IsRunning(tPortState state) const {
    return state == psRunning;
}

std::shared_ptr<CPigeonHole> CZelkaMgr::AnswerMailbox(LONG amp, HRESULT* failure) {
    if (amp != kBroadcastAmplifier) {
        return RunningHole(amp, failure);
    }
    if (State() != psRunning) {
        *failure = E_UNEXPECTED;
        return nullptr;
    }
    *failure = S_OK;
    return std::shared_ptr<CPigeonHole>(shared_from_this(), &portMailbox_);
}

HRESULT CZelkaMgr::SendQuery(LONG amp, LONG channel, BSTR keyword) {
    if (amp == kBroadcastAmplifier) {
        return E_INVALIDARG;
    }
    return PortOperations::SendQuery(amp, channel, keyword);
}

HRESULT CZelkaMgr::QueueCommand(LONG amp, const std::string& line, DWORD busyTime,
                                CPigeonHole::tToSend record) {
    if (amp == kBroadcastAmplifier) {
        return QueueBroadcast(line, busyTime, std::move(record));
    }
    return QueueLine(amp, line, busyTime, std::move(record));
}

HRESULT CZelkaMgr::QueueBroadcast(const std::string& line, DWORD busyTime,
                                  CPigeonHole::tToSend record) {
    HRESULT result = S_OK;
    {
        std::lock_guard lock(broadcastMutex_);
        if (State() != psRunning) {
            return E_UNEXPECTED;
        }
        std::vector<std::shared_ptr<CPigeonHole>> online;
        for (const auto& hole : holes_.GetAll()) {
            if (hole->IsOnline() != 0) {
                online.push_back(hole);
            }
        }
        if (online.empty()) {
            // No amplifier would ever take it: refused, as a line to an offline amplifier is.
            result = E_FAIL;
        } else {
            record.broadcast = 1;
            // The port-level copy goes out once; each online amplifier's copy holds its place
            // in that amplifier's queue and completes at its next status poll.
            portMailbox_.AddLine(line, busyTime, record);
            for (const auto& hole : online) {
                hole->AddLine(line, busyTime, record);
            }
        }
    }
    SignalWork();
    return result;
}

} // namespace tq::rv40
