// The second engine's transducer template download against the simulated chain over a
// pseudo-terminal: the lines each amplifier takes, the power cycle and the rediscovery.

#include "rv40_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tq::rv40::test {
namespace {

// The template file's lines as the installation writes them (lower case and a note before
// the first quote), and as they reach the amplifiers.
std::string TemplateFile(int lines) {
    // TemplateFile(2) is the line note "40,2"1.5E-3,-2,v/pa followed by "41,2"1.5E-3,-2,v/pa, so
    // the note stands before the first line's quote only.
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += (i == 0 ? "note " : "") + std::string("\"") + std::to_string(40 + i) +
                ",2\"1.5E-3,-2,v/pa\n";
    }
    return text;
}
// Must stay in step with TemplateFile: the same numbers from 40 up, without the note and the line
// end, and with the unit in upper case.
std::vector<std::string> SentLines(int lines) {
    std::vector<std::string> sent;
    for (int i = 0; i < lines; ++i) {
        sent.push_back("\"" + std::to_string(40 + i) + ",2\"1.5E-3,-2,V/PA");
    }
    return sent;
}

// Call it after a rig exists, because the rig's constructor sets TQ_DATA_DIR. A second call
// replaces the file's former content.
void WriteTemplateFile(const std::string& text) {
    const std::filesystem::path folder = std::filesystem::path(std::getenv("TQ_DATA_DIR")) / "ZUDA";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "RS232.LOG", std::ios::binary) << text;
}

// One download: how many lines the file has and which amplifier it is for, where target 0 means
// both amplifiers of the chain.
struct DownloadRow {
    friend void PrintTo(const DownloadRow& row, std::ostream* os) { *os << row.name; }
    const char* name;
    int lines;
    LONG target;
    bool failed; // 911 reported
};

class Rv40TemplateDownload : public testing::TestWithParam<DownloadRow> {};

TEST_P(Rv40TemplateDownload, SendsTheLinesThenPowerCyclesAndRediscovers) {
    const DownloadRow& row = GetParam();
    Rv40Rig rig;
    WriteTemplateFile(TemplateFile(row.lines));
    rig.StartAwakeChain(2);
    rig.OpenAndProbe();
    // Taken after the first probe, so that the lines of the first discovery are not searched
    // below.
    const std::size_t mark = rig.LogSize();
    ASSERT_EQ(rig.Engine().DownloadTedsTemplates(row.target), S_OK);
    // The first of the two probes is the one OpenAndProbe waited for; the second ends the
    // rediscovery after the download.
    ASSERT_TRUE(rig.Sink().WaitFor("probe", 2, 60s));
    for (std::size_t amp = 1; amp <= 2; ++amp) {
        SCOPED_TRACE(amp);
        const bool target = row.target == 0 || row.target == static_cast<LONG>(amp);
        // An amplifier that was not addressed must hold nothing: with target 2, the first one's
        // list is empty.
        EXPECT_EQ(rig.Chain().Templates(amp),
                  target ? SentLines(row.lines) : std::vector<std::string>{});
    }
    EXPECT_EQ(!rig.Sink().Starting("error 0 911").empty(), row.failed);
    EXPECT_TRUE(rig.Sink().Starting("error 1 6").empty()) << "the amplifiers took every line";
    // Each target: "TRA:C", then each line, each followed by its error query; then the
    // power-off from the last amplifier and the rediscovery.
    const std::vector<std::string> received = rig.Received(mark);
    const std::string first = row.target == 2 ? "ZELKA02 TRA:C" : "ZELKA01 TRA:C";
    const auto clear = std::find(received.begin(), received.end(), first);
    ASSERT_NE(clear, received.end());
    EXPECT_EQ(*(clear + 1), "ERR?");
    // The later searches start at this line, so they also prove the order: amplifier 2 is switched
    // off before amplifier 1, and the reset follows.
    const auto off = std::find(clear, received.end(), "ZELKA02 POW_O");
    ASSERT_NE(off, received.end());
    EXPECT_NE(std::find(off, received.end(), "ZELKA01 POW_O"), received.end());
    EXPECT_NE(std::find(off, received.end(), "ZELKA00 IDRESET"), received.end());
    // Counts template lines between the clearing and the power-off: ten lines to both amplifiers
    // give 20, ten to the second give 10, and eleven to both give 22.
    EXPECT_EQ(std::count_if(clear, off,
                            [](const std::string& line) {
                                return line.find("TRA:TE ") != std::string::npos;
                            }),
              row.lines * (row.target == 0 ? 2 : 1));
    LONG count = 0;
    EXPECT_EQ(rig.Engine().GetAmplifierCount(&count), S_OK);
    EXPECT_EQ(count, 2);
}

