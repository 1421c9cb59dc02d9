// Discovery and initialisation of second-family chains over a pseudo-terminal: the exact
// lines, the identification check, and a chain without amplifiers.

#include "rv40_harness.h"

#include <gtest/gtest.h>

namespace tq::rv40::test {
namespace {

// The lines of a discovery that finds count amplifiers (ids 1000001, ...), with the
// settings of the rig (one repetition of a failed line).
std::vector<std::string> DiscoveryLines(int count) {
    // For count 1 this gives 8 lines: the three here, the query for 01 and its id 1000001, the
    // query for 02 twice, and the closing "@". In general it is 6 + 2 * count.
    std::vector<std::string> lines{"@", "ZELKA00 IDRESET", "HEA S"};
    for (int nn = 1; nn <= count; ++nn) {
        // The "0" in front makes a two-digit address only up to 9. The query after the last
        // amplifier needs one number more, so count can be 8 at most.
        lines.push_back("ZELKA00 IDNUMTE0" + std::to_string(nn));
        lines.push_back(std::to_string(1000000 + nn));
    }
    // The address query after the last amplifier goes unanswered: the first attempt and
    // one repetition.
    const std::string last = "ZELKA00 IDNUMTE0" + std::to_string(count + 1);
    lines.insert(lines.end(), {last, last, "@"});
    return lines;
}

// The initialisation passes: every amplifier's line of a pass before the next pass.
std::vector<std::string> InitialisationLines(int count) {
    // Each amplifier adds five lines over the four passes, so three amplifiers give 15.
    std::vector<std::string> lines;
    auto prefix = [](int n) { return "ZELKA0" + std::to_string(n) + " "; };
    for (int n = 1; n <= count; ++n) {
        lines.push_back(prefix(n) + "ID?");
    }
    for (int n = 1; n <= count; ++n) {
        lines.push_back(prefix(n) + "CONF?");
        lines.push_back("A_I_C:M_S_E 0");
    }
    for (int n = 1; n <= count; ++n) {
        lines.push_back(prefix(n) + "D_S_E 0");
    }
    for (int n = 1; n <= count; ++n) {
        lines.push_back(prefix(n) + "ERR?");
    }
    return lines;
}

class Rv40Discovery : public testing::TestWithParam<int> {};

TEST_P(Rv40Discovery, SendsTheLinesOfTheFamilyInOrder) {
    const int count = GetParam();
    Rv40Rig rig;
    rig.StartChain(sim::Rv40ChainOptions::Uniform(static_cast<std::size_t>(count)));
    rig.OpenAndProbe();
    // Amplifier 1 is polled before the last one, so once this line is logged, everything compared
    // below is there too. With one amplifier it is the final expected line itself.
    ASSERT_TRUE(rig.WaitForLine("ZELKA0" + std::to_string(count) + " S_B?"));
    const std::vector<std::string> received = rig.Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front(), std::string(10, '@')); // the wake-up burst of PowerOn(1)
    std::vector<std::string> expected = DiscoveryLines(count);
    const std::vector<std::string> init = InitialisationLines(count);
    expected.insert(expected.end(), init.begin(), init.end());
    expected.push_back("ZELKA01 S_B?");
    // The burst is skipped and the log is cut to the expected length, since polling goes on and
    // adds lines. The minimum keeps a log that is too short from being read past its end, and it
    // then fails as a plain mismatch.
    const std::vector<std::string> seen(received.begin() + 1,
                                        received.begin() + 1 +
                                            std::min(expected.size(), received.size() - 1));
    EXPECT_EQ(seen, expected);
    // This looks at the whole log, not only at the part compared above.
    EXPECT_EQ(std::count(received.begin(), received.end(), "REM O"), 0);

    LONG found = 0;
    ASSERT_EQ(rig.Engine().GetAmplifierCount(&found), S_OK);
    EXPECT_EQ(found, count);
    EXPECT_EQ(rig.Sink().Starting("probe").size(), 1u);
    EXPECT_TRUE(rig.Sink().Starting("error").empty());
}

INSTANTIATE_TEST_SUITE_P(Rv40, Rv40Discovery, testing::Values(1, 3),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Amplifiers";
                         });

