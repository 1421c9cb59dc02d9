/*
 * Tests a dispatcher that runs events posted by worker threads on the GUI thread. Advise returns a
 * cookie for a sink, Post queues a function under that cookie, and the queue is worked off by the
 * event loop or by a direct call of Deliver. Whether the sink is still advised is decided on
 * arrival, so Unadvise also stops events already queued. The posted functions capture locals by
 * reference, so each test waits for them or drops them before it ends.
 */
#include "window_classes/event_dispatcher.h"

#include "wait_for.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tq::window_classes {
namespace {

constexpr int kThreads = 4;
constexpr int kEventsPerThread = 500;

using testing::WaitFor;

TEST(EventDispatcherTest, EventsOfWorkerThreadsArriveInOrderOnTheGuiThread) {
    UiEventDispatcher dispatcher;
    std::vector<UiEventDispatcher::Cookie> cookies;
    for (int sink = 0; sink < kThreads; ++sink) {
        cookies.push_back(dispatcher.Advise());
    }
    // Written by the delivered events, which are expected on the GUI thread alone, so the vectors
    // need no lock.
    std::vector<std::vector<int>> received(kThreads);
    std::atomic<int> wrongThread{0};
    QThread* const gui = QThread::currentThread();
    std::vector<std::thread> workers;
    for (int sink = 0; sink < kThreads; ++sink) {
        // The sink number is captured by value because the loop variable moves on while the thread
        // runs.
        workers.emplace_back([&, sink] {
            for (int n = 0; n < kEventsPerThread; ++n) {
                dispatcher.Post(cookies[static_cast<std::size_t>(sink)], [&, sink, n] {
                    if (QThread::currentThread() != gui) {
                        ++wrongThread;
                    }
                    received[static_cast<std::size_t>(sink)].push_back(n);
                });
            }
        });
    }
    // Joining blocks the GUI thread, so all 2000 events (4 times 500) are queued before the wait
    // below starts to deliver them.
    for (std::thread& worker : workers) {
        worker.join();
    }
    ASSERT_TRUE(WaitFor([&] {
        for (const std::vector<int>& events : received) {
            if (events.size() < kEventsPerThread) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_EQ(wrongThread, 0);
    // The order is checked within each sink; how the events of different threads interleave is
    // left open.
    for (const std::vector<int>& events : received) {
        std::vector<int> expected(kEventsPerThread);
        for (int n = 0; n < kEventsPerThread; ++n) {
            expected[static_cast<std::size_t>(n)] = n;
        }
        EXPECT_EQ(events, expected);
    }
}

TEST(EventDispatcherTest, NothingArrivesForASinkAfterItIsUnadvised) {
    UiEventDispatcher dispatcher;
    const auto kept = dispatcher.Advise();
    const auto dropped = dispatcher.Advise();
    std::vector<int> keptEvents;
    int droppedEvents = 0;
    std::thread worker([&] {
        for (int n = 0; n < 100; ++n) {
            dispatcher.Post(dropped, [&] { ++droppedEvents; });
        }
    });
    worker.join();
    // Queued before the unadvise, dropped on arrival.
    dispatcher.Unadvise(dropped);
    EXPECT_FALSE(dispatcher.IsAdvised(dropped));
    std::thread late([&] {
        dispatcher.Post(dropped, [&] { ++droppedEvents; });
        // Posted after the events of the dropped sink, so its arrival shows that those have had
        // their turn as well.
        dispatcher.Post(kept, [&] { keptEvents.push_back(1); });
    });
    late.join();
    ASSERT_TRUE(WaitFor([&] { return keptEvents.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(droppedEvents, 0);
}

TEST(EventDispatcherTest, AnEventThatUnadvisesItsSinkStopsTheRest) {
    UiEventDispatcher dispatcher;
    const auto sink = dispatcher.Advise();
    std::vector<int> events;
    dispatcher.Post(sink, [&] { events.push_back(1); });
    // Ends its own sink in the middle of a delivery. The two events behind it are already queued
    // and still must not run.
    dispatcher.Post(sink, [&] {
        events.push_back(2);
        dispatcher.Unadvise(sink);
    });
    dispatcher.Post(sink, [&] { events.push_back(3); });
    dispatcher.Post(sink, [&] { throw std::runtime_error("never run"); });
    // Runs the queue on the spot, without an event loop, so the result can be checked at once.
    dispatcher.Deliver();
    EXPECT_EQ(events, (std::vector<int>{1, 2}));
}

TEST(EventDispatcherTest, AFailingEventDoesNotStallTheQueue) {
    UiEventDispatcher dispatcher;
    const auto sink = dispatcher.Advise();
    std::vector<int> events;
    dispatcher.Post(sink, [] { throw std::runtime_error("sink failed"); });
    // Already queued when the event before it throws. It must still arrive, and so must event 3,
    // which is posted after the failure.
    dispatcher.Post(sink, [&] { events.push_back(2); });
    ASSERT_TRUE(WaitFor([&] { return events.size() == 1; }));
    dispatcher.Post(sink, [&] { events.push_back(3); });
    ASSERT_TRUE(WaitFor([&] { return events.size() == 2; }));
}

TEST(EventDispatcherTest, EventsKeepArrivingWhileAnEventRunsANestedLoop) {
    // As a handler that shows a modal message does: the events queued behind it and those
    // posted by a worker meanwhile arrive inside its loop.
    UiEventDispatcher dispatcher;
    const auto sink = dispatcher.Advise();
    std::vector<int> events;
    std::thread worker;
    bool nestedEnded = false;
    dispatcher.Post(sink, [&] {
        events.push_back(1);
        worker = std::thread([&] { dispatcher.Post(sink, [&] { events.push_back(3); }); });
        // Joining here makes sure that event 3 is queued before the nested loop begins, behind
        // event 2.
        worker.join();
        QEventLoop modal;
        // Bounds the nested loop, so a dispatcher that does not deliver while nested makes the
        // test fail instead of hang.
        QDeadlineTimer deadline(30000);
        while (events.size() < 3 && !deadline.hasExpired()) {
            modal.processEvents(QEventLoop::AllEvents, 10);
        }
        nestedEnded = true;
        // Recorded after the nested loop, so 2 and 3 standing before 4 shows that they arrived
        // inside it.
        events.push_back(4);
    });
    dispatcher.Post(sink, [&] { events.push_back(2); });
    ASSERT_TRUE(WaitFor([&] { return nestedEnded; }));
    EXPECT_EQ(events, (std::vector<int>{1, 2, 3, 4}));
    // Delivery has to go on as usual once the nested loop has unwound.
    dispatcher.Post(sink, [&] { events.push_back(5); });
    ASSERT_TRUE(WaitFor([&] { return events.size() == 5; }));
}

} // namespace
} // namespace tq::window_classes
