/*
 * Checks how queued steps are run: in order within a lane, independently between lanes, and away
 * from the GUI thread, while the continuation a step returns runs on the GUI thread. Each test
 * creates the dispatcher before the LineSteps that refers to it, so the dispatcher is destroyed
 * last.
 */
#include "window_classes/line_steps.h"

#include "wait_for.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace tq::window_classes {
namespace {

using testing::WaitFor;

TEST(LineStepsTest, StepsRunOffTheGuiThreadInOrderPerLaneAndTheirContinuationsOnIt) {
    UiEventDispatcher dispatcher;
    LineSteps steps(dispatcher);
    QThread* const gui = QThread::currentThread();
    std::mutex mutex;
    std::vector<std::string> ran;
    std::vector<std::string> continued;
    // Counts runs on the wrong thread of either kind, a step on the GUI thread or a continuation
    // off it, so it must stay 0. It is atomic because several threads may change it.
    std::atomic<int> onGui{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto step = [&](std::string name, bool hold) {
        // The name and the hold flag are copied, since the returned function outlives the call
        // that received them.
        return [&, name, hold]() -> LineSteps::Continuation {
            if (QThread::currentThread() == gui) {
                ++onGui;
            }
            if (hold) {
                released.wait();
            }
            {
                // Steps of two lanes may finish together, so their list needs the lock; the
                // continuations share one thread and do without.
                std::lock_guard lock(mutex);
                ran.push_back(name);
            }
            return [&, name] {
                if (QThread::currentThread() != gui) {
                    ++onGui;
                }
                continued.push_back(name);
            };
        };
    };
    // Lane 1 holds its first step: the queue returns at once, lane 2 goes on meanwhile.
    steps.Run(1, step("1a", true));
    steps.Run(1, step("1b", false));
    steps.Run(2, step("2a", false));
    EXPECT_FALSE(steps.IsIdle());
    // Only "2a" can continue now: "1a" waits for the release, and "1b" waits behind it in the same
    // lane.
    ASSERT_TRUE(WaitFor([&] { return continued.size() == 1; }));
    EXPECT_EQ(continued, (std::vector<std::string>{"2a"}));
    EXPECT_FALSE(steps.IsIdle());
    release.set_value();
    ASSERT_TRUE(WaitFor([&] { return steps.IsIdle(); }));
    EXPECT_EQ(continued, (std::vector<std::string>{"2a", "1a", "1b"}));
    EXPECT_EQ(onGui, 0);
}

TEST(LineStepsTest, StopDropsQueuedStepsWaitsForTheRunningOneAndRunsNoContinuation) {
    UiEventDispatcher dispatcher;
    std::atomic<int> ran{0};
    int continued = 0;
    std::promise<void> started;
    {
        LineSteps steps(dispatcher);
        steps.Run(1, [&]() -> LineSteps::Continuation {
            started.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ++ran;
            return [&] { ++continued; };
        });
        steps.Run(1, [&]() -> LineSteps::Continuation {
            ++ran;
            return [&] { ++continued; };
        });
        // Makes sure the first step is already running, so that Stop meets one running step and
        // one still queued.
        started.get_future().wait();
        steps.Stop();
        // The running step sleeps for 50 milliseconds before it counts, so a count of 1 here shows
        // that Stop waited for it.
        EXPECT_EQ(ran, 1);
        // A step handed over after Stop is dropped as well.
        steps.Run(1, [&]() -> LineSteps::Continuation {
            ++ran;
            return {};
        });
    }
    // Gives a continuation that was already posted the chance to run, so that it would show up in
    // the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(continued, 0);
}

TEST(LineStepsTest, AFailingStepDoesNotStallItsLane) {
    UiEventDispatcher dispatcher;
    LineSteps steps(dispatcher);
    int continued = 0;
    // The exception must not leave the worker or block the lane: the next step still runs and the
    // queue becomes idle.
    steps.Run(1, []() -> LineSteps::Continuation { throw std::runtime_error("line gone"); });
    steps.Run(1, [&]() -> LineSteps::Continuation { return [&] { ++continued; }; });
    ASSERT_TRUE(WaitFor([&] { return steps.IsIdle(); }));
    EXPECT_EQ(continued, 1);
}

} // namespace
} // namespace tq::window_classes
