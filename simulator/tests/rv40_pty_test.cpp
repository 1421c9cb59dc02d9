// The second family's chain over a real pseudo-terminal, driven by a scripted host on the
// slave side, its answers checked against the answer grammar.

#include "answer_grammar.h"
#include "simulator/pty_simulator.h"
#include "simulator/rv40_chain.h"
#include "simulator/test_host.h"

#include <gtest/gtest.h>

namespace tq::sim {
namespace {

using namespace std::chrono_literals;
using testing::Headers;
using testing::ParseAnswer;

// Puts the chain behind a pseudo-terminal and talks to it through a TestHost on the device path,
// so echoes and answers travel as real bytes in real time. Start builds the chain, then the
// simulator around it, then the host, which needs the simulator's path. The tests keep their own
// share of the chain, to read stored values or silence an amplifier beside the traffic on the
// line. Apart from the waking test, they begin awake and run discovery before using addresses.
class Rv40SimPty : public ::testing::Test {
protected:
    void Start(Rv40ChainOptions options, PtyOptions pty = {}) {
        chain = std::make_shared<Rv40Chain>(std::move(options));
        sim = std::make_unique<PtySimulator>(chain, pty);
        host = std::make_unique<TestHost>(sim->DevicePath());
    }
    void StartAwake(std::size_t count) {
        auto options = Rv40ChainOptions::Uniform(count);
        options.awake = true;
        Start(options);
    }
    std::string Ask(const std::string& line) { return host->Send(line + "\n", true).answer; }
    // The second engine's discovery: "@" without echo check, reset, header, then the
    // address queries with their confirms, and "@" again.
    std::vector<std::string> Discover() {
        host->Write("@\n");
        // Takes the echo of "@" off the line; left there, it would be read in front of the next
        // line's echo.
        host->ReadFor(50ms);
        host->Send("ZELKA00 IDRESET\n", false);
        host->Send("HEA S\n", false);
        std::vector<std::string> ids;
        for (int nn = 1; nn <= 99; ++nn) {
            const std::string id = host->Send(std::string("ZELKA00 IDNUMTE") +
                                                  (nn < 10 ? "0" : "") + std::to_string(nn) + "\n",
                                              true, 1000ms, 200ms)
                                       .answer;
            // The id is sent back just as it came, with its own line end, so none is added here.
            // Anything but OK ends the search, as does a number nobody answers.
            if (id.empty() || host->Send(id, true).answer != "OK\n") {
                break;
            }
            ids.push_back(id.substr(0, 7));
        }
        host->Write("@\n");
        host->ReadFor(50ms);
        return ids;
    }

    // Declared in building order, so the host goes first at the end, then the simulator, then this
    // share of the chain.
    std::shared_ptr<Rv40Chain> chain;
    std::unique_ptr<PtySimulator> sim;
    std::unique_ptr<TestHost> host;
};

TEST_F(Rv40SimPty, WakesOnTenAtSignsOverTheLine) {
    Start(Rv40ChainOptions::Uniform(1));
    EXPECT_EQ(host->Send("ZELKA00 IDRESET\n", false, 50ms).echo, "");
    host->Write("@@@@@@@@@@");
    // The burst has no echo to wait for. The log shows when the chain's side has received it, and
    // only then does the next line test the waking.
    ASSERT_TRUE(sim->Log().WaitForLine(Direction::Received, "@@@@@@@@@@", 5s));
    EXPECT_TRUE(host->Send("ZELKA00 IDRESET\n", false).echoed);
}

TEST_F(Rv40SimPty, DiscoversZeroOneAndThreeAmplifiers) {
    // With no amplifiers the first address query stays unanswered and discovery returns an empty
    // list.
    for (const std::size_t count : {0u, 1u, 3u}) {
        SCOPED_TRACE(count);
        StartAwake(count);
        const std::vector<std::string> found = Discover();
        ASSERT_EQ(found.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(found[i], std::to_string(1000001 + i));
            EXPECT_EQ(Ask("ZELKA0" + std::to_string(i + 1) + " ID?"), ":ID TQRv40A\n");
        }
    }
}

TEST_F(Rv40SimPty, EchoesOnceAndAnswersAfterTheLineEnd) {
    StartAwake(1);
    Discover();
    const Exchange ex = host->Send("ZELKA01 S_B?\n", true);
    EXPECT_TRUE(ex.echoed) << ex.echo;
    EXPECT_EQ(ex.answer, ":S_B 0\n");
    // A second echo or a late extra answer would turn up here.
    EXPECT_EQ(host->ReadFor(100ms), "");
}

TEST_F(Rv40SimPty, AnswersReadWithTheSixteenChannelGrammar) {
    StartAwake(1);
    Discover();
    // Short and long header words must both be readable by the same grammar.
    for (const char* header : {"HEA S", "HEA L"}) {
        SCOPED_TRACE(header);
        host->Send(std::string("ZELKA01 ") + header + "\n", false);
        std::string why;
        const auto items = ParseAnswer(Ask("R_W?"), &why, Headers::SixteenChannels);
        ASSERT_FALSE(items.empty()) << why;
        std::size_t records = 0;
        int lastChannel = 0;
        for (const auto& item : items) {
            records += item.values.size();
            // Channels may repeat but not go back, and the last must be 16, so the read-back runs
            // through the amplifier in channel order.
            EXPECT_GE(item.channel, lastChannel) << item.keyword;
            lastChannel = item.channel;
        }
        EXPECT_EQ(lastChannel, 16);
        EXPECT_LE(records, 400u); // what one answer block of the engine holds
        const auto all = ParseAnswer(Ask("A_I_C:G?"), &why, Headers::SixteenChannels);
        ASSERT_EQ(all.size(), 16u) << why;
        EXPECT_EQ(all.back().channel, 16);
        EXPECT_FALSE(ParseAnswer(Ask("I_C_12:T_S?"), &why, Headers::SixteenChannels).empty())
            << why;
    }
}

TEST_F(Rv40SimPty, BroadcastOverTheLineReachesEveryAmplifier) {
    auto options = Rv40ChainOptions::Uniform(3);
    options.awake = true;
    for (Rv40AmplifierSpec& amp : options.amplifiers) {
        // Channel 16 needs a module that offers A_S_2, or the broadcast filter setting would not
        // be taken.
        amp.channels[15].aux = "AUX8";
    }
    Start(options);
    Discover();
    const Exchange ex = host->Send("ZELKAAL I_C_16:A_F A_S_2\n", false);
    EXPECT_TRUE(ex.echoed);
    // The host still sees its echo, but no amplifier answers a broadcast.
    EXPECT_EQ(host->ReadFor(100ms), "");
    for (std::size_t amp = 1; amp <= 3; ++amp) {
        EXPECT_EQ(chain->Value(amp, 16, "A_F"), "A_S_2");
    }
}

TEST_F(Rv40SimPty, TransportFaultsApplyToTheSecondFamily) {
    StartAwake(1);
    Discover();
    sim->AddAnswerFault({"S_B?", 0ms, std::string(":S_B x"), false});
    // The replaced answer still ends with a line end, so the host reads a complete line with a
    // wrong value.
    EXPECT_EQ(Ask("ZELKA01 S_B?"), ":S_B x\n");
    sim->AddEchoFault({3, std::nullopt, "A_O", false});
    EXPECT_FALSE(host->Send("A_O?\n", true).echoed);
    chain->SetSilent(1, true);
    EXPECT_EQ(host->Send("ZELKA01 S_B?\n", true, 1000ms, 200ms).answer, "");
}

} // namespace
} // namespace tq::sim
