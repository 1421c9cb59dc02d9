// The example client rv40_setup run as a user runs it, against the simulated demonstration
// chain behind a pseudo-terminal, with the servers registered in a registry store of the
// test's own: the whole of its work, and a failing step that prints its error and ends with 1.

#include "simulator/chain_config.h"
#include "simulator/pty_simulator.h"
#include "simulator/rv40_chain.h"
#include "test_support/run_program.h"
#include "test_support/rv40_test_settings.h"
#include "test_support/server_registration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the client to its end and keeps what it printed, since the tests judge it by exit status
// and text alone.
tq::test_support::ProgramOutcome RunClient(const std::vector<std::string>& arguments) {
    return tq::test_support::RunProgram(TQ_RV40_SETUP, arguments, /*withOutput=*/true);
}

class Rv40ExampleClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test programs that run side by side out of each other's
        // folders.
        home = fs::temp_directory_path() / ("tq-rv40-example-" + std::to_string(::getpid()));
        fs::create_directories(home / "config");
        fs::create_directories(home / "state");
        fs::create_directories(home / "data");
        // The temporary stream closes at the end of the statement, so the settings are complete on
        // disk before a program reads them.
        std::ofstream(home / "config" / "TQRv40Comm.cfg") << tq::test_support::kRv40TestSettings;
        ::setenv("TQ_CONFIG_DIR", (home / "config").c_str(), 1);
        ::setenv("TQ_STATE_DIR", (home / "state").c_str(), 1);
        ::setenv("TQ_DATA_DIR", (home / "data").c_str(), 1);
        // A failed registration ends SetUp and skips the test body, but TearDown still runs, with
        // pty null, which its reset allows.
        ASSERT_EQ(tq::com::testing::RunRegsvr(TQ_SERVER_PATH_TQMESSAGELOG), 0);
        ASSERT_EQ(tq::com::testing::RunRegsvr(TQ_SERVER_PATH_TQRV40DATA), 0);
        auto chain = std::make_shared<tq::sim::Rv40Chain>(
            tq::sim::ParseRv40ChainConfig(tq::sim::Rv40DemoChain()));
        tq::sim::PtyOptions options;
        options.registerPort = true;
        pty = std::make_unique<tq::sim::PtySimulator>(chain, options);
    }
    void TearDown() override {
        // The simulator ends before the folders it runs beside are removed.
        pty.reset();
        fs::remove_all(home);
    }

    // Built before SetUp registers the servers and destroyed after TearDown, so it covers the
    // whole test.
    tq::com::testing::RegistrySandbox store;
    fs::path home;
    std::unique_ptr<tq::sim::PtySimulator> pty;
};

TEST_F(Rv40ExampleClientTest, ProbesIdentifiesPrintsSendsAndSaves) {
    // The space in the name checks that the path travels as one argument.
    const fs::path file = home / "demo setup.dat";
    // "2.7.G" names amplifier 2, channel 7, parameter G. "1.MUX" has no channel, as MUX belongs to
    // the whole amplifier.
    const auto outcome = RunClient({std::to_string(pty->PortNumber()), "--set", "2.7.G=G_10",
                                    "--set", "1.MUX=3", "--save", file.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const std::string& out = outcome.output;
    // Each text must occur, in whatever order. The gain G_10 is a factor of 10, printed as 20 dB.
    for (const char* expected : {
             ": 3 amplifier(s)",
             "identifying the transducers",
             "amplifier 1 channel 4: signal overload",
             "amplifier 2: serial 1000002, TQRv40B, online",
             "transducer type 4711, serial 100231, sensitivity 10.5 V/Pa",
             "aux filter X (AUX2)",
             "2.7.G = 20 dB: acknowledged by the amplifier",
             "1.MUX = 3: acknowledged by the amplifier",
             "saved 3 amplifier setup(s)",
         }) {
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string saved = text.str();
    EXPECT_TRUE(saved.starts_with(R"(<SetupFile xmlns:dt="urn:schemas-microsoft-com:datatypes">)"));
    EXPECT_NE(saved.find(R"(<amplifier type="TQRv40" serial="1000001"><MUX>3</MUX>)"),
              std::string::npos);
    const std::size_t second = saved.find(R"(serial="1000002")");
    // The search starts at the second amplifier's serial, because other amplifiers have a channel
    // 7 too.
    const std::size_t seventh = saved.find(R"(<channel number="7">)", second);
    ASSERT_NE(seventh, std::string::npos);
    // Equal positions mean the first <G> after the channel's tag holds G_10, and not one of a
    // later channel.
    EXPECT_EQ(saved.find("<G>G_10</G>", seventh), saved.find("<G>", seventh));
}

TEST_F(Rv40ExampleClientTest, TakesADevicePathAndSaysWhatFails) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* text;
    } kCases[] = {
        {"no such parameter", {pty->DevicePath(), "--set", "1.3.NOPE=1"}, "rv40_setup: "},
        {"a value outside the range", {pty->DevicePath(), "--set", "2.1.G=G_100"}, "rv40_setup: "},
        {"a save into no folder",
         {pty->DevicePath(), "--save", (home / "no" / "such" / "a.dat").string()},
         "Cannot save"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto outcome = RunClient(c.arguments);
        EXPECT_EQ(outcome.status, 1) << outcome.output;
        // The chain was found first, so the failure belongs to the step under test.
        EXPECT_NE(outcome.output.find(": 3 amplifier(s)"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find(c.text), std::string::npos) << outcome.output;
        // A sanitizer's report could also end the program with an error, and must not pass for the
        // expected failure.
        EXPECT_EQ(outcome.output.find("Sanitizer"), std::string::npos) << outcome.output;
    }
    EXPECT_EQ(RunClient({"1.2"}).status, 1);
    // A setting without an amplifier number ends with 2, apart from the 1 of a failed step.
    EXPECT_EQ(RunClient({"1", "--set", "G=G_1"}).status, 2);
}

} // namespace
