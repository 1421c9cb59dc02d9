/*
 * Checks that events fired by a COM source on any thread reach a sink's handler code on the
 * user-interface thread. The source calls the sink, the sink posts a closure, and the closure runs
 * when the dispatcher delivers it. The gap between firing and delivery is what most checks use:
 * they unadvise or destroy the sink while an event is still queued.
 */
#include "program_core/com_sink.h"

#include "wait_for.h"

#include "com/connection_point.h"
#include "com/object.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

struct ITickEvents : IUnknown {
    static constexpr IID iid = MakeGuid("5E2C6B1A-3D47-4F0E-9A61-7C2B9D4E8F13");
    virtual HRESULT Tick(LONG n) = 0;

protected:
    // Protected and not virtual, so nobody can delete a sink through the interface pointer.
    ~ITickEvents() = default;
};

namespace tq::program_core {
namespace {

using com::ComObject;
using com::ConnectionPointContainer;
using com::FanOut;
using com::InterfaceList;
using window_classes::UiEventDispatcher;
using window_classes::testing::WaitFor;

class TickSource : public ConnectionPointContainer<FanOut::StopAtFirstFailure, ITickEvents> {
public:
    using Interfaces = InterfaceList<IConnectionPointContainer>;
    HRESULT Fire(LONG n) {
        return connectionPoint<ITickEvents>().fire(
            [n](ITickEvents* sink) { return sink->Tick(n); });
    }
    std::size_t Sinks() { return connectionPoint<ITickEvents>().sinkCount(); }
};

// A source with no connection points at all.
class Silent : public ConnectionPointContainer<FanOut::StopAtFirstFailure> {
public:
    using Interfaces = InterfaceList<IConnectionPointContainer>;
};

template <class T>
ComPtr<ComObject<T>> Make() {
    ComObject<T>* raw = nullptr;
    ComObject<T>::CreateInstance(&raw);
    ComPtr<ComObject<T>> object;
    object.attach(raw);
    return object;
}

class TickSink final : public CComSink<ITickEvents> {
public:
    // Runs on the thread that fires, while the closure runs at delivery. The number is copied into
    // the closure, and the members are touched only there, so they need no lock.
    HRESULT Tick(LONG n) override {
        return Post([this, n] {
            // One delivery on a wrong thread turns the flag false for good. The thread compared
            // with is the one that constructed the sink, so a test has to build it on the
            // user-interface thread.
            onGuiThread = onGuiThread && QThread::currentThread() == gui_;
            received.push_back(n);
        });
    }
    std::vector<LONG> received;
    bool onGuiThread = true;

private:
    QThread* const gui_ = QThread::currentThread();
};

// One sink advised on two sources.
class TwoSourcesTest : public ::testing::Test {
protected:
    TwoSourcesTest() {
        sink.Advise(first.get(), dispatcher);
        sink.Advise(second.get(), dispatcher);
    }
    // The sink is declared last and is therefore destroyed first, while the sources and the
    // dispatcher it was advised with still exist.
    UiEventDispatcher dispatcher;
    ComPtr<ComObject<TickSource>> first = Make<TickSource>();
    ComPtr<ComObject<TickSource>> second = Make<TickSource>();
    TickSink sink;
};

TEST_F(TwoSourcesTest, EventsOfAWorkerReachTheGuiThreadInOrderWithoutWaitingForIt) {
    EXPECT_EQ(sink.ConnectionCount(), 2u);
    constexpr LONG kEvents = 200;
    // The worker is joined before the user-interface thread runs any event: had a fire waited
    // for that thread, the join would never return.
    std::thread worker([&] {
        for (LONG n = 0; n < kEvents; ++n) {
            // Even numbers come from the first source and odd ones from the second, so the check
            // below proves one common order across both connections, not just an order within
            // each.
            EXPECT_EQ((n % 2 == 0 ? first : second)->Fire(n), S_OK);
        }
    });
    worker.join();
    EXPECT_TRUE(sink.received.empty());
    ASSERT_TRUE(WaitFor([&] { return sink.received.size() == kEvents; }));
    EXPECT_TRUE(sink.onGuiThread);
    for (LONG n = 0; n < kEvents; ++n) {
        EXPECT_EQ(sink.received[static_cast<std::size_t>(n)], n);
    }
}

TEST_F(TwoSourcesTest, AnUnadvisedSinkDropsWhatIsQueuedAndLeavesEveryPoint) {
    // This event is queued but not delivered when the sink unadvises, so the later Deliver has
    // something to drop.
    EXPECT_EQ(first->Fire(1), S_OK);
    sink.Unadvise();
    EXPECT_EQ(first->Sinks(), 0u);
    EXPECT_EQ(second->Sinks(), 0u);
    EXPECT_EQ(sink.ConnectionCount(), 0u);
    dispatcher.Deliver();
    EXPECT_TRUE(sink.received.empty());
}

TEST(ComSinkTest, ItsDestructorUnadvisesAndItsQueuedEventsFindNoSink) {
    UiEventDispatcher dispatcher;
    auto source = Make<TickSource>();
    std::vector<LONG> heard;
    {
        TickSink sink;
        sink.Advise(source.get(), dispatcher);
        EXPECT_EQ(source->Fire(1), S_OK);
        // Event 1 has to arrive before the copy is taken; event 2 is then fired with no delivery
        // before the scope ends, which leaves it queued past the sink's life.
        ASSERT_TRUE(WaitFor([&] { return !sink.received.empty(); }));
        heard = sink.received;
        EXPECT_EQ(source->Fire(2), S_OK);
    }
    EXPECT_EQ(source->Sinks(), 0u);
    EXPECT_EQ(heard, std::vector<LONG>{1});
    // Event 2 is still queued; delivering it must not reach the freed sink (asan sees it).
    dispatcher.Deliver();
}

TEST(ComSinkTest, AdvisingWhereThereIsNoSuchPointThrows) {
    UiEventDispatcher dispatcher;
    TickSink sink;
    auto silent = Make<Silent>();
    EXPECT_THROW(sink.Advise(silent.get(), dispatcher), ComError);
    EXPECT_EQ(sink.ConnectionCount(), 0u);
    // The sink itself is no container.
    try {
        sink.Advise(static_cast<ITickEvents*>(&sink), dispatcher);
        // Without this line the test would pass silently if Advise did not throw.
        ADD_FAILURE() << "advised on an object without connection points";
    } catch (const ComError& error) {
        EXPECT_EQ(error.hr(), E_NOINTERFACE);
    }
}

} // namespace
} // namespace tq::program_core
