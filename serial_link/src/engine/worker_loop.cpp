/*
 * Runs the worker's rounds: each amplifier in turn is polled and, unless the poll ended early or
 * found it busy, gets one line from its queue. State changes switch monitoring on the amplifiers
 * or drop them. The flags gathered over the round go back to the port engine as its outcome.
 */
#include "zelka_mgr.h"

#include "zelka/zelka_timing.h"

namespace tq::zelka {

void CZelkaMgr::OnStateChange(tPortState from, tPortState to) {
    if (to == psDiscovering) {
        DropAmplifiers();
    } else if (to == psMonitoring) {
        SwitchMonitoring(true);
    } else if (from == psMonitoring && (to == psRunning || to == psProbeRequested)) {
        // Switching off sends lines, and it is done just for these two target states.
        SwitchMonitoring(false);
    }
}

PortEngine::RoundOutcome CZelkaMgr::RunTurns() {
    bool ready =
        lastState_ == psTedsDownload || lastState_ == psClosing || lastState_ == psProbeRequested;
    bool idle = holes_.GetCount() == 0;
    bool exchanged = false;
    const bool polling = lastState_ >= psRunning;
    int amp = 0;
    for (const auto& hole : holes_.GetAll()) {
        // Offline amplifiers are counted too, so the number stays the position in the list.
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
        // The delay also follows an amplifier that was skipped.
        line_.Pause(timing_.Wait(kZelkaDelay));
    }
    return RoundOutcome{ready, idle || !exchanged};
}

void CZelkaMgr::ServeQueuedLine(int amp, CPigeonHole& hole, bool* ready, bool* idle) {
    std::uint32_t busyTime = 0;
    std::string line = hole.TakeNextLine(&busyTime);
    if (line.empty()) {
        *idle = true;
        return;
    }
    // The line end must be added before sending: LineTransmission recognises the end of the echo
    // by it.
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

} // namespace tq::zelka
