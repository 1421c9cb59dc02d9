// A port without amplifiers (nothing echoes), with echo time-outs short enough that the two
// fruitless discoveries take little time.

#include "rv40_harness.h"

#include <gtest/gtest.h>

namespace tq::rv40::test {
namespace {

const bool kSettings = [] {
    UseSettings("idle delay=20\n"
                "echotimeout=20\n"
                "querytimeout=100\n"
                "querytimeoutshort=50\n"
                "wait after time out=5\n"
                "numberofretries=1\n");
    return true;
}();

TEST(Rv40SilentChain, IsTriedTwiceAndEndsIdleWithOneProbeCompleted) {
    Rv40Rig rig;
    rig.StartChain(sim::Rv40ChainOptions::Uniform(0));
    rig.OpenAndProbe();
    const std::vector<std::string> received = rig.Received();
    // Each discovery: "@" without echo check, the reset line (tried twice, no echo), the
    // header line (tried twice, 903 for amplifier 0); no address query, no end line.
    const std::vector<std::string> one{"@", "ZELKA00 IDRESET", "ZELKA00 IDRESET", "HEA S", "HEA S"};
    std::vector<std::string> expected{std::string(10, '@')};
    expected.insert(expected.end(), one.begin(), one.end());
    expected.insert(expected.end(), one.begin(), one.end());
    EXPECT_EQ(received, expected);
    EXPECT_EQ(rig.Sink().Starting("probe").size(), 1u);
    EXPECT_EQ(rig.Sink().Starting("error 0 903").size(), 2u);
    LONG count = -1;
    EXPECT_EQ(rig.Engine().GetAmplifierCount(&count), E_UNEXPECTED);
    EXPECT_EQ(count, 0);
    // Idle again: a second probe starts over.
    ASSERT_EQ(rig.Engine().Probe(), S_OK);
    EXPECT_TRUE(rig.Sink().WaitFor("probe", 2));
}

TEST(Rv40SilentChain, ClosePortInTheIdleStateReturnsPromptly) {
    Rv40Rig rig;
    rig.StartChain(sim::Rv40ChainOptions::Uniform(0));
    rig.OpenEngine();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rig.Engine().ClosePort(), S_OK);
    // A bound far below the 60 s a worker gets before it is abandoned, not a speed check.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

} // namespace
} // namespace tq::rv40::test
