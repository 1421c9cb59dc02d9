#include "rv40_mgr.h"

namespace tq::rv40 {

void CZelkaMgr::OnWorkerStart() {
    lastState_ = psIdle;
}

void CZelkaMgr::RunRound() {
    ThrowIfWorkerMustStop();
    turn_ = 0;
    const tPortState now = State();
    if (now != lastState_) {
        if (now == psDiscovering) {
            holes_.ClearPigeonHoles();
        }
        lastState_ = now;
    }
    if (lastState_ == psClosing && closeRequested_) {
        CurrentWorker()->run = false;
        return;
    }
    // An idle port waits for work without a time-out: nothing to poll.
    WaitForWork(lastState_ == psIdle ? StopBound()
                                     : std::max(timing_.Wait(kIdleDelay), kShortestIdleWait));
}

} // namespace tq::rv40
