/*
 * Checks how a source of events keeps its sinks and calls them, from finding a connection point to
 * the release of the last sink reference. Sinks connect with Advise, which hands out a cookie;
 * firing an event walks the connected sinks, and Unadvise takes the cookie back. One point stops
 * at the first failing sink and the other calls every sink, so several tests run the same steps on
 * both. The outcome is read from the shared call log, the returned HRESULT and each sink's
 * reference count. The last tests repeat this with threads that fire, enumerate, connect and
 * disconnect at the same time.
 */
#include "events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>

using tq::com::ComObject;

namespace {

// Members are destroyed in reverse order of declaration: the source first, which releases its
// sinks, then the sinks, then the log they point to. Reordering the fields would leave one of them
// with a dangling pointer.
class ConnectionPoints : public ::testing::Test {
protected:
    void SetUp() override {
        ComObject<EventSource>* object = nullptr;
        ASSERT_EQ(ComObject<EventSource>::CreateInstance(&object), S_OK);
        source_.attach(object);
    }

    // Uses EXPECT rather than ASSERT because a fatal assertion can only stand in a function that
    // returns void. After a failed Advise the caller goes on with whatever cookie was stored, 0 if
    // none was.
    DWORD advise(IConnectionPoint& point, IUnknown* sink) {
        DWORD cookie = 0;
        EXPECT_EQ(point.Advise(sink, &cookie), S_OK);
        EXPECT_NE(cookie, 0u);
        return cookie;
    }

    // Each sink is allocated on its own, so the returned reference stays valid when the vector
    // grows. The answer is the HRESULT the sink gives to each event, which is how a test picks the
    // sinks that fail.
    TestSink& sink(const std::string& name, HRESULT answer = S_OK) {
        return *sinks_.emplace_back(std::make_unique<TestSink>(name, &log_, answer));
    }

    CallLog log_;
    // Sinks outlive the source, which releases them.
    std::vector<std::unique_ptr<TestSink>> sinks_;
    ComPtr<ComObject<EventSource>> source_;
};

} // namespace

TEST_F(ConnectionPoints, FindingAPoint) {
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(source_->FindConnectionPoint(ITestEvents::iid, point.put()), S_OK);
    EXPECT_EQ(point.get(), static_cast<IConnectionPoint*>(&source_->firstFailureStops));
    IID iid{};
    ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, ITestEvents::iid);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(point->GetConnectionPointContainer(container.put()), S_OK);
    EXPECT_EQ(container.get(), static_cast<IConnectionPointContainer*>(source_.get()));

    // The non-null start value makes the later null check meaningful: a failed lookup has to clear
    // the output, not merely leave it alone.
    IConnectionPoint* none = reinterpret_cast<IConnectionPoint*>(0x1);
    EXPECT_EQ(source_->FindConnectionPoint(IOtherEvents::iid, &none), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(source_->FindConnectionPoint(ITestEvents::iid, nullptr), E_POINTER);
    EXPECT_EQ(tq::com::FindConnectionPointIn({}, ITestEvents::iid, &none), CONNECT_E_NOCONNECTION);
}