// The rows cover a plain answer, a quoted one whose quotes must not end up in the type, and a name
// the engine doesn't know. The last reads as "<Unknown>", yet that amplifier is still counted and
// online.
TEST(Rv40Identification, TheTypeComesFromTheAnswersEnd) {
    struct Row {
        const char* identification;
        bool quoted;
        const char* type;
    };
    const Row rows[] = {{"TQRv40A", false, "TQRv40A"},
                        {"TQRv40B", false, "TQRv40B"},
                        {"TQRv40C", true, "TQRv40C"},
                        {"TQRv40D", false, "<Unknown>"}};
    auto options = sim::Rv40ChainOptions::Uniform(std::size(rows));
    options.awake = true;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        options.amplifiers[i].identification = rows[i].identification;
        options.amplifiers[i].quotedIdentification = rows[i].quoted;
    }
    Rv40Rig rig;
    rig.StartChain(options);
    rig.OpenAndProbe();
    LONG count = 0;
    tAmplifierInfo* infos = nullptr;
    ASSERT_EQ(rig.Engine().GetAmplifiers(&count, &infos), S_OK);
    // This has to stop the test on a mismatch, because the loop below indexes infos by the number
    // of rows.
    ASSERT_EQ(count, static_cast<LONG>(std::size(rows)));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(Utf8FromBstr(infos[i].type), rows[i].type) << rows[i].identification;
        EXPECT_EQ(infos[i].id, static_cast<LONG>(1000001 + i));
        EXPECT_NE(infos[i].online, 0);
    }
    // The array belongs to the caller, and its strings are read for the last time in the loop
    // above.
    FreeAmplifierInfos(infos, count);
}

// Only the second amplifier is changed, so values taken from the wrong one would show. The first
// and last channels check both ends of the sixteen entries, and an empty channel type must stay
// empty without shifting the aux filter beside it.
TEST(Rv40Configuration, SixteenEntriesReachTheClient) {
    auto options = sim::Rv40ChainOptions::Uniform(2);
    options.awake = true;
    options.amplifiers[1].serial = "424242";
    options.amplifiers[1].version1 = "2,1,7";
    options.amplifiers[1].channels[0].aux = "AUX3";
    options.amplifiers[1].channels[15].type = "";
    Rv40Rig rig;
    rig.StartChain(options);
    rig.OpenAndProbe();
    tConfiguration* configuration = nullptr;
    ASSERT_EQ(rig.Engine().GetConfiguration(2, &configuration), S_OK);
    EXPECT_EQ(configuration->serialNumber, 424242);
    // The amplifier sends "2,1,7"; the client sees the commas as dots.
    EXPECT_EQ(Utf8FromBstr(configuration->version1), "2.1.7");
    EXPECT_EQ(configuration->number, 1);
    EXPECT_EQ(Utf8FromBstr(configuration->channels[0].channelType), "CC1");
    EXPECT_EQ(Utf8FromBstr(configuration->channels[0].auxFilter), "AUX3");
    EXPECT_EQ(Utf8FromBstr(configuration->channels[15].channelType), "");
    EXPECT_EQ(Utf8FromBstr(configuration->channels[15].auxFilter), "N_A_F_M");
    FreeConfiguration(configuration);
}

TEST(Rv40Configuration, AnUnreadableConfigurationIsReportedAndTheAmplifierStays) {
    auto options = sim::Rv40ChainOptions::Uniform(1);
    options.awake = true;
    options.amplifiers[0].number = "12"; // the number field must be one character
    Rv40Rig rig;
    rig.StartChain(options);
    rig.OpenAndProbe();
    // There is no wait here, so the error must have been reported by the time OpenAndProbe
    // returns, and exactly once.
    EXPECT_EQ(rig.Sink().Starting("error 1 904").size(), 1u);
    LONG count = 0;
    EXPECT_EQ(rig.Engine().GetAmplifierCount(&count), S_OK);
    EXPECT_EQ(count, 1);
}

} // namespace
} // namespace tq::rv40::test
