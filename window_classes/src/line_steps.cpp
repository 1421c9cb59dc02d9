/*
 * Runs steps on worker threads, one thread per lane, and posts each finished step's continuation
 * through the dispatcher. Steps of one lane run in the order they were queued, while different
 * lanes run side by side. One mutex and one condition variable serve all lanes, and pending_
 * counts a step from Run until just before its continuation.
 */
#include "window_classes/line_steps.h"

#include <QtGlobal>

#include <exception>

namespace tq::window_classes {

LineSteps::LineSteps(UiEventDispatcher& dispatcher)
    : dispatcher_(dispatcher), gate_(dispatcher.Advise()) {}

LineSteps::~LineSteps() {
    Stop();
}

void LineSteps::Run(Lane lane, Step step) {
    std::lock_guard lock(mutex_);
    if (stopping_) {
        return;
    }
    LaneState& state = lanes_[lane];
    state.steps.push_back(std::move(step));
    ++pending_;
    if (!state.thread.joinable()) {
        state.thread = std::thread([this, lane] { RunLane(lane); });
    }
    // The lanes wait on one shared condition, so waking a single thread could reach the wrong
    // lane.
    work_.notify_all();
}

bool LineSteps::IsIdle() const {
    std::lock_guard lock(mutex_);
    return pending_ == 0;
}

void LineSteps::Stop() {
    dispatcher_.Unadvise(gate_);
    std::map<Lane, LaneState> lanes;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Steps not yet started are dropped and uncounted; a step already running is waited for by
        // the join below.
        for (auto& [lane, state] : lanes_) {
            pending_ -= static_cast<int>(state.steps.size());
            state.steps.clear();
        }
        work_.notify_all();
    }
    // The threads only read their own lane's queue under the lock: joined outside it.
    for (auto& [lane, state] : lanes_) {
        if (state.thread.joinable()) {
            state.thread.join();
        }
    }
}

void LineSteps::RunLane(Lane lane) {
    for (;;) {
        Step step;
        {
            std::unique_lock lock(mutex_);
            LaneState& state = lanes_.at(lane);
            work_.wait(lock, [&] { return stopping_ || !state.steps.empty(); });
            if (stopping_) {
                return;
            }
            step = std::move(state.steps.front());
            state.steps.pop_front();
        }
        // Stays empty when the step throws; the post below still happens, so pending_ comes down
        // for failed steps too.
        Continuation then;
        try {
            then = step();
        } catch (const std::exception& error) {
            qWarning("line step failed: %s", error.what());
        } catch (...) {
            qWarning("line step failed");
        }
        // The count goes down on the user-interface thread with the continuation: until then
        // the step's outcome is not in the document.
        dispatcher_.Post(gate_, [this, then = std::move(then)] {
            {
                std::lock_guard lock(mutex_);
                --pending_;
            }
            // The lock is released by now, because a continuation may call Run or IsIdle, which
            // take it.
            if (then) {
                then();
            }
        });
    }
}

} // namespace tq::window_classes
