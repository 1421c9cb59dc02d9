#include "zelka_mgr.h"

#include "zelka/zelka_timing.h"

#include <cstdio>

namespace tq::zelka {

namespace {

constexpr int kFruitlessDiscoveries = 5;

} // namespace

void CZelkaMgr::OnWorkerStart() {
    lastState_ = psIdle;
    fruitlessDiscoveries_ = 0;
}

void CZelkaMgr::ActOnStateChange(tPortState from, tPortState to) {
    if (to == psDiscovering) {
        DropAmplifiers();
    } else if (to == psMonitoring) {
        SwitchMonitoring(true);
    } else if (from == psMonitoring && (to == psRunning || to == psProbeRequested)) {
        SwitchMonitoring(false);
    }
}

void CZelkaMgr::RunRound() {
    ThrowIfWorkerMustStop();
    turn_ = 0;
    const tPortState now = State();
    if (now != lastState_) {
        const tPortState from = lastState_;
        lastState_ = now;
        ActOnStateChange(from, now);
    }
    bool ready =
        lastState_ == psTedsDownload || lastState_ == psClosing || lastState_ == psProbeRequested;
    bool idle = holes_.GetCount() == 0;
    bool exchanged = false;
    const bool polling = lastState_ >= psRunning;
    int amp = 0;
    for (const auto& hole : holes_.GetAll()) {
        turn_ = ++amp;
        if (polling && hole->IsOnline() != 0) {
            exchanged = true;
            PollOutcome poll = PollStatus(amp, *hole, lastState_ == psMonitoring);
            if (!poll.ended) {
                if (hole->IsBusy() || poll.deviceBusy) {
                    ready = ready && hole->GetPendingLineCount() > 0;
                } else {
                    ServeQueuedLine(amp, *hole, &ready, &idle);
                }
            }
        }
        line_.Pause(timing_.Wait(kZelkaDelay));
    }
    RunStateAction(ready);
    if (!CurrentWorker()->run) {
        return;
    }
    if (idle || !exchanged) {
        WaitForWork(std::max(timing_.Wait(kIdleDelay), kShortestIdleWait));
    } else if (timing_.Wait(kRoundDelay).count() > 0) {
        line_.Pause(timing_.Wait(kRoundDelay));
    }
}

void CZelkaMgr::ServeQueuedLine(int amp, CPigeonHole& hole, bool* ready, bool* idle) {
    std::uint32_t busyTime = 0;
    std::string line = hole.TakeNextLine(&busyTime);
    if (line.empty()) {
        *idle = true;
        return;
    }
    line += '\n';
    LineOptions options;
    options.answerExpected = IsQueryLine(line);
    options.busyTime = busyTime;
    std::string answer;
    const bool sent = Send(line, options, &answer);
    // Its completion at the next poll must not report a line that never got through.
    lineFailed_[static_cast<std::size_t>(amp)] = !sent;
    if (!sent) {
        *ready = false;
    } else if (options.answerExpected && !answer.empty()) {
        hole.AddAnswer(answer);
    }
}

void CZelkaMgr::RunStateAction(bool ready) {
    switch (lastState_) {
    case psDiscovering: {
        const int found = Discover();
        if (found > 0) {
            Initialise(found);
            ChangeState(peDiscovered);
        } else if (++fruitlessDiscoveries_ < kFruitlessDiscoveries) {
            line_.Pause(DiscoveryPause(timing_));
            return;
        } else {
            ChangeState(peNoneFound);
        }
        fruitlessDiscoveries_ = 0;
        NotifyProbeCompleted();
        return;
    }
    case psTedsDownload:
        if (ready) {
            if (!DownloadTemplates()) {
                RaiseError(0, kTemplateDownloadFailed);
            }
            ChangeState(peDiscover);
        }
        return;
    case psClosing:
        if (ready) {
            if (closeRequested_) {
                CurrentWorker()->run = false;
            } else {
                PowerOffSequence();
                DropAmplifiers();
                ChangeState(peShutdownDone);
            }
        }
        return;
    case psProbeRequested:
        if (ready) {
            ChangeState(peDiscover);
        }
        return;
    default:
        return;
    }
}

} // namespace tq::zelka