TEST_F(ConnectionPoints, APointHoldsItsContainer) {
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(source_->FindConnectionPoint(ITestEvents::iid, point.put()), S_OK);
    // A plain pointer that holds no reference. Once source_ is reset, only the point keeps the
    // object alive, so raw may be used just as long as point is held.
    EventSource* raw = source_.get();
    source_.reset();
    // Still alive through the point.
    TestSink& a = sink("a");
    DWORD cookie = advise(*point, &a);
    EXPECT_EQ(raw->fire(1), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    // A sink's count starts at 0 and does not own the sink, so 0 means that the connection has
    // given back everything it took.
    EXPECT_EQ(a.refs.load(), 0u);
}

TEST_F(ConnectionPoints, FirstFailureStopsTheFanOut) {
    TestSink& a = sink("a");
    TestSink& b = sink("b", E_FAIL);
    TestSink& c = sink("c", E_ABORT);
    TestSink& d = sink("d");
    for (TestSink* each : {&a, &b, &c, &d}) {
        advise(source_->firstFailureStops, each);
    }
    // The order of the sinks decides the result: a succeeds, b answers E_FAIL and ends the walk,
    // so c's E_ABORT is never seen and d is never called.
    EXPECT_EQ(source_->fire(5), E_FAIL);
    EXPECT_EQ(log_.entries(), (std::vector<std::string>{"a 5", "b 5"}));
}

TEST_F(ConnectionPoints, CallAllReturnsTheLastFailure) {
    TestSink& a = sink("a");
    TestSink& b = sink("b", E_FAIL);
    TestSink& c = sink("c", E_ABORT);
    TestSink& d = sink("d");
    for (TestSink* each : {&a, &b, &c, &d}) {
        advise(source_->everySink, each);
    }
    // All four sinks are called. E_ABORT from c replaces E_FAIL from b, while the success of d,
    // which comes last, does not replace a failure.
    EXPECT_EQ(source_->fireAll(6), E_ABORT);
    EXPECT_EQ(log_.entries(), (std::vector<std::string>{"a 6", "b 6", "c 6", "d 6"}));
}

TEST_F(ConnectionPoints, WithoutFailuresTheLastSinkAnswers) {
    // With no sink connected there is nobody to answer, and both ways of firing report S_OK.
    EXPECT_EQ(source_->fire(1), S_OK);
    EXPECT_EQ(source_->fireAll(1), S_OK);
    TestSink& a = sink("a");
    TestSink& b = sink("b", S_FALSE);
    for (auto* point : {static_cast<tq::com::ConnectionPointBase*>(&source_->firstFailureStops),
                        static_cast<tq::com::ConnectionPointBase*>(&source_->everySink)}) {
        advise(*point, &a);
        advise(*point, &b);
    }
    // S_FALSE is a success code, so it does not count as a failure under either policy; it is
    // returned because b is the last sink called.
    EXPECT_EQ(source_->fire(2), S_FALSE);
    EXPECT_EQ(source_->fireAll(3), S_FALSE);
}

TEST_F(ConnectionPoints, SinksAreCalledInAdviseOrder) {
    std::vector<DWORD> cookies;
    for (int i = 0; i < 6; ++i) {
        cookies.push_back(advise(source_->firstFailureStops, &sink(std::to_string(i))));
    }
    // Cookies grow; a sink advised after an unadvise goes last, not into the gap.
    EXPECT_TRUE(std::is_sorted(cookies.begin(), cookies.end()));
    // Takes out the second of six sinks, the one named "1". The order left is 0, 2, 3, 4, 5, and
    // the late sink has to come after 5 with a cookie greater than all the earlier ones.
    ASSERT_EQ(source_->firstFailureStops.Unadvise(cookies[1]), S_OK);
    TestSink& late = sink("late");
    DWORD lateCookie = advise(source_->firstFailureStops, &late);
    EXPECT_GT(lateCookie, cookies.back());
    ASSERT_EQ(source_->fire(0), S_OK);
    EXPECT_EQ(log_.entries(),
              (std::vector<std::string>{"0 0", "2 0", "3 0", "4 0", "5 0", "late 0"}));
}

TEST_F(ConnectionPoints, UnadviseDuringAFanOut) {
    TestSink& a = sink("a");
    TestSink& b = sink("b");
    TestSink& c = sink("c");
    TestSink& d = sink("d");
    auto& point = source_->firstFailureStops;
    DWORD cookieA = advise(point, &a);
    advise(point, &b);
    DWORD cookieC = advise(point, &c);
    advise(point, &d);
    // a takes itself and c (not reached yet) out; d, advised during the
    // fan-out, stays; e, advised during it, is reached too.
    TestSink& e = sink("e");
    // Runs inside the call to a, on the firing thread. Unadvise of a's own cookie must therefore
    // not wait for the call under way, since that call cannot end before Unadvise returns.
    a.during = [&] {
        EXPECT_EQ(point.Unadvise(cookieA), S_OK);
        EXPECT_EQ(point.Unadvise(cookieC), S_OK);
        DWORD cookie = 0;
        EXPECT_EQ(point.Advise(&e, &cookie), S_OK);
    };
    ASSERT_EQ(source_->fire(1), S_OK);
    // c was connected when the event began but is gone before its turn, so it gets nothing; e
    // joins at the end before the walk gets there.
    EXPECT_EQ(log_.entries(), (std::vector<std::string>{"a 1", "b 1", "d 1", "e 1"}));
    EXPECT_EQ(a.refs.load(), 0u);
    EXPECT_EQ(c.refs.load(), 0u);
    // The callback refers to locals of this test while the sink belongs to the fixture and lives
    // longer, so it is dropped here.
    a.during = nullptr;
    ASSERT_EQ(source_->fire(2), S_OK);
    // Four entries from the first event plus one each from b, d and e make seven.
    EXPECT_EQ(log_.entries().size(), 7u);
    EXPECT_EQ(point.sinkCount(), 3u);
}

TEST_F(ConnectionPoints, BadCookiesAndSinksWithoutTheInterface) {
    auto& point = source_->firstFailureStops;
    TestSink& a = sink("a");
    DWORD cookie = advise(point, &a);
    // Zero can stand for "not connected", as a successful Advise gives a nonzero cookie. A cookie
    // already used is refused just like one that was never handed out.
    EXPECT_EQ(point.Unadvise(0), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point.Unadvise(cookie + 100), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point.Unadvise(cookie), S_OK);
    EXPECT_EQ(point.Unadvise(cookie), CONNECT_E_NOCONNECTION);

    DeafSink deaf;
    // Starts at 77 so that the check for 0 shows that a refused Advise clears the cookie.
    DWORD refused = 77;
    EXPECT_EQ(point.Advise(&deaf, &refused), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(refused, 0u);
    // Any reference taken while asking the sink for the event interface has to be returned when
    // the answer is no.
    EXPECT_EQ(deaf.refs.load(), 0u);
    EXPECT_EQ(point.Advise(nullptr, &refused), E_POINTER);
    EXPECT_EQ(point.Advise(&a, nullptr), E_POINTER);
    EXPECT_EQ(point.sinkCount(), 0u);
    EXPECT_EQ(point.EnumConnections(nullptr), E_POINTER);
}

TEST_F(ConnectionPoints, EnumConnectionsListsTheSinksAsTheyWere) {
    auto& point = source_->firstFailureStops;
    TestSink& a = sink("a");
    TestSink& b = sink("b");
    TestSink& c = sink("c");
    const DWORD cookieA = advise(point, &a);
    const DWORD cookieB = advise(point, &b);
    ComPtr<IEnumConnections> connections;
    ASSERT_EQ(point.EnumConnections(connections.put()), S_OK);
    // Later changes do not reach it; it holds the sinks it lists.
    ASSERT_EQ(point.Unadvise(cookieA), S_OK);
    advise(point, &c);
    // The point has let go of a, so the one reference left is the enumerator's.
    EXPECT_EQ(a.refs.load(), 1u);

    CONNECTDATA got[3] = {};
    ULONG fetched = 0;
    // Three were asked for and two are listed, so the answer is S_FALSE with a count of 2. c is
    // missing because it was advised after the enumerator was made.
    EXPECT_EQ(connections->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].pUnk, static_cast<IUnknown*>(&a));
    EXPECT_EQ(got[0].dwCookie, cookieA);
    EXPECT_EQ(got[1].pUnk, static_cast<IUnknown*>(&b));
    EXPECT_EQ(got[1].dwCookie, cookieB);
    EXPECT_EQ(a.refs.load(), 2u) << "the receiver owns a reference";
    // Next hands each pUnk over with its own reference, and the caller must release it. Here a
    // drops from 2 back to 1.
    got[0].pUnk->Release();
    got[1].pUnk->Release();

    // One at a time without a count; clones keep their own position.
    ASSERT_EQ(connections->Reset(), S_OK);
    // A null count is accepted only when one element is asked for, because the caller could not
    // learn how many it got. The refused call does not move the position: the next one still
    // fetches a, and the clone made after that starts at b.
    EXPECT_EQ(connections->Next(2, got, nullptr), E_INVALIDARG);
    ASSERT_EQ(connections->Next(1, got, nullptr), S_OK);
    got[0].pUnk->Release();
    ComPtr<IEnumConnections> clone;
    ASSERT_EQ(connections->Clone(clone.put()), S_OK);
    // Only b is left, so skipping five runs off the end and answers S_FALSE. The clone was taken
    // before this and still delivers b.
    EXPECT_EQ(connections->Skip(5), S_FALSE);
    ASSERT_EQ(clone->Next(1, got, &fetched), S_OK);
    EXPECT_EQ(got[0].dwCookie, cookieB);
    got[0].pUnk->Release();

    connections.reset();
    EXPECT_EQ(a.refs.load(), 1u) << "still held by the clone";
    clone.reset();
    EXPECT_EQ(a.refs.load(), 0u);
    // This last reference is the point's own, since b is still connected.
    EXPECT_EQ(b.refs.load(), 1u);
}

TEST_F(ConnectionPoints, TheSourceReleasesItsSinks) {
    TestSink& a = sink("a");
    advise(source_->firstFailureStops, &a);
    advise(source_->everySink, &a);
    // The same sink is connected to two points, and each connection holds a reference of its own.
    EXPECT_EQ(a.refs.load(), 2u);
    source_.reset();
    EXPECT_EQ(a.refs.load(), 0u);
}

TEST_F(ConnectionPoints, AnExceptionFromTheCallLeavesThePointUsable) {
    TestSink& a = sink("a");
    TestSink& b = sink("b");
    auto& point = source_->firstFailureStops;
    advise(point, &a);
    DWORD cookieB = advise(point, &b);
    // The callable given to fire runs in place of a normal event and throws at the first sink, so
    // nothing is logged. The exception passes through to the caller, but the reference taken for
    // the call must still be returned and the connection no longer counted as being called, or the
    // Unadvise below could wait for ever.
    EXPECT_THROW(point.fire([](ITestEvents*) -> HRESULT { throw ComError(E_FAIL); }), ComError);
    EXPECT_EQ(a.refs.load(), 1u);
    ASSERT_EQ(point.Unadvise(cookieB), S_OK);
    EXPECT_EQ(point.sinkCount(), 1u);
    EXPECT_EQ(source_->fire(3), S_OK);
    EXPECT_EQ(log_.entries(), (std::vector<std::string>{"a 3"}));
}

// Fan-outs on several threads while another advises and unadvises: a sink
// advised for the whole run sees every event, and a passing sink gets its
// references back once the fan-outs that had already read its slot are done.
TEST_F(ConnectionPoints, FanOutsAndAdvisesFromManyThreads) {
    constexpr int kFirers = 4;
    constexpr int kEvents = 300;
    for (bool callAll : {false, true}) {
        SCOPED_TRACE(callAll ? "call all" : "first failure stops");
        // Both branches are cast to the common base because the conditional operator needs one
        // type. Advise and Unadvise go through this base, while events are fired through the
        // source.
        tq::com::ConnectionPointBase& point =
            callAll ? static_cast<tq::com::ConnectionPointBase&>(source_->everySink)
                    : static_cast<tq::com::ConnectionPointBase&>(source_->firstFailureStops);
        TestSink& steady = sink("steady");
        DWORD steadyCookie = advise(point, &steady);
        std::atomic<bool> stop{false};
        std::thread churn([&] {
            while (!stop.load()) {
                // Lives on this thread's stack, so the loop may not leave the iteration before the
                // count is 0; a fan-out still holding a reference would otherwise reach a dead
                // object. It is given no log.
                TestSink passing("passing", nullptr);
                DWORD cookie = 0;
                ASSERT_EQ(point.Advise(&passing, &cookie), S_OK);
                std::this_thread::yield();
                ASSERT_EQ(point.Unadvise(cookie), S_OK);
                while (passing.refs.load() != 0) {
                    std::this_thread::yield();
                }
            }
        });
        std::vector<std::thread> firers;
        for (int t = 0; t < kFirers; ++t) {
            firers.emplace_back([&] {
                for (int i = 0; i < kEvents; ++i) {
                    EXPECT_EQ(callAll ? source_->fireAll(i) : source_->fire(i), S_OK);
                }
            });
        }
        for (std::thread& firer : firers) {
            firer.join();
        }
        // Set only after all firers are joined, so that sinks come and go during the whole run.
        stop = true;
        churn.join();
        // Each round has a new steady sink, which must count 4 * 300 = 1200 calls: none lost and
        // none doubled while the list changes around it.
        EXPECT_EQ(steady.calls.load(), kFirers * kEvents);
        EXPECT_EQ(point.Unadvise(steadyCookie), S_OK);
        EXPECT_EQ(point.sinkCount(), 0u);
    }
}

// Enumerations taken while another thread advises and unadvises: each lists
// the steady sink, and a passing sink gets its references back once the
// enumerations that listed it are gone.
TEST_F(ConnectionPoints, EnumConnectionsWhileSinksComeAndGo) {
    auto& point = source_->firstFailureStops;
    TestSink& steady = sink("steady");
    const DWORD steadyCookie = advise(point, &steady);
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop.load()) {
            TestSink passing("passing", nullptr);
            DWORD cookie = 0;
            ASSERT_EQ(point.Advise(&passing, &cookie), S_OK);
            std::this_thread::yield();
            ASSERT_EQ(point.Unadvise(cookie), S_OK);
            while (passing.refs.load() != 0) {
                std::this_thread::yield();
            }
        }
    });
    for (int i = 0; i < 300; ++i) {
        ComPtr<IEnumConnections> connections;
        ASSERT_EQ(point.EnumConnections(connections.put()), S_OK);
        // At most two sinks are connected at once, so four places are enough and fetched is 1 or
        // 2. The steady sink was advised first and is therefore always at index 0.
        CONNECTDATA got[4] = {};
        ULONG fetched = 0;
        connections->Next(4, got, &fetched);
        ASSERT_GE(fetched, 1u);
        EXPECT_EQ(got[0].dwCookie, steadyCookie);
        // Every fetched reference has to be returned, the passing sink's included: the other
        // thread spins until that sink's count is 0 and could not be joined otherwise.
        for (ULONG k = 0; k < fetched; ++k) {
            got[k].pUnk->Release();
        }
    }
    stop = true;
    churn.join();
    EXPECT_EQ(point.Unadvise(steadyCookie), S_OK);
    EXPECT_EQ(steady.refs.load(), 0u);
}

