#include "rv40_mgr.h"

#include "rv40/parser.h"

#include <algorithm>

namespace tq::rv40 {

namespace {

constexpr std::string_view kBroadcastPrefix = "ZELKAAL ";

} // namespace

void CZelkaMgr::OnWorkerStart() {
    broadcastWaiting_ = 0;
}

void CZelkaMgr::OnStateChange(tPortState /*from*/, tPortState to) {
    if (to == psDiscovering) {
        DropAmplifiers();
    }
}

void CZelkaMgr::OnAmplifiersDropped() {
    // A broadcast queued for the amplifiers of an earlier discovery is never sent to those
    // of the next one.
    std::lock_guard lock(broadcastMutex_);
    std::uint32_t busyTime = 0;
    CPigeonHole::tToSend record;
    while (!portMailbox_.TakeNextLine(&busyTime).empty()) {
        portMailbox_.TakeCompletedRecord(&record);
    }
    broadcastWaiting_ = 0;
}

PortEngine::RoundOutcome CZelkaMgr::RunTurns() {
    bool ready = false;
    bool idle = true;
    if (lastState_ == psRunning || lastState_ == psTedsDownload || lastState_ == psClosing ||
        lastState_ == psProbeRequested) {
        const auto all = holes_.GetAll();
        const auto online = std::count_if(all.begin(), all.end(),
                                          [](const auto& hole) { return hole->IsOnline() != 0; });
        // Every online amplifier reached the broadcast in its own queue: an offline one
        // never would, and must not hold it (and the lines behind it) up for ever.
        if (broadcastWaiting_ > 0 && broadcastWaiting_ >= online) {
            SendBroadcast(all);
        }
        broadcastWaiting_ = 0;
        ready = lastState_ != psRunning;
        const bool anyBusy =
            std::any_of(all.begin(), all.end(), [](const auto& hole) { return hole->IsBusy(); });
        int amp = 0;
        for (const auto& hole : all) {
            turn_ = ++amp;
            if (hole->IsOnline() != 0) {
                TakeTurn(amp, *hole, anyBusy, &ready, &idle);
            } else {
                ReviveOffline(amp, *hole);
            }
            line_.Pause(timing_.Wait(kZelkaDelay));
        }
    }
    return RoundOutcome{ready, idle};
}

void CZelkaMgr::TakeTurn(int amp, CPigeonHole& hole, bool anyBusy, bool* ready, bool* idle) {
    // While one amplifier is busy with a long command the others are not polled, but their
    // queued lines still go out, each with its own address.
    bool polled = true;
    if (!anyBusy || hole.IsBusy()) {
        if (!PollStatus(amp, hole, anyBusy)) {
            return; // gone offline
        }
    } else {
        polled = false;
    }
    if (hole.IsBroadcastPending() != 0) {
        ++broadcastWaiting_;
        return;
    }
    if (hole.IsBusy()) {
        *ready = *ready && hole.GetPendingLineCount() > 0;
        return;
    }
    std::uint32_t busyTime = 0;
    std::string line = hole.TakeNextLine(&busyTime);
    if (line.empty()) {
        return;
    }
    line += '\n';
    LineOptions options = DefaultLineOptions();
    options.answerExpected = IsQueryLine(line);
    options.busyTime = busyTime;
    if (!polled) {
        line = AddressPrefix(amp) + line;
    }
    std::string answer;
    *idle = false;
    *ready = false;
    if (!Send(line, options, &answer)) {
        RaiseError(amp, kTransmissionError, line);
    } else if (options.answerExpected && !answer.empty()) {
        hole.AddAnswer(answer);
    }
}

void CZelkaMgr::ReviveOffline(int amp, CPigeonHole& hole) {
    LineOptions query = DefaultLineOptions();
    query.answerExpected = true;
    query.addressed = true;
    std::string answer;
    if (Send(AddressPrefix(amp) + "ERR?\n", query, &answer)) {
        hole.SetOnline(1);
        return;
    }
    SendDiscoveryEnd();
}

void CZelkaMgr::SendBroadcast(const std::vector<std::shared_ptr<CPigeonHole>>& all) {
    std::uint32_t busyTime = 0;
    const std::string line =
        std::string(kBroadcastPrefix) + portMailbox_.TakeNextLine(&busyTime) + "\n";
    LineOptions options = DefaultLineOptions();
    options.addressed = true;
    const bool sent = Send(line, options);
    if (!sent) {
        RaiseError(kBroadcastAmplifier, kTransmissionError, line);
    }
    int amp = 0;
    for (const auto& hole : all) {
        ++amp;
        if (hole->IsBroadcastPending() == 0) {
            continue;
        }
        // Its copy is taken, not sent: the mailbox becomes busy, so its next status poll
        // reports the completion with its own number.
        hole->TakeNextLine(&busyTime);
        if (!sent || hole->IsOnline() == 0) {
            CPigeonHole::tToSend record;
            if (hole->TakeCompletedRecord(&record) && sent) {
                ReportCompletion(amp, record, false); // offline: never heard it
            }
        }
    }
    CPigeonHole::tToSend record;
    portMailbox_.TakeCompletedRecord(&record);
}

} // namespace tq::rv40
