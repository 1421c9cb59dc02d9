#pragma once

// Runs what waits on a line (power-on bursts and their pauses, a probe's start) off the
// user-interface thread, so the window stays live. Each lane (a port) runs its steps one
// after the other in the order they were queued, lanes side by side; what a step hands back
// runs afterwards on the user-interface thread, through the dispatcher, in order.

#include "window_classes/event_dispatcher.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace tq::window_classes {

class LineSteps {
public:
    using Lane = int;
    // What runs on the user-interface thread once the step is done (may be empty).
    using Continuation = std::function<void()>;
    using Step = std::function<Continuation()>;

    explicit LineSteps(UiEventDispatcher& dispatcher);
    ~LineSteps();
    LineSteps(const LineSteps&) = delete;
    LineSteps& operator=(const LineSteps&) = delete;

    // Queues a step on its lane (the user-interface thread). Nothing is queued once stopped.
    void Run(Lane lane, Step step);
    // No step queued or running and no continuation waiting (the user-interface thread).
    bool IsIdle() const;
    // Drops the queued steps and waits for those running; no continuation runs afterwards.
    void Stop();

private:
    struct LaneState {
        std::deque<Step> steps;
        std::thread thread;
    };

    void RunLane(Lane lane);

    UiEventDispatcher& dispatcher_;
    const UiEventDispatcher::Cookie gate_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::map<Lane, LaneState> lanes_;
    bool stopping_ = false;
    // Steps queued or running, plus continuations not yet run.
    int pending_ = 0;
};

} // namespace tq::window_classes