// An Unadvise from another thread returns only once the call under way on
// that connection is over, the sink's reference included: its owner may free
// it at once. Advised again, the sink is called again.
TEST_F(ConnectionPoints, UnadviseWaitsForTheCallUnderWay) {
    auto& point = source_->firstFailureStops;
    TestSink& a = sink("a");
    DWORD cookie = advise(point, &a);
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    // Holds the sink's call open until release is set. The entered flag tells the test that the
    // call has really begun, so Unadvise is certain to meet a call under way.
    a.during = [&] {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    };
    std::thread firer([&] { EXPECT_EQ(source_->fire(1), S_OK); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return entered; }));
    }
    std::atomic<bool> unadvised{false};
    std::thread unadviser([&] {
        EXPECT_EQ(point.Unadvise(cookie), S_OK);
        // Nothing of the connection holds the sink any longer.
        EXPECT_EQ(a.refs.load(), 0u);
        unadvised = true;
    });
    // Gives the other thread time to reach Unadvise and block there. If that thread is slow the
    // check below proves less, but it cannot fail wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(unadvised.load()) << "Unadvise returned while its sink was being called";
    {
        // The flag changes under the mutex, so the waiting sink cannot miss the notification
        // between testing the flag and going to sleep.
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    firer.join();
    unadviser.join();
    EXPECT_TRUE(unadvised.load());

    a.during = nullptr;
    advise(point, &a);
    ASSERT_EQ(source_->fire(2), S_OK);
    EXPECT_EQ(log_.entries(), (std::vector<std::string>{"a 1", "a 2"}));
}

