// The worker's own state changes start the next round at once: with an idle delay far longer
// than the bounds below, a probe still completes and its first poll round follows. The other
// waits the file leaves out are 0.

#include "rv40_harness.h"

#include <gtest/gtest.h>

namespace tq::rv40::test {
namespace {

const bool kSettings = [] {
    UseSettings("idle delay=60000\n"
                "echotimeout=250\n"
                "querytimeout=400\n"
                "querytimeoutshort=200\n"
                "wait after time out=20\n"
                "numberofretries=1\n");
    return true;
}();

TEST(Rv40PromptRounds, TheDiscoveryAndTheFirstPollDoNotWaitOutTheIdleDelay) {
    Rv40Rig rig;
    rig.StartAwakeChain(1);
    rig.OpenEngine();
    rig.Engine().PowerOn(1);
    ASSERT_EQ(rig.Engine().Probe(), S_OK);
    ASSERT_TRUE(rig.Sink().WaitFor("probe", 1, 30s)) << "the discovery waited for the idle delay";
    // The initialisation asks no status byte: the first one is the first poll round's.
    EXPECT_TRUE(rig.WaitForLine("ZELKA01 S_B?", 0, 30s))
        << "the first poll round waited for the idle delay";
}

} // namespace
} // namespace tq::rv40::test
