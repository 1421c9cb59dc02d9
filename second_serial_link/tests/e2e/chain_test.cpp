// Broadcast, retries, power-off and closing of a second-family engine over a
// pseudo-terminal.

#include "rv40_harness.h"

#include <gtest/gtest.h>

#include <thread>

namespace tq::rv40::test {
namespace {

HRESULT Broadcast(CZelkaMgrIF& engine, LONG channel, const char* keyword, const char* text) {
    return SendText(engine, kBroadcastAmplifier, channel, keyword, text);
}

// Channel -1 becomes the "A_I_C:" form on the wire, and the single line yields three completions,
// one for each amplifier.
TEST(Rv40Broadcast, GoesOutOnceAndCompletesPerAmplifier) {
    Rv40Rig rig;
    rig.StartAwakeChain(3);
    rig.OpenAndProbe();
    ASSERT_EQ(Broadcast(rig.Engine(), -1, "G", "G_10"), S_OK);
    for (int amp = 1; amp <= 3; ++amp) {
        EXPECT_TRUE(rig.Sink().WaitFor("command " + std::to_string(amp) + " -1 G ok")) << amp;
    }
    const std::vector<std::string> received = rig.Received();
    EXPECT_EQ(std::count(received.begin(), received.end(), "ZELKAAL A_I_C:G G_10"), 1);
    EXPECT_EQ(rig.Chain().Broadcasts(), std::vector<std::string>{"A_I_C:G G_10"});
    // Channel 16 is the far end of the range, so a broadcast that reached only the first channels
    // would show here.
    for (std::size_t amp = 1; amp <= 3; ++amp) {
        EXPECT_EQ(rig.Chain().Value(amp, 16, "G"), "G_10");
    }
    // Completions carry the number of each amplifier, not the port-wide -2 under which the next
    // test receives its error. The total of 3 also rules out duplicates.
    EXPECT_TRUE(rig.Sink().Starting("command -2").empty());
    EXPECT_EQ(rig.Sink().Starting("command").size(), 3u);
}

TEST(Rv40Broadcast, AFailedBroadcastIsReportedForTheWholePortAndCompletesNothing) {
    Rv40Rig rig;
    rig.StartAwakeChain(2);
    rig.OpenAndProbe();
    rig.Pty().AddEchoFault({9, std::nullopt, "ZELKAAL", true});
    ASSERT_EQ(Broadcast(rig.Engine(), -1, "A_F", "A_O"), S_OK);
    // The fault stays in place until the error has arrived. Cleared sooner, the repeated line
    // could succeed and no error would come.
    ASSERT_TRUE(rig.Sink().WaitFor("error -2 903"));
    rig.Pty().ClearFaults();
    // Two more rounds: no completion comes for the dropped records.
    ASSERT_TRUE(rig.WaitForPolls(1, 2, rig.LogSize()));
    EXPECT_TRUE(rig.Sink().Starting("command").empty());
    // The amplifiers take lines again.
    ASSERT_EQ(Broadcast(rig.Engine(), 4, "EN", "N"), S_OK);
    EXPECT_TRUE(rig.Sink().WaitFor("command 2 4 EN ok"));
}

TEST(Rv40Broadcast, AnOfflineAmplifierDoesNotHoldUpTheOthers) {
    Rv40Rig rig;
    rig.StartAwakeChain(3);
    rig.OpenAndProbe();
    rig.Chain().SetSilent(2, true);
    // The broadcast must wait until the engine has marked amplifier 2 offline. Sent earlier, it
    // could still count on an answer from it.
    ASSERT_TRUE(rig.Sink().WaitFor("error 2 910"));
    ASSERT_EQ(Broadcast(rig.Engine(), 1, "G", "G_100"), S_OK);
    EXPECT_TRUE(rig.Sink().WaitFor("command 1 1 G ok"));
    EXPECT_TRUE(rig.Sink().WaitFor("command 3 1 G ok"));
    // A command addressed to amplifier 3 alone shows that the amplifier behind the silent one
    // still takes its own lines after the broadcast.
    EXPECT_EQ(SendText(rig.Engine(), 3, 0, "T_O", "O"), S_OK);
    EXPECT_TRUE(rig.Sink().WaitFor("command 3 0 T_O ok"));
}

// A broadcast that no amplifier could take is refused; it must not stay queued and go out
// later in the place of another one.
TEST(Rv40Broadcast, WithEveryAmplifierOfflineItIsRefusedAndTheNextGoesOutWithItsOwnText) {
    Rv40Rig rig;
    rig.StartAwakeChain(2);
    rig.OpenAndProbe();
    rig.Chain().SetSilent(1, true);
    rig.Chain().SetSilent(2, true);
    // Both errors are needed before the broadcast: with one amplifier still online it would be
    // accepted instead of returning E_FAIL.
    ASSERT_TRUE(rig.Sink().WaitFor("error 1 910"));
    ASSERT_TRUE(rig.Sink().WaitFor("error 2 910"));
    EXPECT_EQ(Broadcast(rig.Engine(), -1, "G", "G_10"), E_FAIL);

    rig.Chain().SetSilent(1, false);
    rig.Chain().SetSilent(2, false);
    // A failed call counts as offline, so the wait below ends early only when both amplifiers are
    // confirmed online.
    const auto online = [&](LONG amp) {
        LONG flag = 0;
        return rig.Engine().IsAmplifierOnline(amp, &flag) == S_OK && flag != 0;
    };
    // Online state is read by asking the engine, so it is polled every 10 ms for up to 30 s. The
    // assertion after the loop asks again, which turns a timeout into a clear failure.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!(online(1) && online(2)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(online(1) && online(2)) << "the amplifiers did not come back";
    // The gain differs from the refused G_10 on purpose: if the old record were still queued, its
    // text would appear on the wire and in the checks below.
    ASSERT_EQ(Broadcast(rig.Engine(), -1, "G", "G_100"), S_OK);
    EXPECT_TRUE(rig.Sink().WaitFor("command 1 -1 G ok"));
    EXPECT_TRUE(rig.Sink().WaitFor("command 2 -1 G ok"));
    const std::vector<std::string> received = rig.Received();
    EXPECT_EQ(std::count(received.begin(), received.end(), "ZELKAAL A_I_C:G G_100"), 1);
    EXPECT_EQ(std::count(received.begin(), received.end(), "ZELKAAL A_I_C:G G_10"), 0);
    EXPECT_EQ(rig.Chain().Broadcasts(), std::vector<std::string>{"A_I_C:G G_100"});
    // Channel 16 of one amplifier and channel 1 of the other cover both ends of the channel range.
    EXPECT_EQ(rig.Chain().Value(1, 16, "G"), "G_100");
    EXPECT_EQ(rig.Chain().Value(2, 1, "G"), "G_100");
}

TEST(Rv40Retries, AFailingLineGoesOutOnceAndOnceMorePerRetry) {
    // The rig's settings have numberofretries=1: every failing line is tried twice.
    Rv40Rig rig;
    rig.StartAwakeChain(1);
    rig.OpenAndProbe();
    rig.Pty().AddEchoFault({9, std::nullopt, "I_C_2:EN", true});
    ASSERT_EQ(SendText(rig.Engine(), 1, 2, "EN", "N"), S_OK);
    ASSERT_TRUE(rig.Sink().WaitFor("error 1 903"));
    const std::vector<std::string> received = rig.Received();
    // One first attempt and one retry make 2. The count is taken after the error, when no further
    // attempt is due.
    EXPECT_EQ(std::count(received.begin(), received.end(), "I_C_2:EN N"), 2);
    rig.Pty().ClearFaults();
}

TEST(Rv40Power, PowerOffSwitchesEveryAmplifierOffFromTheLastAndReports910ForTheFirst) {
    Rv40Rig rig;
    rig.StartAwakeChain(2);
    rig.OpenAndProbe();
    // Only lines logged from here on are searched, so nothing sent during the probe can satisfy
    // the checks.
    const std::size_t mark = rig.LogSize();
    ASSERT_EQ(rig.Engine().PowerOff(), S_OK);
    ASSERT_TRUE(rig.Sink().WaitFor("error 1 910"));
    const std::vector<std::string> received = rig.Received(mark);
    // The search for amplifier 1 starts at the line found for amplifier 2, which proves the order
    // and not just that both lines were sent.
    const auto second = std::find(received.begin(), received.end(), "ZELKA02 POW_O");
    ASSERT_NE(second, received.end());
    EXPECT_NE(std::find(second, received.end(), "ZELKA01 POW_O"), received.end());
    EXPECT_FALSE(rig.Chain().Awake());
    LONG count = 0;
    EXPECT_EQ(rig.Engine().GetAmplifierCount(&count), E_UNEXPECTED);
    // Woken and probed again, the chain is back.
    const std::size_t probes = rig.Sink().Starting("probe").size();
    ASSERT_EQ(rig.Engine().PowerOn(1), S_OK);
    ASSERT_EQ(rig.Engine().Probe(), S_OK);
    ASSERT_TRUE(rig.Sink().WaitFor("probe", probes + 1));
    EXPECT_EQ(rig.Engine().GetAmplifierCount(&count), S_OK);
    EXPECT_EQ(count, 2);
}

// ClosePort from each state the worker can be in returns well within its bound.
class Rv40Close : public testing::TestWithParam<const char*> {};

// "Idle" takes none of the branches below: the port is open but nothing has been probed. The other
// states are reached by waiting for an event or a line on the wire, not by sleeping.
TEST_P(Rv40Close, ReturnsPromptlyAndTheEngineOpensAgain) {
    const std::string state = GetParam();
    Rv40Rig rig;
    // Forty amplifiers make discovery long enough for ClosePort to arrive in the middle of it. The
    // wait below ends at the fifth address query, with most of the chain still to be found.
    rig.StartAwakeChain(state == "Discovering" ? 40 : 2);
    rig.OpenEngine();
    if (state == "Running" || state == "Busy") {
        rig.Engine().PowerOn(1);
        rig.Engine().Probe();
        ASSERT_TRUE(rig.Sink().WaitFor("probe"));
    }
    if (state == "Discovering") {
        rig.Engine().Probe();
        ASSERT_TRUE(rig.WaitForLine("ZELKA00 IDNUMTE05"));
    }
    // The wait is for the line on the wire and not for its completion, so the port is closed while
    // the command is still outstanding.
    if (state == "Busy") {
        SendText(rig.Engine(), 1, 0, "R_S_U", "1");
        ASSERT_TRUE(rig.WaitForLine("R_S_U 1"));
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rig.Engine().ClosePort(), S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s); // far below the 60 s bound
    // Opening the same port again shows that ClosePort really gave it up.
    EXPECT_EQ(rig.Engine().OpenPort(static_cast<SHORT>(rig.Pty().PortNumber()), 9600, 'n', 8, 1),
              S_OK);
}

INSTANTIATE_TEST_SUITE_P(Rv40, Rv40Close, testing::Values("Idle", "Running", "Discovering", "Busy"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
} // namespace tq::rv40::test
