#include "engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace tq::zelka::test {
namespace {

using Lines = std::vector<std::string>;

class SilentChain : public testing::Test, public EngineFixture {};

TEST_F(SilentChain, FiveFruitlessDiscoveriesThenOneProbeCompletedAndIdle) {
    StartChain(sim::ZelkaChainOptions{}); // no amplifier: nothing echoes
    OpenEngine();
    ASSERT_EQ(Engine().Probe(), S_OK);
    ASSERT_TRUE(Sink().WaitFor(Event::Probe, 1, 120s));
    Lines once = {"ZELKA00 IDRESET", "ZELKA00 IDRESET", "HEA S", "HEA S", "REM O", "REM O"};
    Lines expected;
    for (int i = 0; i < 5; ++i) {
        expected.insert(expected.end(), once.begin(), once.end());
    }
    // The chain may read the last line after the engine has given up on its echo.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (Received().size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Received(), expected);
    auto errors = Sink().Events(Event::Error);
    ASSERT_EQ(errors.size(), 10u) << "HEA S and REM O fail in each discovery";
    EXPECT_EQ(errors[0].code, 903);
    EXPECT_EQ(errors[0].amp, 0);
    EXPECT_EQ(errors[0].text, "Transmission Error: HEA S\n\n");
    EXPECT_EQ(errors[1].text, "Transmission Error: REM O\n\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Sink().Count(Event::Probe), 1u);
    LONG count = 0;
    EXPECT_EQ(Engine().GetAmplifierCount(&count), E_UNEXPECTED) << "idle again";
    EXPECT_EQ(Engine().Probe(), S_OK) << "a new probe is accepted";
}

TEST_F(SilentChain, AnEmptyRoundDoesNotSpin) {
    StartChain(sim::ZelkaChainOptions{});
    OpenEngine();
    // With an idle delay of 20 ms the worker sleeps some 50 times a second and works a
    // little each time; a spinning one would use the whole second or never sleep.
    const auto usage = WorkerUsageOver(1000ms);
    ASSERT_TRUE(usage.has_value());
    EXPECT_LT(usage->cpu, 250ms);
    EXPECT_LT(usage->sleeps, 150);
    EXPECT_TRUE(Received().empty()) << "an idle port sends nothing";
    EXPECT_EQ(Engine().ClosePort(), S_OK);
}

} // namespace
} // namespace tq::zelka::test
