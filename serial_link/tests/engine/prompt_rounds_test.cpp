// The worker's own state changes start the next round at once: with an idle delay far longer
// than the bounds below, a probe still completes and its first poll round follows. The other
// waits the file leaves out are 0.

#include "engine_harness.h"

#include <gtest/gtest.h>

namespace tq::zelka::test {
namespace {

const bool kTimings = [] {
    UseTimingFile("idle delay=60000\n"
                  "echotimeout=250\n"
                  "querytimeout=300\n"
                  "wait after time out=20\n");
    return true;
}();

class PromptRounds : public testing::Test, public EngineFixture {};

TEST_F(PromptRounds, TheDiscoveryAndTheFirstPollDoNotWaitOutTheIdleDelay) {
    StartChain(sim::ZelkaChainOptions::Uniform(1));
    OpenEngine();
    Engine().PowerOn(1);
    ASSERT_EQ(Engine().Probe(), S_OK);
    ASSERT_TRUE(Sink().WaitFor(Event::Probe, 1, 30s)) << "the discovery waited for the idle delay";
    // The initialisation asks no status byte: the first one is the first poll round's.
    EXPECT_TRUE(WaitForLine("ZELKA01 S_B?", 0, 30s))
        << "the first poll round waited for the idle delay";
}

} // namespace
} // namespace tq::zelka::test
