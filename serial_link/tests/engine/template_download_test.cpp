/*
 * Runs template downloads and checks the lines on the wire, the error numbers raised and the
 * rediscovery that follows. The table tests prepare the template path, bring up the chain, request
 * the download and wait for the closing probe event before they look at the results. One table
 * varies the file and the target, the other puts something other than a regular file at the path.
 * The last tests pin down the exact order of lines and what an idle port accepts.
 */
#include "engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <sys/stat.h>
#include <thread>

namespace tq::zelka::test {
namespace {

using Lines = std::vector<std::string>;

// Produces a title and the given number of entries, numbered from 10. The entries end in lower
// case, 2v/n, while TemplateLine() gives the upper case 2V/N expected on the wire.
std::string TemplateText(int lines) {
    std::string text = "Templates of the installation\n";
    for (int i = 0; i < lines; ++i) {
        text += "\"" + std::to_string(10 + i) + ",1\"1.5,2v/n\n";
    }
    return text;
}

std::string TemplateLine(int i) {
    return "\"" + std::to_string(10 + i) + ",1\"1.5,2V/N";
}

struct DownloadRow {
    const char* name;
    friend void PrintTo(const DownloadRow& row, std::ostream* os) { *os << row.name; }
    std::optional<std::string> file; // nullopt: no file
    // 0 addresses every amplifier, another value the one with that number.
    LONG target;
    bool secondOffline;
    std::vector<LONG> errors; // engine error numbers, in order
    bool linesSent;
    bool powerCycle;
};

class TemplateDownload : public testing::TestWithParam<DownloadRow>, public EngineFixture {};

TEST_P(TemplateDownload, SendsTheLinesAndPowerCyclesTheChain) {
    const DownloadRow& row = GetParam();
    if (row.file) {
        WriteDataFile("ZUDA/RS232.LOG", *row.file);
    }
    StartChain(sim::ZelkaChainOptions::Uniform(2));
    OpenAndProbe();
    if (row.secondOffline) {
        Chain().SetSilent(2, true);
        // The silent amplifier must have raised its error before the sink is cleared, or that
        // error would be counted against the download.
        ASSERT_TRUE(Sink().WaitFor(Event::Error));
        // Clearing also drops the probe event from OpenAndProbe(), so this row waits for one probe
        // event below and the others for two.
        Sink().Clear();
    }
    const std::size_t from = LogSize();
    ASSERT_EQ(Engine().DownloadTedsTemplates(row.target), S_OK);
    // The download ends in a rediscovery.
    ASSERT_TRUE(Sink().WaitFor(Event::Probe, row.secondOffline ? 1 : 2, 60s));
    std::vector<LONG> errors;
    for (const Event& event : Sink().Events(Event::Error)) {
        // Errors with numbers outside the engine's range, such as those an amplifier reports
        // itself, are not compared.
        if (event.code >= 901 && event.code <= 912) {
            errors.push_back(event.code);
        }
    }
    EXPECT_EQ(errors, row.errors);
    Lines wire = Received(from);
    auto reset = std::find(wire.begin(), wire.end(), "ZELKA00 IDRESET");
    // The log is cut at the reset that begins the rediscovery, so only the download's own lines
    // are searched.
    Lines download(wire.begin(), reset);
    const bool sent =
        std::find(download.begin(), download.end(), "ZELKA01 TRA:C") != download.end();
    EXPECT_EQ(sent, row.linesSent);
    const bool cycled =
        std::find(download.begin(), download.end(), "ZELKA01 POW_O") != download.end();
    EXPECT_EQ(cycled, row.powerCycle);
}

// Only exactly ten entries go through without 911. Nine or eleven still send lines and power cycle
// the chain, while an oversized or missing file stops the download before either happens.
INSTANTIATE_TEST_SUITE_P(
    Table, TemplateDownload,
    testing::Values(
        DownloadRow{"TenLines", TemplateText(10), 0, false, {}, true, true},
        DownloadRow{"ElevenLines", TemplateText(11), 0, false, {911}, true, true},
        DownloadRow{"NineLines", TemplateText(9), 1, false, {911}, true, true},
        DownloadRow{
            "TooLarge", TemplateText(10) + std::string(1000, ' '), 0, false, {911}, false, false},
        DownloadRow{"Missing", std::nullopt, 0, false, {909, 911}, false, false},
        // Nothing reached an amplifier: no success.
        DownloadRow{"OfflineTarget", TemplateText(10), 2, true, {911}, false, true}),
    [](const auto& info) { return info.param.name; });

// Something other than a file at the template path: a file error, never a wait of the worker.
struct OddPathRow {
    const char* name;
    friend void PrintTo(const OddPathRow& row, std::ostream* os) { *os << row.name; }
    std::function<void(const std::string& path)> make;
};

class OddTemplatePath : public testing::TestWithParam<OddPathRow>, public EngineFixture {};

TEST_P(OddTemplatePath, IsAFileErrorAndTheDownloadEnds) {
    // Writing a placeholder creates the ZUDA folder, which mkfifo and mkdir need as the parent of
    // their path.
    WriteDataFile("ZUDA/placeholder", "");
    GetParam().make(Home() + "/TQ_DATA_DIR/ZUDA/RS232.LOG");
    StartChain(sim::ZelkaChainOptions::Uniform(1));
    OpenAndProbe();
    ASSERT_EQ(Engine().DownloadTedsTemplates(0), S_OK);
    // Opening a FIFO for reading normally blocks until a writer appears. A worker caught in that
    // would never finish the probe, and this wait would fail after 60 s.
    ASSERT_TRUE(Sink().WaitFor(Event::Probe, 2, 60s));
    auto errors = Sink().Events(Event::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, 909);
    EXPECT_NE(errors[0].text.find("RS232.LOG\nnot a regular file"), std::string::npos)
        << errors[0].text;
    EXPECT_EQ(errors[1].code, 911);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OddTemplatePath,
    testing::Values(
        OddPathRow{"Fifo", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }},
        OddPathRow{"Folder", [](const std::string& path) { ::mkdir(path.c_str(), 0700); }}),
    [](const auto& info) { return info.param.name; });

class Templates : public testing::Test, public EngineFixture {};

TEST_F(Templates, TenLinesReachEveryAmplifierInOrder) {
    WriteDataFile("ZUDA/RS232.LOG", TemplateText(10));
    StartChain(sim::ZelkaChainOptions::Uniform(2));
    OpenAndProbe();
    const std::size_t from = LogSize();
    ASSERT_EQ(Engine().DownloadTedsTemplates(0), S_OK);
    ASSERT_TRUE(Sink().WaitFor(Event::Probe, 2, 60s));
    Lines expected = {"ZELKA01 TRA:C", "ERR?", "ZELKA02 TRA:C", "ERR?"};
    // Each entry goes to both amplifiers before the next entry starts, and every line is followed
    // by an ERR? query.
    for (int i = 0; i < 10; ++i) {
        for (const char* amp : {"ZELKA01 ", "ZELKA02 "}) {
            expected.push_back(amp + std::string("TRA:TE ") + TemplateLine(i));
            expected.push_back("ERR?");
        }
    }
    for (const char* line :
         {"ZELKA02 POW_O", "ZELKA01 POW_O", "@@@@@@@@@@@@", "@@@@@@@@@@@@", "ZELKA00 IDRESET"}) {
        expected.push_back(line);
    }
    Lines wire = Received(from);
    auto start = std::find(wire.begin(), wire.end(), "ZELKA01 TRA:C");
    ASSERT_NE(start, wire.end());
    // Guards the iterator arithmetic below. The run is 49 lines long: 4 for the clearing, 10 x 2 x
    // 2 = 40 for the entries and 5 for the power cycle and reset.
    ASSERT_GE(wire.end() - start, static_cast<long>(expected.size()));
    EXPECT_EQ(Lines(start, start + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(Sink().Count(Event::Error), 0u);
    EXPECT_EQ(Chain().Templates(1).size(), 10u);
    LONG count = 0;
    ASSERT_EQ(Engine().GetAmplifierCount(&count), S_OK);
    EXPECT_EQ(count, 2);
}

TEST_F(Templates, AnIdlePortAcceptsADownloadForEveryAmplifierOnly) {
    StartChain(sim::ZelkaChainOptions::Uniform(1));
    OpenEngine();
    // No probe has run, so no single amplifier can be addressed yet, while 0 is accepted without
    // one.
    EXPECT_EQ(Engine().DownloadTedsTemplates(1), E_INVALIDARG);
    EXPECT_EQ(Engine().DownloadTedsTemplates(0), S_OK);
    EXPECT_EQ(Engine().DownloadTedsTemplates(0), E_FAIL) << "one at a time";
}

} // namespace
} // namespace tq::zelka::test
