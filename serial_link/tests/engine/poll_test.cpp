/*
 * Runs the engine against a simulated amplifier chain and checks both of its sides: the lines the
 * chain received and the events the sink recorded. The table test applies one trigger per row,
 * waits for the expected run of lines, then for one more status request, and only then examines
 * the events. The remaining tests cover switching monitoring on and off and the power sequences.
 * Where earlier traffic could match, a test notes LogSize() before it acts and searches from that
 * position.
 */
#include "engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <thread>

namespace tq::zelka::test {
namespace {

using Lines = std::vector<std::string>;

// Matches part only as an unbroken run: {A, B} is not found in A, X, B. An empty part is found in
// every log except an empty one, where begin() already equals end().
bool Contains(const Lines& wire, const Lines& part) {
    return std::search(wire.begin(), wire.end(), part.begin(), part.end()) != wire.end();
}

// Does not derive from testing::Test, so the suites below can pair it with either testing::Test or
// TestWithParam without a second Test base.
class PollFixture : public EngineFixture {
public:
    // Waits until the chain received the lines one after the other.
    bool WaitForTurn(const Lines& turn, std::size_t from) {
        // Gives up after 400 pauses of 50 ms, about 20 s. Each pass searches everything since from
        // again, so a run that was half received on one pass can match on the next.
        for (int i = 0; i < 400; ++i) {
            if (Contains(Received(from), turn)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The ASSERT leaves only this helper, not the calling test: after a refused command the
    // failure is recorded and the caller carries on.
    void Command(const char* keyword, const char* value, LONG channel = 0) {
        Bstr key(keyword);
        ASSERT_EQ(Engine().SendCommand(1, channel, key.get(), Variant(value), nullptr), S_OK);
    }
    void Monitor() {
        ASSERT_EQ(Engine().EnableMonitoring(0), S_OK);
        ASSERT_EQ(Engine().StartMonitoring(), S_OK);
        // Masks go out in channel order, so the line for channel 4 shows that a four-channel
        // amplifier 1 has received all of them. On a chain with fewer channels this wait would
        // fail.
        ASSERT_TRUE(WaitForLine("ZELKA01 I_C_4:M_S_E 31"));
    }
};

struct PollRow {
    const char* name;
    // GoogleTest finds this through the argument type and prints the row's name in place of its
    // raw bytes.
    friend void PrintTo(const PollRow& row, std::ostream* os) { *os << row.name; }
    bool monitoring;
    bool slowDisplay; // the display command keeps the device busy for a while
    std::function<void(PollFixture&)> trigger;
    Lines turn; // the lines of one turn of amplifier 1, from its poll
    // Receives what the sink recorded since it was cleared just before the trigger.
    std::function<void(const std::vector<Event>&)> check;
};

class StatusPoll : public testing::TestWithParam<PollRow>, public PollFixture {};

TEST_P(StatusPoll, AsksForWhatTheStatusByteFlags) {
    const PollRow& row = GetParam();
    sim::ZelkaChainOptions options =
        sim::ZelkaChainOptions::Uniform(1, {"CC1", "CC1", "CC1", "CC1"});
    StartChain(options);
    OpenAndProbe();
    if (row.slowDisplay) {
        // The busy time has to be in the options before the chain starts, so this row closes the
        // engine, drops the port and brings up a second chain.
        options.busyTimes["D_B_L"] = std::chrono::milliseconds(3000);
        CloseEngine();
        pty_.reset();
        StartChain(options);
        OpenAndProbe();
        // A status request followed directly by its reset is a poll that found nothing flagged.
        // The row's own command must start from that condition, or an earlier busy period would
        // mix with the one under test.
        ASSERT_TRUE(WaitForTurn({"ZELKA01 S_B?", "RES S_B"}, LogSize())) << "not busy any more";
    }
    if (row.monitoring) {
        Monitor();
    }
    // Position and sink are both reset before the trigger, so the lines and events examined below
    // do not come from the probe or from switching monitoring on.
    const std::size_t from = LogSize();
    Sink().Clear();
    row.trigger(*this);
    ASSERT_TRUE(WaitForTurn(row.turn, from)) << testing::PrintToString(Received(from));
    // The lines of a turn can be on the wire before its events reach the sink. LogSize() is read
    // anew here, so the status request must belong to a later round, when the worker is done with
    // the matched turn.
    ASSERT_TRUE(WaitForTurn({"ZELKA01 S_B?"}, LogSize()));
    row.check(Sink().Events());
}

std::vector<Event> Only(const std::vector<Event>& events, Event::Kind kind) {
    std::vector<Event> found;
    std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                 [&](const Event& e) { return e.kind == kind; });
    return found;
}

// The lines of a turn must follow each other directly, so an extra line breaks the run just as a
// missing one does. NothingPending therefore lists two complete polls: no ERR? or D_S? fits
// between the first RES S_B and the second S_B?.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusPoll,
    testing::Values(
        PollRow{"NothingPending",
                false,
                false,
                [](PollFixture&) {},
                {"ZELKA01 S_B?", "RES S_B", "ZELKA01 S_B?", "RES S_B"},
                [](const std::vector<Event>& events) { EXPECT_TRUE(events.empty()); }},
        // A setup number out of range: the amplifier flags an error.
        PollRow{"ErrorPending",
                false,
                false,
                [](PollFixture& f) { f.Command("S_S_U", "9"); },
                {"S_S_U 9", "ZELKA01 S_B?", "ERR?", "RES S_B"},
                [](const std::vector<Event>& events) {
                    // A command the amplifier refuses still completes, once and with FALSE. The
                    // reason comes separately, as an Error event with the number and text of the
                    // amplifier's error.
                    auto done = Only(events, Event::Command);
                    ASSERT_EQ(done.size(), 1u);
                    EXPECT_EQ(done[0].text, "S_S_U");
                    EXPECT_EQ(done[0].code, FALSE);
                    auto errors = Only(events, Event::Error);
                    ASSERT_EQ(errors.size(), 1u);
                    EXPECT_EQ(errors[0].amp, 1);
                    EXPECT_EQ(errors[0].code, 5);
                    EXPECT_EQ(errors[0].text, "Range error");
                }},
        // The device is busy after the first line: nothing else goes out in that turn,
        // the second line waits for the next.
        PollRow{"DeviceBusy",
                false,
                true,
                [](PollFixture& f) {
                    // Both commands are queued together. In the expected turn the second S_B?
                    // follows RES S_B directly, which shows that D_B_L OF was still held back
                    // after the first poll.
                    f.Command("D_B_L", "O");
                    f.Command("D_B_L", "OF");
                },
                {"D_B_L O", "ZELKA01 S_B?", "D_S?", "RES A_E_R", "RES S_B", "ZELKA01 S_B?"},
                [](const std::vector<Event>& events) {
                    // The engine asks D_S? here as in DeviceStatusReported, but being busy must
                    // not surface as a Device event.
                    EXPECT_TRUE(Only(events, Event::Device).empty());
                    auto done = Only(events, Event::Command);
                    // Whether the second command has completed by now depends on timing, so only
                    // the first completion is examined.
                    ASSERT_FALSE(done.empty());
                    EXPECT_EQ(done[0].code, TRUE);
                }},
        PollRow{"DeviceStatusReported",
                false,
                false,
                [](PollFixture& f) { f.Chain().AddDeviceStatus(1, 2); },
                {"ZELKA01 S_B?", "D_S?", "RES A_E_R", "RES S_B"},
                [](const std::vector<Event>& events) {
                    auto device = Only(events, Event::Device);
                    ASSERT_EQ(device.size(), 1u);
                    EXPECT_EQ(device[0].amp, 1);
                    EXPECT_EQ(device[0].code, 2);
                }},
        PollRow{"MeasurementStatusWhileMonitoring",
                true,
                false,
                [](PollFixture& f) {
                    // Arguments are amplifier, channel and status. Only channels 1 and 3 are
                    // flagged, and the turn accordingly asks I_C_1 and I_C_3 and skips the other
                    // two.
                    f.Chain().AddMeasurementStatus(1, 1, 3);
                    f.Chain().AddMeasurementStatus(1, 3, 5);
                },
                {"ZELKA01 S_B?", "I_C_1:M_S?", "I_C_3:M_S?", "RES A_E_R", "RES S_B", "P_H_R?"},
                [](const std::vector<Event>& events) {
                    auto status = Only(events, Event::Measurement);
                    auto flagged = std::find_if(status.begin(), status.end(),
                                                [](const Event& e) { return e.code != 0; });
                    ASSERT_NE(flagged, status.end());
                    ASSERT_GE(status.end() - flagged, 3);
                    std::size_t first = static_cast<std::size_t>(flagged - status.begin());
                    // Statuses arrive in blocks of four, one per channel, and rounds without a
                    // flag may come first. Rounding down finds the start of the block: a hit at
                    // index 10 gives 10 - 2 = 8. This relies on the list beginning with channel 1,
                    // which the channel comparison below confirms.
                    first -= first % 4;
                    ASSERT_GE(status.size(), first + 4);
                    // Channels 2 and 4 were not asked, yet they are reported with 0.
                    const LONG expected[] = {3, 0, 5, 0};
                    for (std::size_t c = 0; c < 4; ++c) {
                        EXPECT_EQ(status[first + c].channel, static_cast<LONG>(c + 1));
                        EXPECT_EQ(status[first + c].code, expected[c]);
                    }
                }},
        PollRow{"PeakLevelsWhileMonitoring",
                true,
                false,
                [](PollFixture& f) {
                    f.Chain().SetPeakLevel(1, 1, -3);
                    f.Chain().SetPeakLevel(1, 2, -12);
                },
                {"ZELKA01 S_B?", "RES S_B", "P_H_R?"},
                [](const std::vector<Event>& events) {
                    auto peaks = Only(events, Event::Peaks);
                    // A poll can fall between the two SetPeakLevel calls and see only the first
                    // level, so any record holding both will do. Channels 3 and 4 were not set and
                    // stay 0.
                    auto hit = std::find_if(peaks.begin(), peaks.end(), [](const Event& e) {
                        return e.levels == std::vector<SHORT>{-3, -12, 0, 0};
                    });
                    ASSERT_NE(hit, peaks.end());
                    EXPECT_EQ(hit->amp, 1);
                    EXPECT_EQ(hit->code, 1) << "one record";
                }}),
    [](const auto& info) { return info.param.name; });

class Monitoring : public testing::Test, public PollFixture {};

TEST_F(Monitoring, SwitchingOnAndOffSendsTheReportMasks) {
    StartChain(sim::ZelkaChainOptions::Uniform(2, {"CC1", "CC1"}));
    OpenAndProbe();
    std::size_t from = LogSize();
    ASSERT_EQ(Engine().StartMonitoring(), S_OK);
    EXPECT_TRUE(WaitForTurn({"P_H_R?", "ZELKA01 I_C_1:M_S_E 31", "ZELKA01 I_C_2:M_S_E 31", "P_H_R?",
                             "ZELKA02 I_C_1:M_S_E 31", "ZELKA02 I_C_2:M_S_E 31"},
                            from));
    // Only monitored amplifiers report peaks.
    ASSERT_EQ(Engine().EnableMonitoring(2), S_OK);
    from = LogSize();
    EXPECT_TRUE(WaitForTurn({"ZELKA02 S_B?", "RES S_B", "P_H_R?"}, from));
    // Means something only after the wait above: by then amplifier 2 has been polled, whereas an
    // empty log would pass at once.
    EXPECT_FALSE(Contains(Received(from), {"ZELKA01 S_B?", "RES S_B", "P_H_R?"}));
    from = LogSize();
    ASSERT_EQ(Engine().StopMonitoring(), S_OK);
    // Both amplifiers get their masks cleared, including amplifier 1, which was no longer asked
    // for peaks.
    EXPECT_TRUE(WaitForTurn({"ZELKA01 I_C_1:M_S_E 0", "ZELKA01 I_C_2:M_S_E 0",
                             "ZELKA02 I_C_1:M_S_E 0", "ZELKA02 I_C_2:M_S_E 0"},
                            from));
    EXPECT_EQ(Engine().StopMonitoring(), E_FAIL);
}

TEST_F(Monitoring, AProbeWhileMonitoringSwitchesOffFirst) {
    StartChain(sim::ZelkaChainOptions::Uniform(1, {"CC1"}));
    OpenAndProbe();
    ASSERT_EQ(Engine().StartMonitoring(), S_OK);
    ASSERT_TRUE(WaitForLine("ZELKA01 I_C_1:M_S_E 31"));
    const std::size_t from = LogSize();
    ASSERT_EQ(Engine().Probe(), S_OK);
    // The first Probe event stems from OpenAndProbe(), so the new probe is the second.
    ASSERT_TRUE(Sink().WaitFor(Event::Probe, 2));
    Lines wire = Received(from);
    auto off = std::find(wire.begin(), wire.end(), "ZELKA01 I_C_1:M_S_E 0");
    auto reset = std::find(wire.begin(), wire.end(), "ZELKA00 IDRESET");
    EXPECT_NE(off, wire.end());
    // Both iterators point into the same copy of the log, so comparing them compares the order on
    // the wire: masks off before the reset that begins the discovery.
    EXPECT_LT(off, reset);
}

class Power : public testing::Test, public PollFixture {};

TEST_F(Power, PowerOnWritesOneBurstPerCount) {
    StartChain(sim::ZelkaChainOptions::Uniform(1));
    OpenEngine();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Engine().PowerOn(3), S_OK);
    // PowerOn pauses the power on delay (10 ms) after each burst on the caller's thread;
    // arrival times at the chain would depend on how promptly it reads.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    // The chain reads at its own pace, so the bursts must have arrived before Awake() is asked.
    ASSERT_TRUE(WaitForTurn({"@@@@@@@@@@@@", "@@@@@@@@@@@@", "@@@@@@@@@@@@"}, 0));
    EXPECT_TRUE(Chain().Awake());
}

// A close that comes while the power-off sequence is under way lets the round finish: every
// amplifier is switched off and no line is cut off on the wire. The chain runs at the real
// line rate so that the close lands inside the sequence.
TEST_F(Power, AClosePortDuringThePowerOffLetsItFinish) {
    StartChain(sim::ZelkaChainOptions::Uniform(3), /*pace=*/true);
    OpenAndProbe();
    const std::size_t from = LogSize();
    ASSERT_EQ(Engine().PowerOff(), S_OK);
    // Amplifier 3 is switched off first, so at this line two amplifiers are still to come when the
    // port is closed.
    ASSERT_TRUE(WaitForLine("ZELKA03 POW_O", from));
    ASSERT_EQ(Engine().ClosePort(), S_OK);
    EXPECT_TRUE(WaitForTurn({"ZELKA03 POW_O", "ZELKA02 POW_O", "ZELKA01 POW_O"}, from));
    EXPECT_FALSE(Chain().Awake());
}

TEST_F(Power, PowerOffSwitchesOffFromTheLastAndForgetsTheChain) {
    StartChain(sim::ZelkaChainOptions::Uniform(3));
    OpenAndProbe();
    const std::size_t from = LogSize();
    ASSERT_EQ(Engine().PowerOff(), S_OK);
    ASSERT_TRUE(WaitForTurn({"ZELKA03 POW_O", "ZELKA02 POW_O", "ZELKA01 POW_O"}, from));
    LONG count = 0;
    // GetAmplifierCount serves as a state test: it returns S_OK until the engine has dropped the
    // chain. The loop allows about 5 s, 100 pauses of 50 ms.
    for (int i = 0; i < 100 && Engine().GetAmplifierCount(&count) == S_OK; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(Engine().GetAmplifierCount(&count), E_UNEXPECTED) << "back in the idle state";
    EXPECT_FALSE(Chain().Awake());
    EXPECT_EQ(Engine().PowerOff(), E_UNEXPECTED);
    // The next wake-up first waits for the chain to settle, then the chain is found again.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Engine().PowerOn(1), S_OK);
    // The bound adds the 30 ms settling wait and the 10 ms pause after the single burst.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30 + 10));
    ASSERT_EQ(Engine().Probe(), S_OK);
    ASSERT_TRUE(Sink().WaitFor(Event::Probe, 2));
    ASSERT_EQ(Engine().GetAmplifierCount(&count), S_OK);
    EXPECT_EQ(count, 3);
}

} // namespace
} // namespace tq::zelka::test
