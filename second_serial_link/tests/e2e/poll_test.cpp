// The status poll of a running second-family chain over a pseudo-terminal: what each status
// byte brings on the wire, the all-overload query, completions, busy-aware polling and an
// offline amplifier revived by its error query.

#include "rv40_harness.h"

#include <gtest/gtest.h>

namespace tq::rv40::test {
namespace {

struct StatusCase {
    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    int status;
    std::vector<std::string> lines; // after "ZELKA01 S_B?", up to the next poll
    std::vector<std::string> events;
};

class Rv40StatusByte : public testing::TestWithParam<StatusCase> {};

// Every status answer reads as the case's byte; the lines between two later polls are the
// reaction to it.
TEST_P(Rv40StatusByte, BringsItsLines) {
    Rv40Rig rig;
    rig.StartAwakeChain(1);
    rig.OpenAndProbe();
    ASSERT_TRUE(rig.WaitForPolls(1, 1, 0));
    rig.Sink().Clear();
    const std::string answer = ":S_B " + std::to_string(GetParam().status);
    rig.Pty().AddAnswerFault({"S_B?", 0ms, answer, true});
    const std::size_t mark = rig.LogSize();
    ASSERT_TRUE(rig.WaitForPolls(1, 3, mark));
    rig.Pty().ClearFaults();
    const std::vector<std::string> received = rig.Received(mark);
    // The second poll after the mark was answered with the fault for sure.
    const auto second = std::find(std::find(received.begin(), received.end(), "ZELKA01 S_B?") + 1,
                                  received.end(), "ZELKA01 S_B?");
    ASSERT_NE(second, received.end());
    const std::vector<std::string> lines(second + 1,
                                         std::find(second + 1, received.end(), "ZELKA01 S_B?"));
    EXPECT_EQ(lines, GetParam().lines);
    for (const std::string& event : GetParam().events) {
        EXPECT_FALSE(rig.Sink().Starting(event).empty()) << event;
    }
    EXPECT_TRUE(rig.Sink().Starting("error").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rv40, Rv40StatusByte,
    testing::Values(
        StatusCase{"NothingPending", 0x00, {"A_O?"}, {"overload 1 0 0"}},
        StatusCase{"MeasurementEvent", 0x01, {"A_O?", "RES A_E_R", "RES S_B"}, {}},
        StatusCase{"DeviceStatusEvent", 0x02, {"A_O?", "D_S?", "RES A_E_R", "RES S_B"}, {}},
        StatusCase{"ErrorPending", 0x04, {"A_O?", "ERR?", "RES S_B"}, {}},
        StatusCase{
            "AllThreeInTheirOrder", 0x07, {"A_O?", "D_S?", "ERR?", "RES A_E_R", "RES S_B"}, {}},
        StatusCase{"BusyAndDeviceEvent", 0x30, {"A_O?", "RES S_B"}, {"device 1 32"}},
        StatusCase{"BusyOnly", 0x10, {"A_O?"}, {"device 1 0"}},
        StatusCase{"HighEventOnly", 0x80, {"A_O?", "RES S_B"}, {}}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(Rv40Poll, AllOverloadReportsTheMasksOfEachAmplifier) {
    Rv40Rig rig;
    rig.StartAwakeChain(2);
    rig.Chain().SetOverload(2, 3, 0x8001);
    rig.OpenAndProbe();
    EXPECT_TRUE(rig.Sink().WaitFor("overload 2 3 32769"));
    EXPECT_TRUE(rig.Sink().WaitFor("overload 1 0 0"));
    rig.Chain().SetOverload(1, 0, 16);
    EXPECT_TRUE(rig.Sink().WaitFor("overload 1 0 16"));
}

TEST(Rv40Poll, DeviceStatusAndErrorsReachTheClient) {
    Rv40Rig rig;
    rig.StartAwakeChain(1);
    rig.OpenAndProbe();
    Bstr keyword("D_S_E");
    ASSERT_EQ(rig.Engine().SendCommand(1, 0, keyword.get(), IntegerValue(1), nullptr), S_OK);
    ASSERT_TRUE(rig.Sink().WaitFor("command 1 0 D_S_E ok"));
    rig.Chain().AddDeviceStatus(1, 1);
    EXPECT_TRUE(rig.Sink().WaitFor("device 1 1"));
    rig.Chain().QueueError(1, 5, "Range error");
    ASSERT_TRUE(rig.Sink().WaitFor("error 1 5"));
    EXPECT_NE(rig.Sink().ErrorText(1, 5).find("Range error"), std::string::npos);
}

TEST(Rv40Poll, AFailedCommandCompletesWithOkFalseAfterItsErrorQuery) {
    Rv40Rig rig;
    rig.StartAwakeChain(1);
    rig.OpenAndProbe();
    ASSERT_EQ(SendText(rig.Engine(), 1, 16, "G", "G_7"), S_OK);
    ASSERT_TRUE(rig.Sink().WaitFor("command 1 16 G failed"));
    EXPECT_TRUE(rig.Sink().WaitFor("error 1 5")); // the amplifier's range error
    EXPECT_TRUE(rig.WaitForLine("I_C_16:G G_7"));
}

TEST(Rv40Poll, QueriesCompleteAndTheirAnswersAreRead) {
    Rv40Rig rig;
    rig.StartAwakeChain(1);
    rig.OpenAndProbe();
    Bstr keyword("G");
    ASSERT_EQ(rig.Engine().SendQuery(1, -1, keyword.get()), S_OK);
    ASSERT_TRUE(rig.Sink().WaitFor("query 1 -1 G ok"));
    EXPECT_TRUE(rig.WaitForLine("A_I_C:G?"));
    LONG count = 0;
    tQueryAnswer* answers = nullptr;
    EXPECT_EQ(rig.Engine().GetQueryAnswers(1, &count, &answers), S_OK);
    ASSERT_EQ(count, 16);
    EXPECT_EQ(answers[15].channel, 16);
    EXPECT_EQ(Utf8FromBstr(answers[15].value.bstrVal), "G_1");
    FreeQueryAnswers(answers, count);
}

TEST(Rv40Poll, WhileOneAmplifierIsBusyOnlyItIsPolledAndTheOthersLinesCarryTheirPrefix) {
    Rv40Rig rig;
    rig.StartAwakeChain(2);
    rig.OpenAndProbe();
    // The aux filter command keeps the worker 1000 ms after its echo; meanwhile a line for
    // amplifier 1 is queued, which goes out in the next round, when amplifier 2 is busy.
    ASSERT_EQ(SendText(rig.Engine(), 2, -1, "A_F", "A_O"), S_OK);
    ASSERT_TRUE(rig.WaitForLine("A_A_C:A_F A_O"));
    const std::size_t mark = rig.LogSize();
    ASSERT_EQ(SendText(rig.Engine(), 1, 3, "G", "G_10"), S_OK);
    ASSERT_TRUE(rig.WaitForLine("ZELKA01 I_C_3:G G_10", mark));
    ASSERT_TRUE(rig.Sink().WaitFor("command 2 -1 A_F ok"));
    ASSERT_TRUE(rig.Sink().WaitFor("command 1 3 G ok"));
    const std::vector<std::string> round =
        Slice(rig.Received(mark), "ZELKA01 I_C_3:G G_10", "ZELKA01 S_B?");
    // In that round amplifier 1 is not polled, and amplifier 2 is polled without the
    // all-overload query.
    ASSERT_GE(round.size(), 2u);
    EXPECT_EQ(round[1], "ZELKA02 S_B?");
    EXPECT_EQ(std::count(round.begin(), round.end(), "A_O?"), 0);
    EXPECT_EQ(rig.Chain().Value(1, 3, "G"), "G_10");
}

TEST(Rv40Poll, AnOfflineAmplifierIsAskedForErrorsUntilItAnswersAgain) {
    Rv40Rig rig;
    rig.StartAwakeChain(2);
    rig.OpenAndProbe();
    rig.Chain().SetSilent(2, true);
    ASSERT_TRUE(rig.Sink().WaitFor("error 2 910"));
    LONG online = 1;
    EXPECT_EQ(rig.Engine().IsAmplifierOnline(2, &online), S_OK);
    EXPECT_EQ(online, 0);
    // Later turns send it the error query, and "@" when that fails.
    std::size_t mark = rig.LogSize();
    ASSERT_TRUE(rig.WaitForLine("ZELKA02 ERR?", mark));
    ASSERT_TRUE(rig.WaitForLine("@", mark));
    EXPECT_TRUE(Slice(rig.Received(mark), "ZELKA02 S_B?", "ZELKA02 S_B?").empty());
    rig.Chain().SetSilent(2, false);
    mark = rig.LogSize();
    EXPECT_TRUE(rig.WaitForPolls(2, 1, mark));
    EXPECT_EQ(rig.Engine().IsAmplifierOnline(2, &online), S_OK);
    EXPECT_NE(online, 0);
    EXPECT_EQ(rig.Sink().Starting("error 2 910").size(), 1u);
}

} // namespace
} // namespace tq::rv40::test
