// The chain over a real pseudo-terminal, driven by a scripted host on the slave side.

#include "answer_grammar.h"
#include "simulator/pty_simulator.h"
#include "simulator/test_host.h"
#include "simulator/zelka_chain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <sys/ioctl.h>
#include <unistd.h>

#if TQ_SIM_HAVE_REGISTRY
#include "registry/serial_ports.h"
#endif

namespace tq::sim {
namespace {

using namespace std::chrono_literals;
using testing::ParseAnswer;
using testing::ReadsAsConfiguration;

// Every test keeps the serial-port list in a folder of its own.
class SimPty : public ::testing::Test {
protected:
    // mkdtemp writes the final name over the X characters, so the template has to be a modifiable
    // array and not a string literal. The variable is set before a test creates its simulator, and
    // the next test's SetUp overwrites it.
    void SetUp() override {
        char dir[] = "/tmp/tq_sim_test_XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        registryDir_ = dir;
        ::setenv("TQ_REGISTRY_DIR", dir, 1);
    }
    // The order matters: the host lets go of the device first, then the simulator stops, and the
    // folder goes last, when nothing is left that could still use it.
    void TearDown() override {
        host.reset();
        sim.reset();
        std::filesystem::remove_all(registryDir_);
    }
    // The chain is shared with the simulator, so a test can alter or question it while it is being
    // served. Tests may call this again within one body; each call replaces all three objects and
    // the host opens the new device.
    void Start(ZelkaChainOptions options, PtyOptions pty = {}) {
        chain = std::make_shared<ZelkaChain>(std::move(options));
        sim = std::make_unique<PtySimulator>(chain, pty);
        host = std::make_unique<TestHost>(sim->DevicePath());
    }
    // Sets awake so that lines are handled at once, without the wake-up burst. Discovery is still
    // up to the test, as amplifiers have no address before it.
    void StartAwake(std::size_t count, std::vector<std::string> types = {"CC1"}) {
        auto options = ZelkaChainOptions::Uniform(count, types);
        options.awake = true;
        Start(options);
    }
    // Adds the line end and drops the echo. Tests that care about the echo call Send directly.
    std::string Ask(const std::string& line) { return host->Send(line + "\n", true).answer; }

