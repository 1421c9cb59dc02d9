// The chain model on its own, fed byte by byte with a controlled clock.

#include "simulator/zelka_chain.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tq::sim {
namespace {

using namespace std::chrono_literals;

// What one Feed gives back, with the two streams kept apart: the characters the chain repeats, and
// the text it replies with. A test can then check silence on one while the other speaks.
struct Fed {
    std::string echo;
    std::string answers;
};

class SimChain : public ::testing::Test {
protected:
    // The whole text arrives at one instant, since now does not move inside the loop; time passes
    // only when a test adds to now between calls.
    Fed Feed(ZelkaChain& chain, std::string_view text) {
        Fed out;
        for (char c : text) {
            Reply r = chain.Receive(c, now);
            out.echo += r.echo;
            out.answers += r.answer;
        }
        return out;
    }
    // Drops the echo, so a sleeping chain and an awake one with nothing to say both give an empty
    // string. Answers keep their closing newline, as in "OK\n".
    std::string Ask(ZelkaChain& chain, std::string_view line) {
        return Feed(chain, std::string(line) + "\n").answers;
    }
    // Plays the host's side of discovery: reset, offer an address, send the id that comes back as
    // its confirmation, and go on until an offer brings no id or the confirmation is not "OK\n".
    // The ids come back in the order they were found.
    std::vector<std::string> Discover(ZelkaChain& chain, int limit = 99) {
        std::vector<std::string> ids;
        Ask(chain, "ZELKA00 IDRESET");
        for (int nn = 1;; ++nn) {
            // Two digits, held at limit: 7 gives "07", while 100 and 101 both give "99" with the
            // default limit, so the amplifiers past it share the last address.
            std::string n =
                (std::min(nn, limit) < 10 ? "0" : "") + std::to_string(std::min(nn, limit));
            std::string id = Ask(chain, "ZELKA00 IDNUMTE" + n);
            // The empty check comes first, so no confirmation goes out when nobody gave an id. The
            // newline is cut off because Ask adds its own.
            if (id.empty() || Ask(chain, id.substr(0, id.size() - 1)) != "OK\n")
                break;
            ids.push_back(id.substr(0, 7));
        }
        Ask(chain, "@");
        return ids;
    }
    // Awake from construction, so a test can go straight to Discover without sending the burst.
    static ZelkaChainOptions Awake(std::size_t count, std::vector<std::string> types = {"CC1"}) {
        auto options = ZelkaChainOptions::Uniform(count, types);
        options.awake = true;
        return options;
    }
    // Begins an hour past the clock's epoch, so no character carries the default time_point. Each
    // test gets a new fixture and so starts from this value again.
    Clock::time_point now = Clock::time_point() + 1h;
};

TEST_F(SimChain, SleepsUntilTheWakeUpBurstAndEchoesEveryCharacterOnceAfterIt) {
    ZelkaChain chain(ZelkaChainOptions::Uniform(1));
    // Eleven at-signs are one short of the burst. The twelfth comes in a separate call, so the
    // count must carry over between calls, and the waking character itself is not echoed.
    EXPECT_EQ(Feed(chain, "S_B?\n@@@@@@@@@@@").echo, "");
    EXPECT_FALSE(chain.Awake());
    EXPECT_EQ(Feed(chain, "@").echo, "");
    EXPECT_TRUE(chain.Awake());
    EXPECT_EQ(Feed(chain, "ZELKA00 IDRESET\n").echo, "ZELKA00 IDRESET\n");
}

TEST_F(SimChain, TheBurstWakesASleepingChainAfterAHalfSentLine) {
    ZelkaChain chain(ZelkaChainOptions::Uniform(1));
    // A host whose first character got no echo gives up mid-line and sends the burst.
    EXPECT_EQ(Feed(chain, "Z@@@@@@@@@@@@").echo, "");
    EXPECT_TRUE(chain.Awake());
    EXPECT_EQ(Feed(chain, "ZELKA00 IDRESET\n").echo, "ZELKA00 IDRESET\n");
    // The same chain is put back to sleep, so the second half needs a full burst of its own; the
    // at-signs count even straight after other text on the line.
    chain.Sleep();
    EXPECT_EQ(Feed(chain, "ZELKA01 S_B@@@@@@@@@@@").echo, "");
    EXPECT_FALSE(chain.Awake()) << "eleven at-signs are no burst";
    EXPECT_EQ(Feed(chain, "@").echo, "");
    EXPECT_TRUE(chain.Awake());
}

TEST_F(SimChain, AChainWithoutAmplifiersNeverEchoes) {
    ZelkaChain chain(ZelkaChainOptions::Uniform(0));
    EXPECT_EQ(Feed(chain, "@@@@@@@@@@@@ZELKA00 IDRESET\n").echo, "");
}

TEST_F(SimChain, DiscoveryHandsOutAddressesInChainOrder) {
    auto options = Awake(3);
    options.amplifiers[0].id = "1234567";
    options.amplifiers[1].id = "2345678";
    options.amplifiers[2].id = "3456789";
    ZelkaChain chain(options);
    EXPECT_EQ(Discover(chain), (std::vector<std::string>{"1234567", "2345678", "3456789"}));
    // Amplifiers are numbered from 1 in the chain's calls but from 0 in the options: amplifiers[0]
    // is amplifier 1 here.
    for (std::size_t i = 1; i <= 3; ++i)
        EXPECT_EQ(chain.Address(i), static_cast<int>(i));
    // A second discovery starts from scratch.
    EXPECT_EQ(Discover(chain).size(), 3u);
}

TEST_F(SimChain, DiscoveryFaults) {
    ZelkaChain chain(Awake(2));
    // The fault cuts the id to five characters, "10000" in place of "1000001".
    chain.SetShortIdInDiscovery(1, true);
    Ask(chain, "ZELKA00 IDRESET");
    EXPECT_EQ(Ask(chain, "ZELKA00 IDNUMTE01"), "10000\n");
    chain.SetShortIdInDiscovery(1, false);
    chain.SetConfirmAnswer(1, "NO");
    EXPECT_EQ(Ask(chain, "ZELKA00 IDNUMTE01"), "1000001\n");
    EXPECT_EQ(Ask(chain, "1000001"), "NO\n");
    // A confirmation answered with anything but OK must leave the amplifier without an address.
    EXPECT_FALSE(chain.Address(1));
    // With amplifier 1 silent, the same offer of address 01 is answered by the next one in the
    // chain.
    chain.SetSilent(1, true);
    EXPECT_EQ(Ask(chain, "ZELKA00 IDNUMTE01"), "1000002\n");
}

TEST_F(SimChain, MoreThanNinetyNineAmplifiersAllTakeAnAddress) {
    ZelkaChain chain(Awake(101));
    EXPECT_EQ(Discover(chain).size(), 101u);
    // Discover holds its offers at 99, so the offers to amplifiers 99 and 101 both read "99", and
    // both must accept it.
    EXPECT_EQ(chain.Address(99), 99);
    EXPECT_EQ(chain.Address(101), 99);
}

TEST_F(SimChain, AddressingSelectsUntilTheNextAddressAndBroadcastGetsNoAnswers) {
    ZelkaChain chain(Awake(2));
    Discover(chain);
    // A setting gets no answer, but its address stays selected: the next line names none and still
    // reads 30 from amplifier 2. Amplifier 1 keeps its 50.
    EXPECT_EQ(Ask(chain, "ZELKA02 D_C 30"), "");
    EXPECT_EQ(Ask(chain, "D_C?"), ":D_C 30\n");
    EXPECT_EQ(Ask(chain, "ZELKA01 D_C?"), ":D_C 50\n");
    EXPECT_EQ(Ask(chain, "ZELKA00 D_C?"), "");
    EXPECT_EQ(Ask(chain, "ZELKA07 D_C?"), "");
}

TEST_F(SimChain, PowerOffSilencesOneAmplifierAndTheWholeChainSleepsWhenAllAreOff) {
    ZelkaChain chain(Awake(2));
    Discover(chain);
    Ask(chain, "ZELKA02 POW_O");
    EXPECT_EQ(Ask(chain, "ZELKA02 S_B?"), "");
    EXPECT_EQ(Ask(chain, "ZELKA01 S_B?"), ":S_B 0\n");
    Ask(chain, "ZELKA01 POW_O");
    // Checks the echo, not the answer: with one amplifier still on, the line would be echoed even
    // if nobody answered it.
    EXPECT_EQ(Feed(chain, "ZELKA01 S_B?\n").echo, "");
    Feed(chain, "@@@@@@@@@@@@");
    EXPECT_TRUE(chain.Powered(1) && chain.Powered(2));
    EXPECT_FALSE(chain.Address(1)); // the power cycle took the addresses
}

TEST_F(SimChain, AnswersFollowTheHeaderSetting) {
    ZelkaChain chain(Awake(1));
    Discover(chain);
    EXPECT_EQ(Ask(chain, "ZELKA01 I_C_1:M_S?"), ":I_C_1:M_S 0\n");
    Ask(chain, "HEA L");
    EXPECT_EQ(Ask(chain, "S_B?"), ":STATUS_BYTE 0\n");
    EXPECT_EQ(Ask(chain, "I_C_1:M_S?"), ":INTERNAL_CHANNEL_1:MEASUREMENT_STATUS 0\n");
    EXPECT_EQ(Ask(chain, "BAT?"), ":BATTERY O\n");
    Ask(chain, "HEA OF");
    EXPECT_EQ(Ask(chain, "S_B?"), "0\n");
}

TEST_F(SimChain, ABadCommandSetsTheErrorBitAndQueuesItsError) {
    ZelkaChain chain(Awake(1, {"CC1", "P1"}));
    Discover(chain);
    // One refused line and the error number it must queue. The amplifier has two channels, so
    // I_C_3 gives 3, while the unknown word NOPE gives 2.
    struct Row {
        const char* line;
        int number;
    } rows[] = {{"ZELKA01 D_B_L MAYBE", 5},     {"ZELKA01 D_C 101", 5},
                {"ZELKA01 NOPE 1", 2},          {"ZELKA01 I_C_3:O_S O_S_1", 3},
                {"ZELKA01 I_C_1:D_C 5", 2},     {"ZELKA01 BAT O", 4},
                {"ZELKA01 D_C X", 1},           {"ZELKA01 S_S_U 6", 5},
                {"ZELKA01 I_C_1:T_S 1.5X/Y", 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        Ask(chain, row.line);
        EXPECT_EQ(chain.StatusByte(1) & ZelkaChain::kErrorBit, ZelkaChain::kErrorBit);
        std::string answer = Ask(chain, "ZELKA01 ERR?");
        // rfind from position 0 tests for a prefix: number 5 needs an answer starting with :ERR
        // 5," and the message after the quote is left open.
        EXPECT_EQ(answer.rfind(":ERR " + std::to_string(row.number) + ",\"", 0), 0u) << answer;
        // Without this reset the error bit of one row would let the check of the next row pass by
        // itself.
        Ask(chain, "RES S_B");
        EXPECT_EQ(chain.StatusByte(1), 0);
    }
    // Each row has read its own error, so the queue is empty and the answer is a bare 0 without
    // text.
    EXPECT_EQ(Ask(chain, "ZELKA01 ERR?"), ":ERR 0\n");
    chain.QueueError(1, 5, "Range error");
    EXPECT_EQ(Ask(chain, "ERR?"), ":ERR 5,\"Range error\"\n");
}

TEST_F(SimChain, BusyCommandsHoldTheBusyBitForTheirTime) {
    ZelkaChain chain(Awake(1));
    Discover(chain);
    // 12 is 8 + 4, so the busy value 4 is among the enabled bits and shows up as 16 in the status
    // byte.
    Ask(chain, "ZELKA01 D_S_E 12");
    Ask(chain, "R_S_U F");
    EXPECT_EQ(Ask(chain, "D_S?"), ":D_S 4\n");
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 16\n");
    // 4999 ms and then 1 ms pin the limit: still busy just before five seconds, free at exactly
    // five.
    now += 4999ms;
    EXPECT_EQ(Ask(chain, "D_S?"), ":D_S 4\n");
    now += 1ms;
    EXPECT_EQ(Ask(chain, "D_S?"), ":D_S 0\n");
    Ask(chain, "RES S_B");
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 0\n");
    Ask(chain, "I_C_1:LU_V O");
    EXPECT_EQ(Ask(chain, "D_S?"), ":D_S 4\n");
    now += 100ms;
    EXPECT_EQ(Ask(chain, "D_S?"), ":D_S 0\n");
}

TEST_F(SimChain, MeasurementStatusIsFlaggedWhenEnabledAndClearedByTheResets) {
    ZelkaChain chain(Awake(1, {"CC1", "CC1", "CC1"}));
    Discover(chain);
    chain.AddMeasurementStatus(1, 3, 2);
    EXPECT_EQ(Ask(chain, "ZELKA01 S_B?"), ":S_B 0\n");
    // 31 is 16 + 8 + 4 + 2 + 1 and so covers the 2 raised above. Enabling it afterwards must still
    // set the flag.
    Ask(chain, "I_C_3:M_S_E 31");
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 4\n");
    EXPECT_EQ(Ask(chain, "I_C_3:M_S?"), ":I_C_3:M_S 2\n");
    Ask(chain, "RES A_E_R");
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 4\n"); // still latched
    Ask(chain, "RES S_B");
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 0\n");
}

TEST_F(SimChain, ReadingThePeakLevelsResetsThePeakHold) {
    ZelkaChain chain(Awake(1, {"CC1", "P1"}));
    Discover(chain);
    chain.SetPeakLevel(1, 1, -3);
    chain.SetPeakLevel(1, 2, 120);
    EXPECT_EQ(Ask(chain, "ZELKA01 P_H?"), ":P_H -3,120\n");
    // The first P_H_R? still gives the held values and clears them after that; the plain P_H?
    // before it changes nothing.
    EXPECT_EQ(Ask(chain, "P_H_R?"), ":P_H_R -3,120\n");
    EXPECT_EQ(Ask(chain, "P_H_R?"), ":P_H_R 0,0\n");
}

TEST_F(SimChain, StoredSetupsAndTheFactorySetup) {
    ZelkaChain chain(Awake(1));
    Discover(chain);
    Ask(chain, "ZELKA01 I_C_1:O_S O_S_10");
    Ask(chain, "I_C_1:A_C 0.5");
    Ask(chain, "S_S_U 2");
    // Overwrites both values after the save, so each recall below shows which of them it brings
    // back.
    Ask(chain, "I_C_1:O_S O_S_1K");
    Ask(chain, "I_C_1:A_C 2");
    Ask(chain, "R_S_U 2"); // without the transducer setup
    EXPECT_EQ(chain.Value(1, 1, "O_S"), "O_S_10");
    EXPECT_EQ(chain.Value(1, 1, "A_C"), "2");
    Ask(chain, "R_I_T_S 2");
    EXPECT_EQ(chain.Value(1, 1, "A_C"), "0.5");
    Ask(chain, "R_I_T_S F");
    EXPECT_EQ(chain.Value(1, 1, "O_S"), "O_S_1M");
    EXPECT_EQ(chain.Value(1, 1, "A_C"), "1");
}

TEST_F(SimChain, SensitivityWithUnitsAndOutputSensitivityAnswerTwoValues) {
    ZelkaChain chain(Awake(1));
    Discover(chain);
    Ask(chain, "ZELKA01 I_C_1:T_S 1.5C/N");
    EXPECT_EQ(Ask(chain, "I_C_1:T_S?"), ":I_C_1:T_S 1.5,C/N\n");
    EXPECT_EQ(Ask(chain, "I_C_1:O_S?"), ":I_C_1:O_S O_S_1M,V/N\n");
    // A number without a unit keeps the unit set before, here C/N.
    Ask(chain, "I_C_1:T_S 3.162278");
    EXPECT_EQ(Ask(chain, "I_C_1:T_S?"), ":I_C_1:T_S 3.162278,C/N\n");
    Ask(chain, "I_C_1:O_S OUTPUT_SENS_3_16G"); // long forms are taken and kept short
    EXPECT_EQ(chain.Value(1, 1, "O_S"), "O_S_3_16G");
}

TEST_F(SimChain, TemplateLinesAreCheckedAndKept) {
    ZelkaChain chain(Awake(1));
    Discover(chain);
    Ask(chain, "ZELKA01 TRA:C");
    Ask(chain, "TRA:TE \"1,2\"3.5E-3,2MV/N");
    // The x is no number, so this line must queue error 6 and leave the kept templates as they
    // were.
    Ask(chain, "TRA:TE \"1,x\"");
    EXPECT_EQ(chain.Templates(1), std::vector<std::string>{"\"1,2\"3.5E-3,2MV/N"});
    EXPECT_EQ(Ask(chain, "ERR?").substr(0, 7), ":ERR 6,");
}

TEST_F(SimChain, SpecsTheAmplifiersCannotHaveAreRefused) {
    // Applies one change to options that are otherwise valid, so a throw can only come from that
    // change. The last check passes a permitted value through the same helper to prove it.
    auto bad = [](auto change) {
        auto options = ZelkaChainOptions::Uniform(1);
        change(options.amplifiers[0]);
        return options;
    };
    EXPECT_THROW(ZelkaChain(bad([](auto& a) { a.id = "12345"; })), std::invalid_argument);
    EXPECT_THROW(ZelkaChain(bad([](auto& a) { a.channels.resize(5); })), std::invalid_argument);
    EXPECT_THROW(ZelkaChain(bad([](auto& a) { a.channels[0].type = "X1"; })),
                 std::invalid_argument);
    EXPECT_THROW(ZelkaChain(bad([](auto& a) { a.values["D_C"] = "500"; })), std::invalid_argument);
    EXPECT_THROW(ZelkaChain(bad([](auto& a) { a.values["S_B"] = "1"; })), std::invalid_argument);
    EXPECT_NO_THROW(ZelkaChain(bad([](auto& a) { a.channels[0].values["U_F_L"] = "F_3K"; })));
}

} // namespace
} // namespace tq::sim
