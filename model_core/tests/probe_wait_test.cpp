// The wait of a probe: what ends it, and that a worker reporting late finds it whole.
#include "model_core/probe_wait.h"

#include <gtest/gtest.h>

#include <thread>

namespace tq::model_core {
namespace {

using namespace std::chrono_literals;

TEST(ProbeWaitTest, EndsWhenEveryReadBackCameOrTheChainLostThem) {
    struct Case {
        const char* name;
        void (*worker)(ProbeWait&, unsigned round);
    };
    const Case cases[] = {
        {"no amplifier found", [](ProbeWait& w, unsigned r) { w.AmplifiersBuilt(r, {}); }},
        {"every read-back done",
         [](ProbeWait& w, unsigned r) {
             w.AmplifiersBuilt(r, {1, 2, 3});
             w.ReadBackDone(r, 2);
             w.ReadBackDone(r, 1);
             w.ReadBackDone(r, 3);
         }},
        {"amplifiers 2 and 3 lost",
         [](ProbeWait& w, unsigned r) {
             w.AmplifiersBuilt(r, {1, 2, 3});
             w.ReadBackDone(r, 1);
             w.AmplifiersLost(r, 2);
         }},
    };
    for (const Case& c : cases) {
        ProbeWait wait;
        const unsigned round = wait.Begin();
        std::thread worker([&] { c.worker(wait, round); });
        EXPECT_EQ(wait.Wait(round, 60s, 60s), ProbeOutcome::Completed) << c.name;
        worker.join();
    }
}

TEST(ProbeWaitTest, APendingReadBackKeepsItWaitingUntilTheBound) {
    ProbeWait wait;
    const unsigned round = wait.Begin();
    wait.AmplifiersBuilt(round, {1, 2});
    wait.ReadBackDone(round, 1);
    wait.ReadBackDone(round, 7); // not of this chain
    EXPECT_EQ(wait.Wait(round, 60s, 50ms), ProbeOutcome::TimedOut);
}

TEST(ProbeWaitTest, EveryOutstandingReadBackLengthensTheBound) {
    ProbeWait wait;
    const unsigned round = wait.Begin();
    wait.AmplifiersBuilt(round, {1, 2, 3});
    std::thread worker([&] {
        std::this_thread::sleep_for(150ms); // longer than the bound without the three
        wait.ReadBackDone(round, 1);
        wait.ReadBackDone(round, 2);
        wait.ReadBackDone(round, 3);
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

TEST(ProbeWaitTest, ARefusedRoundIsOver) {
    ProbeWait wait;
    const unsigned refused = wait.Begin();
    wait.Cancel(refused);
    EXPECT_EQ(wait.Wait(refused, 60s, 60s), ProbeOutcome::Completed);
}

// The waiter of an overtaken round never learns "completed": the amplifiers it waited for
// were replaced. Reports of the old round leave the new one alone.
TEST(ProbeWaitTest, AnOvertakenRoundIsSupersededAndItsReportsAreDropped) {
    ProbeWait wait;
    const unsigned first = wait.Begin();
    std::thread waiter([&] { EXPECT_EQ(wait.Wait(first, 60s, 60s), ProbeOutcome::Superseded); });
    std::this_thread::sleep_for(20ms);
    const unsigned second = wait.Begin();
    waiter.join();
    EXPECT_EQ(wait.Current(), second);

    wait.Cancel(first); // too late: the second round goes on
    wait.AmplifiersBuilt(first, {});
    EXPECT_EQ(wait.Wait(second, 20ms, 60s), ProbeOutcome::TimedOut);
    wait.AmplifiersBuilt(second, {1, 2});
    wait.ReadBackDone(first, 1);
    wait.AmplifiersLost(first, 1);
    EXPECT_EQ(wait.Wait(second, 60s, 20ms), ProbeOutcome::TimedOut) << "two still pending";
    wait.ReadBackDone(second, 1);
    wait.ReadBackDone(second, 2);
    EXPECT_EQ(wait.Wait(second, 60s, 60s), ProbeOutcome::Completed);
    EXPECT_EQ(wait.Wait(first, 60s, 60s), ProbeOutcome::Superseded);
}

// A probe without waiting returns at once; the worker's reports come later from its own
// thread and meet the same object (run under the thread sanitizer).
TEST(ProbeWaitTest, ReportsWithoutAWaiterAreSafe) {
    ProbeWait wait;
    for (int i = 0; i < 200; ++i) {
        std::thread worker([&] {
            const unsigned round = wait.Current();
            wait.AmplifiersBuilt(round, {1, 2});
            wait.ReadBackDone(round, 1);
            wait.AmplifiersLost(round, 1);
        });
        wait.Begin();
        worker.join();
    }
}

} // namespace
} // namespace tq::model_core