// One thread fires while another advises a sink, unadvises it and frees it at
// once: no call and no release reaches a freed sink.
TEST_F(ConnectionPoints, ASinkFreedRightAfterItsUnadvise) {
    for (bool callAll : {false, true}) {
        SCOPED_TRACE(callAll ? "call all" : "first failure stops");
        tq::com::ConnectionPointBase& point =
            callAll ? static_cast<tq::com::ConnectionPointBase&>(source_->everySink)
                    : static_cast<tq::com::ConnectionPointBase&>(source_->firstFailureStops);
        std::atomic<bool> stop{false};
        // No steady sink is connected here, so many events find an empty point and still have to
        // answer S_OK.
        std::thread firer([&] {
            while (!stop.load()) {
                EXPECT_EQ(callAll ? source_->fireAll(1) : source_->fire(1), S_OK);
            }
        });
        // The sink is freed at the end of each pass with no wait for its count, unlike the earlier
        // tests with passing sinks. Unadvise alone must guarantee that the firing thread is
        // finished with it.
        for (int i = 0; i < 2000; ++i) {
            auto passing = std::make_unique<TestSink>("passing", nullptr);
            DWORD cookie = 0;
            ASSERT_EQ(point.Advise(passing.get(), &cookie), S_OK);
            std::this_thread::yield();
            ASSERT_EQ(point.Unadvise(cookie), S_OK);
            EXPECT_EQ(passing->refs.load(), 0u);
        }
        stop = true;
        firer.join();
        EXPECT_EQ(point.sinkCount(), 0u);
    }
}