INSTANTIATE_TEST_SUITE_P(Rv40, Rv40TemplateDownload,
                         testing::Values(DownloadRow{"TenLinesToEveryAmplifier", 10, 0, false},
                                         DownloadRow{"TenLinesToTheSecond", 10, 2, false},
                                         DownloadRow{"ElevenLinesAreSentAndFail", 11, 0, true}),
                         [](const testing::TestParamInfo<DownloadRow>& info) {
                             return std::string(info.param.name);
                         });

// Matches the clearing "TRA:C" as well as the template lines "TRA:TE ", so a download that only
// clears counts as 1.
std::size_t TemplateCommands(const std::vector<std::string>& lines) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const auto& line) {
        return line.find("TRA:") != std::string::npos;
    }));
}

// The rig's data folder is new and this test writes no file into it. The engine reports 911 and
// probes again without a power cycle, hence no "POW_O" line.
TEST(Rv40TemplateDownload, WithoutAFileNothingIsSentAndTheChainIsDiscoveredAgain) {
    Rv40Rig rig;
    rig.StartAwakeChain(1);
    rig.OpenAndProbe();
    const std::size_t mark = rig.LogSize();
    ASSERT_EQ(rig.Engine().DownloadTedsTemplates(0), S_OK);
    ASSERT_TRUE(rig.Sink().WaitFor("error 0 911"));
    ASSERT_TRUE(rig.Sink().WaitFor("probe", 2, 60s));
    const std::vector<std::string> received = rig.Received(mark);
    EXPECT_EQ(TemplateCommands(received), 0u);
    EXPECT_EQ(std::count(received.begin(), received.end(), "ZELKA01 POW_O"), 0);
}

TEST(Rv40TemplateDownload, AFileWithoutValidLinesLeavesTheAmplifiersWithoutTemplates) {
    Rv40Rig rig;
    WriteTemplateFile(TemplateFile(10));
    rig.StartAwakeChain(1);
    rig.OpenAndProbe();
    ASSERT_EQ(rig.Engine().DownloadTedsTemplates(1), S_OK);
    ASSERT_TRUE(rig.Sink().WaitFor("probe", 2, 60s));
    // The amplifier must hold ten templates first; otherwise the empty list at the end would not
    // prove that the second download cleared them.
    ASSERT_EQ(rig.Chain().Templates(1).size(), 10u);
    WriteTemplateFile("no template here\n");
    const std::size_t mark = rig.LogSize();
    ASSERT_EQ(rig.Engine().DownloadTedsTemplates(1), S_OK);
    ASSERT_TRUE(rig.Sink().WaitFor("probe", 3, 60s));
    // Counted over the whole test: the valid first download added none, so the one report belongs
    // to the second.
    EXPECT_EQ(rig.Sink().Starting("error 0 911").size(), 1u);
    EXPECT_EQ(TemplateCommands(rig.Received(mark)), 1u) << "only the clearing";
    EXPECT_TRUE(rig.Chain().Templates(1).empty());
}

} // namespace
} // namespace tq::rv40::test