    std::shared_ptr<ZelkaChain> chain;
    std::unique_ptr<PtySimulator> sim;
    std::unique_ptr<TestHost> host;

private:
    std::string registryDir_;
};

TEST_F(SimPty, EchoesEachCharacterExactlyOnceAndAnswersAfterTheLineEnd) {
    StartAwake(1);
    // Gives the amplifier address 01, which the next line uses.
    host->Discover();
    Exchange ex = host->Send("ZELKA01 S_B?\n", true);
    EXPECT_TRUE(ex.echoed) << ex.echo;
    EXPECT_EQ(ex.answer, ":S_B 0\n");
    EXPECT_EQ(host->ReadFor(100ms), ""); // nothing more: each echo came once
}

// A sleeping chain does not even repeat characters, so the first line must come back with no echo
// at all.
TEST_F(SimPty, WakesOnTheBurstOverTheLine) {
    Start(ZelkaChainOptions::Uniform(1));
    EXPECT_EQ(host->Send("ZELKA00 IDRESET\n", false, 50ms).echo, "");
    host->Write("@@@@@@@@@@@@");
    // Waits until the simulator has taken in the burst, so the next line cannot overtake the
    // waking. The burst has no line end, yet it appears in the log as an entry.
    ASSERT_TRUE(sim->Log().WaitForLine(Direction::Received, "@@@@@@@@@@@@", 5s));
    EXPECT_TRUE(host->Send("ZELKA00 IDRESET\n", false).echoed);
}

// The ids are out of numerical order on purpose: the result must follow the position in the chain,
// not the size of the id. With a count of 0 the expected list is empty and discovery must simply
// end.
TEST_F(SimPty, DiscoversZeroOneAndThreeAmplifiersInAnswerOrder) {
    for (std::size_t count : {0u, 1u, 3u}) {
        SCOPED_TRACE(count);
        auto options = ZelkaChainOptions::Uniform(count);
        options.awake = true;
        const char* ids[] = {"3456789", "1234567", "2345678"};
        for (std::size_t i = 0; i < count; ++i)
            options.amplifiers[i].id = ids[i];
        Start(options);
        std::vector<std::string> found = host->Discover(200ms);
        // Amplifier i takes address i + 1, which the IDEN? questions below confirm one by one.
        EXPECT_EQ(found, std::vector<std::string>(ids, ids + count));
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(Ask("ZELKA0" + std::to_string(i + 1) + " IDEN?"), ":IDEN \"Type Kp52\"\n");
    }
}

TEST_F(SimPty, ConfigurationAndReadBackReadWithTheAnswerGrammar) {
    // The four chains have one to four channels and together use all eight input types.
    std::vector<std::vector<std::string>> chains{
        {"C1"}, {"P1", "CC1"}, {"I1", "C1_L", "P1_L"}, {"CC1_L", "I1_L", "CC1", "C1"}};
    for (const auto& types : chains) {
        SCOPED_TRACE(types.size());
        auto options = ZelkaChainOptions::Uniform(1, types);
        options.awake = true;
        // AUX14 is the highest module name the checker accepts.
        options.amplifiers[0].channels[0].aux = "AUX14";
        options.amplifiers[0].channels[0].calibrationDate = "20240131";
        Start(options);
        host->Discover();
        std::string conf = Ask("ZELKA01 CONF?");
        int channels = 0;
        EXPECT_TRUE(ReadsAsConfiguration(conf, &channels)) << conf;
        EXPECT_EQ(channels, static_cast<int>(types.size()));

        std::string why;
        // The question carries no address: the amplifier addressed by the CONF? line before it is
        // still the one that answers.
        auto items = ParseAnswer(Ask("R_W?"), &why);
        // An ASSERT, because the first item is read next.
        ASSERT_FALSE(items.empty()) << why;
        EXPECT_EQ(items[0].keyword, "R_W");
        std::size_t records = 0;
        int lastChannel = 0;
        for (const auto& item : items) {
            records += item.values.size();
            // Channel numbers may repeat but must not fall, so amplifier items with channel 0 come
            // first and the channels follow in order.
            EXPECT_GE(item.channel, lastChannel) << item.keyword;
            lastChannel = item.channel;
        }
        // The last item must belong to the last channel, which shows that the answer was not cut
        // off.
        EXPECT_EQ(lastChannel, static_cast<int>(types.size()));
        EXPECT_LE(records, 100u); // what one answer block of the engine holds
        // Switches to long headers and back. Both readers accept either spelling, such as CONF and
        // CONFIGURATION, so the same checks apply to each setting.
        for (std::string line : {"HEA L", "HEA S"}) {
            host->Send(line + "\n", false);
            EXPECT_FALSE(ParseAnswer(Ask("R_W?"), &why).empty()) << line << ": " << why;
            EXPECT_TRUE(ReadsAsConfiguration(Ask("CONF?"))) << line;
        }
    }
}

TEST_F(SimPty, ACommandChangesTheNextReadBack) {
    StartAwake(1, {"CC1", "P1"});
    host->Discover();
    // Asks the amplifier anew on each call, so it sees the effect of the commands sent in between.
    // An item that is not found gives an empty list, which fails the comparison. The parsed items
    // own their strings and so do not depend on the answer text they came from.
    auto value = [&](int channel, const std::string& keyword) {
        for (const auto& item : ParseAnswer(Ask("ZELKA01 R_W?")))
            if (item.channel == channel && item.keyword == keyword)
                return item.values;
        return std::vector<std::string>{};
    };
    // The output follows the transducer: a microphone of the preamplifier input by default.
    EXPECT_EQ(value(2, "O_S"), (std::vector<std::string>{"O_S_1M", "V/P"}));
    EXPECT_TRUE(host->Send("I_C_2:O_S O_S_3_16K\n", false).echoed);
    // The unit follows the number directly in the command but comes back as a second value. It
    // also changes the output unit of the same channel, from V/P to V/N.
    host->Send("I_C_2:T_S 10.5C/N\n", false);
    // Without a channel header a line speaks to the amplifier, even right after lines for channel
    // 2. It is read back under channel 0.
    host->Send("D_B_L OF\n", false);
    EXPECT_EQ(value(2, "O_S"), (std::vector<std::string>{"O_S_3_16K", "V/N"}));
    EXPECT_EQ(value(2, "T_S"), (std::vector<std::string>{"10.5", "C/N"}));
    EXPECT_EQ(value(0, "D_B_L"), std::vector<std::string>{"OF"});
    // Channel 1 must be untouched by the commands for channel 2.
    EXPECT_EQ(value(1, "O_S"), (std::vector<std::string>{"O_S_1M", "V/G"}));
}

// A chain as a real one is: each input with the transducer such an input takes.
TEST_F(SimPty, TheDefaultTransducersFitTheirInputs) {
    StartAwake(1, {"C1", "CC1", "P1", "I1_L"});
    host->Discover();
    // Keyed by channel number, so the comparison below shows the number and unit of each input,
    // and a missing channel fails it as well.
    std::map<int, std::vector<std::string>> sensitivities;
    for (const auto& item : ParseAnswer(Ask("ZELKA01 R_W?")))
        if (item.keyword == "T_S")
            sensitivities[item.channel] = item.values;
    EXPECT_EQ(sensitivities, (std::map<int, std::vector<std::string>>{{1, {"1E-12", "C/M/S2"}},
                                                                      {2, {"0.01", "V/G"}},
                                                                      {3, {"0.05", "V/P"}},
                                                                      {4, {"0.05", "V/P"}}}));
}

// One row is one scenario. The function gets the running objects as arguments because the
// fixture's members are protected and a lambda in the table could not reach them.
struct FaultRow {
    const char* name;
    // Lets the test library print the row's name where it would otherwise show the raw bytes of
    // the object.
    friend void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }
    std::function<void(SimPty&, PtySimulator&, ZelkaChain&, TestHost&)> run;
};

class SimFault : public SimPty, public ::testing::WithParamInterface<FaultRow> {};

// Each row starts with a fresh chain of two amplifiers that already have addresses 01 and 02. The
// size is an ASSERT because the rows rely on both.
TEST_P(SimFault, DoesWhatItSays) {
    StartAwake(2);
    ASSERT_EQ(host->Discover().size(), 2u);
    GetParam().run(*this, *sim, *chain, *host);
}

const FaultRow kFaults[] = {
    {"LostEchoOfTheNextLine",
     [](SimPty&, PtySimulator& sim, ZelkaChain&, TestHost& host) {
         // Positions count from 1: character 3 of ZELKA01 is the L, and with no replacement it is
         // lost, which leaves ZEKA01. The last field is false, so the fault is used up by one
         // line.
         sim.AddEchoFault({3, std::nullopt, "", false});
         EXPECT_EQ(host.Send("ZELKA01 S_B?\n", true, 100ms).echo, "ZEKA01 S_B?\n");
         EXPECT_TRUE(host.Send("ZELKA01 S_B?\n", true).echoed); // once only
     }},
    {"ChangedEchoOfEveryMatchingLine",
     [](SimPty&, PtySimulator& sim, ZelkaChain&, TestHost& host) {
         // Character 12 of "ZELKA02 S_B?" is the question mark, which turns into X. The fault
         // applies to lines containing S_B and stays until ClearFaults, so the D_S? line in
         // between echoes unchanged.
         sim.AddEchoFault({12, 'X', "S_B", true});
         for (int i = 0; i < 2; ++i)
             EXPECT_EQ(host.Send("ZELKA02 S_B?\n", true).echo, "ZELKA02 S_BX\n");
         EXPECT_TRUE(host.Send("ZELKA02 D_S?\n", true).echoed);
         sim.ClearFaults();
         EXPECT_TRUE(host.Send("ZELKA02 S_B?\n", true).echoed);
     }},
    {"AmplifierFallsSilentAndComesBack",
     [](SimPty&, PtySimulator&, ZelkaChain& chain, TestHost& host) {
         // Silence takes away the amplifier's answer but not the echo. Once it is lifted the old
         // address still works, with no new discovery.
         chain.SetSilent(2, true);
         Exchange ex = host.Send("ZELKA02 S_B?\n", true, 1000ms, 200ms);
         EXPECT_TRUE(ex.echoed); // the rest of the chain still repeats the line
         EXPECT_EQ(ex.answer, "");
         chain.SetSilent(2, false);
         EXPECT_EQ(host.Send("ZELKA02 S_B?\n", true).answer, ":S_B 0\n");
     }},
    {"LateAnswer",
     [](SimPty&, PtySimulator& sim, ZelkaChain&, TestHost& host) {
         // With no replacement text the true answer is sent, 400 ms late. The host gives up after
         // a shorter wait, and the answer then turns up in its next read.
         sim.AddAnswerFault({"S_B?", 400ms, std::nullopt, false});
         auto sent = std::chrono::steady_clock::now();
         EXPECT_EQ(host.Send("ZELKA01 S_B?\n", true, 1000ms, 100ms).answer, "");
         EXPECT_EQ(host.ReadLine(5s), ":S_B 0\n");
         // Only a lower bound is checked, as a busy machine may take longer.
         EXPECT_GE(std::chrono::steady_clock::now() - sent, 400ms);
     }},
    {"GarbledAnswer",
     [](SimPty&, PtySimulator& sim, ZelkaChain&, TestHost& host) {
         // The text given here replaces the answer and the line end is added to it. The & is
         // outside the answer alphabet, so the parser must return nothing.
         sim.AddAnswerFault({"", 0ms, ":S_B 3&", false});
         std::string answer = host.Send("ZELKA01 S_B?\n", true).answer;
         EXPECT_EQ(answer, ":S_B 3&\n");
         EXPECT_TRUE(ParseAnswer(answer).empty());
     }},
    {"EmptyAnswer",
     [](SimPty&, PtySimulator& sim, ZelkaChain&, TestHost& host) {
         // An empty replacement still sends its line end, unlike no replacement, which keeps the
         // true answer. The second question shows that the fault is spent.
         sim.AddAnswerFault({"CONF?", 0ms, "", false});
         EXPECT_EQ(host.Send("ZELKA01 CONF?\n", true).answer, "\n");
         EXPECT_TRUE(ReadsAsConfiguration(host.Send("ZELKA01 CONF?\n", true).answer));
     }},
    {"FiveDigitIdInDiscovery",
     [](SimPty&, PtySimulator&, ZelkaChain& chain, TestHost& host) {
         // The id 1000001 is cut to its first five digits. IDRESET comes first because the
         // amplifier already has an address and would not answer the id question again.
         chain.SetShortIdInDiscovery(1, true);
         host.Send("ZELKA00 IDRESET\n", false);
         EXPECT_EQ(host.Send("ZELKA00 IDNUMTE01\n", true).answer, "10000\n");
         EXPECT_TRUE(host.Discover(200ms).empty());
     }},
    {"ConfirmOtherThanOk",
     [](SimPty&, PtySimulator&, ZelkaChain& chain, TestHost& host) {
         // Amplifier 1 is confirmed as usual, so discovery finds one. The second has not been
         // accepted, so it still answers the id question for 02 and then ER when its id is sent
         // back.
         chain.SetConfirmAnswer(2, "ER");
         host.Send("ZELKA00 IDRESET\n", false);
         EXPECT_EQ(host.Discover(200ms).size(), 1u);
         EXPECT_EQ(host.Send("ZELKA00 IDNUMTE02\n", true).answer, "1000002\n");
         EXPECT_EQ(host.Send("1000002\n", true).answer, "ER\n");
     }},
    {"LineCloses",
     [](SimPty&, PtySimulator& sim, ZelkaChain&, TestHost& host) {
         // The host must notice the hang-up by itself; the simulator's own flag is checked after
         // that.
         sim.CloseLine();
         EXPECT_TRUE(host.WaitHangUp(5s));
         EXPECT_TRUE(sim.LineClosed());
     }},
};

// Takes the test name from the row, so a row name must be unique and hold letters and digits
// without blanks.
INSTANTIATE_TEST_SUITE_P(Sim, SimFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Addresses have two digits, so from the 99th amplifier on they are shared: 99, 100 and 101 all
// end up with 99.
TEST_F(SimPty, MoreThanNinetyNineAmplifiersAllTakeAddresses) {
    StartAwake(101);
    host->Send("ZELKA00 IDRESET\n", false);
    int confirmed = 0;
    for (int nn = 1; nn <= 101; ++nn) {
        // The engine keeps asking for 99 once its list is full.
        std::string number = std::to_string(std::min(nn, 99));
        Exchange id =
            host->Send("ZELKA00 IDNUMTE" + std::string(nn < 10 ? "0" : "") + number + "\n", true);
        // Seven digits and the line end. The whole answer is sent back as the confirmation, so it
        // already carries its own line end.
        ASSERT_EQ(id.answer.size(), 8u) << nn;
        // The comparison adds 1 for each OK. An amplifier that has confirmed stops answering the
        // id question, which lets the next in the chain take its turn.
        confirmed += host->Send(id.answer, true).answer == "OK\n";
    }
    EXPECT_EQ(confirmed, 101);
    // With all 101 confirmed, nobody is left to answer.
    EXPECT_EQ(host->Send("ZELKA00 IDNUMTE99\n", true, 1000ms, 100ms).answer, "");
    EXPECT_EQ(chain->Address(101), 99);
}

// The device path has to survive the host's close, so each round opens the same path again.
TEST_F(SimPty, SurvivesTheHostClosingAndReopeningTheLine) {
    StartAwake(1);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(host->Discover().size(), 1u);
        // A serial layer takes the line for itself; the next opener must still get it.
        ASSERT_EQ(::ioctl(host->Fd(), TIOCEXCL), 0);
        host.reset();
        // Remembers the log's length so that the search at the end of the round cannot match the
        // same line from an earlier one.
        std::size_t before = sim->Log().Size();
        // The release of the exclusive mode follows the close; retry briefly.
        for (int i = 0; i < 500 && !host; ++i) {
            // An open that fails throws std::system_error and is tried again after 10 ms, up to
            // 500 times, about 5 seconds.
            try {
                host = std::make_unique<TestHost>(sim->DevicePath());
            } catch (const std::system_error&) {
                std::this_thread::sleep_for(10ms);
            }
        }
        ASSERT_TRUE(host);
        host->Flush();
        // No discovery has run since the reopening, so this also shows that the chain keeps its
        // addresses while the line is closed.
        EXPECT_EQ(Ask("ZELKA01 S_B?"), ":S_B 0\n");
        EXPECT_TRUE(sim->Log().WaitForLine(Direction::Received, "ZELKA01 S_B?", 1s, before));
    }
}

TEST_F(SimPty, LogsEveryLineWithItsTime) {
    StartAwake(1);
    // Taken before the first line is sent, so that logged times can be checked against it.
    auto start = Clock::now();
    host->Discover();
    Ask("ZELKA01 S_B?");
    auto sent = sim->Log().WaitForLine(Direction::Sent, ":S_B 0", 5s);
    ASSERT_TRUE(sent);
    auto received = sim->Log().WaitForLine(Direction::Received, "ZELKA01 S_B?", 5s);
    ASSERT_TRUE(received);
    // The question must come before its answer in the log, both by index and by time.
    EXPECT_LT(received->index, sent->index);
    EXPECT_LE(received->time, sent->time);
    EXPECT_GE(received->time, start);
    auto log = sim->Log().Snapshot();
    // Guards the indexed reads below, the highest of which is 4.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0].text, "ZELKA00 IDRESET");
    EXPECT_EQ(log[3].text, "ZELKA00 IDNUMTE01");
    EXPECT_EQ(log[4].direction, Direction::Sent);
    EXPECT_EQ(log[4].text, "1000001");
    // A text that was not sent must end the wait at its time limit with an empty result.
    EXPECT_FALSE(sim->Log().WaitForLine(Direction::Sent, "never", 50ms));
}

// Counts the characters in both directions: 18 sent, 18 echoed and 8 answered make 44, and the
// exchange may not be faster than 44 character times. There is no upper limit, as the machine may
// add delays of its own.
TEST_F(SimPty, PacingTakesAtLeastTheWireTime) {
    auto options = ZelkaChainOptions::Uniform(1);
    options.awake = true;
    Start(options, PtyOptions{true});
    const std::string line = "ZELKA00 IDNUMTE01\n"; // 18 characters out, 18 echoed, 8 answered
    auto start = std::chrono::steady_clock::now();
    Exchange ex = host->Send(line, true, 1000ms, 1000ms);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(ex.echoed);
    EXPECT_EQ(ex.answer, "1000001\n");
    std::size_t characters = 2 * line.size() + ex.answer.size();
    EXPECT_GE(took, characters * PtySimulator::kCharacterTime);
}

#if TQ_SIM_HAVE_REGISTRY
// Builds its simulators directly, without Start, since it needs two at once and a scope that ends
// them. The fixture's own pointers stay empty, which TearDown copes with.
TEST_F(SimPty, RegistersItsPortWhileServing) {
    auto chain = std::make_shared<ZelkaChain>(ZelkaChainOptions::Uniform(1));
    PtyOptions options;
    options.registerPort = true;
    options.wantedPort = 7;
    // Kept outside the block because it is needed after the simulator that reported it is gone.
    std::string path;
    {
        PtySimulator first(chain, options);
        path = first.DevicePath();
        EXPECT_EQ(first.PortNumber(), 7);
        EXPECT_EQ(registry::DevicePathOfPort(7), path);
        // The wanted number is a wish: when it is taken, the simulator registers under another one
        // and does not fail.
        PtySimulator second(chain, options); // 7 is taken: the next free one
        EXPECT_NE(second.PortNumber(), 0);
        EXPECT_NE(second.PortNumber(), 7);
        EXPECT_EQ(registry::PortOfDevice(second.DevicePath()), second.PortNumber());
    }
    // Leaving the block destroys both simulators, and the port's entry must go with them.
    EXPECT_FALSE(registry::PortOfDevice(path));
}
#endif

} // namespace
} // namespace tq::sim
