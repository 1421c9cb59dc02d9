// The wait of a probe: what ends it, and that a worker reporting late finds it whole.
#include "port/probe_wait.h"

#include <gtest/gtest.h>

#include <thread>

namespace tq::device_model {
namespace {

using namespace std::chrono_literals;

TEST(ProbeWaitTest, EndsWhenEveryReadBackCameOrTheChainLostThem) {
    struct Case {
        const char* name;
        void (*worker)(ProbeWait&);
    };
    const Case cases[] = {
        {"no amplifier found", [](ProbeWait& w) { w.AmplifiersBuilt({}); }},
        {"every read-back done",
         [](ProbeWait& w) {
             w.AmplifiersBuilt({1, 2, 3});
             w.ReadBackDone(2);
             w.ReadBackDone(1);
             w.ReadBackDone(3);
         }},
        {"amplifiers 2 and 3 lost",
         [](ProbeWait& w) {
             w.AmplifiersBuilt({1, 2, 3});
             w.ReadBackDone(1);
             w.AmplifiersLost(2);
         }},
    };
    for (const Case& c : cases) {
        ProbeWait wait;
        const unsigned round = wait.Begin();
        std::thread worker([&] { c.worker(wait); });
        EXPECT_EQ(wait.Wait(round, 60s, 60s), ProbeOutcome::Completed) << c.name;
        worker.join();
    }
}

TEST(ProbeWaitTest, APendingReadBackKeepsItWaitingUntilTheBound) {
    ProbeWait wait;
    const unsigned round = wait.Begin();
    wait.AmplifiersBuilt({1, 2});
    wait.ReadBackDone(1);
    wait.ReadBackDone(7); // not of this chain
    EXPECT_EQ(wait.Wait(round, 60s, 50ms), ProbeOutcome::TimedOut);
}

TEST(ProbeWaitTest, EveryOutstandingReadBackLengthensTheBound) {
    ProbeWait wait;
    const unsigned round = wait.Begin();
    wait.AmplifiersBuilt({1, 2, 3});
    std::thread worker([&] {
        std::this_thread::sleep_for(150ms); // longer than the bound without the three
        wait.ReadBackDone(1);
        wait.ReadBackDone(2);
        wait.ReadBackDone(3);
    });
    EXPECT_EQ(wait.Wait(round, 60s, 50ms, 20s), ProbeOutcome::Completed);
    worker.join();
}

TEST(ProbeWaitTest, AnEngineThatNeverReportsTheProbeRunsIntoTheDiscoveryBound) {
    ProbeWait wait;
    const unsigned round = wait.Begin();
    EXPECT_EQ(wait.Wait(round, 50ms, 60s), ProbeOutcome::TimedOut);
}

TEST(ProbeWaitTest, ClosingReleasesTheWaiter) {
    ProbeWait wait;
    const unsigned round = wait.Begin();
    std::thread closer([&] {
        std::this_thread::sleep_for(20ms);
        wait.Close();
    });
    EXPECT_EQ(wait.Wait(round, 60s, 60s), ProbeOutcome::Closed);
    closer.join();
}

TEST(ProbeWaitTest, ARefusedOrOvertakenRoundIsOver) {
    ProbeWait wait;
    const unsigned refused = wait.Begin();
    wait.Cancel(refused);
    EXPECT_EQ(wait.Wait(refused, 60s, 60s), ProbeOutcome::Completed);

    const unsigned first = wait.Begin();
    const unsigned second = wait.Begin();
    wait.Cancel(first); // too late: the second round goes on
    EXPECT_EQ(wait.Wait(first, 60s, 60s), ProbeOutcome::Completed);
    EXPECT_EQ(wait.Wait(second, 20ms, 60s), ProbeOutcome::TimedOut);
}

// A probe without waiting returns at once; the worker's reports come later from its own
// thread and meet the same object (run under the thread sanitizer).
TEST(ProbeWaitTest, ReportsWithoutAWaiterAreSafe) {
    ProbeWait wait;
    for (int i = 0; i < 200; ++i) {
        std::thread worker([&] {
            wait.AmplifiersBuilt({1, 2});
            wait.ReadBackDone(1);
            wait.AmplifiersLost(1);
        });
        wait.Begin();
        worker.join();
    }
}

} // namespace
} // namespace tq::device_model
