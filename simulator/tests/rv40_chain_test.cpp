// The second family's chain model on its own, fed byte by byte with a controlled clock.

#include "rv40_chain_fixture.h"

#include <gtest/gtest.h>

#include <regex>

namespace tq::sim {
namespace {

// Feeds an Rv40Chain single characters and compares echoes, answers and stored values with literal
// expectations. Most cases start from a chain that is already awake and run Discover first,
// because the ZELKAnn prefixes use the addresses it hands out; a line without a prefix then goes
// to the amplifier addressed last. Time stands still unless a test moves now, so busy periods can
// be checked to the millisecond. Value and Errors look past the line at the model's own state, by
// positions and channels counted from 1, with channel 0 for the amplifier's own settings.
TEST_F(Rv40SimChain, WakesOnTenAtSignsAndEchoesEveryCharacterOnceAfterThem) {
    Rv40Chain chain(Rv40ChainOptions::Uniform(2));
    // Nine at-signs are one short, so the chain stays asleep and echoes nothing. The tenth comes
    // in a separate call, so the count has to carry over from one character to the next.
    EXPECT_EQ(Feed(chain, "S_B?\n@@@@@@@@@").echo, "");
    EXPECT_FALSE(chain.Awake());
    EXPECT_EQ(Feed(chain, "@").echo, "");
    EXPECT_TRUE(chain.Awake());
    EXPECT_EQ(Feed(chain, "ZELKA00 IDRESET\n").echo, "ZELKA00 IDRESET\n");
    // Awake, ten at-signs inside a line are part of it.
    Feed(chain, "ZELKA01 T_I @@@@@@@@@@\n");
    chain.Sleep();
    // Asleep, a half-sent line before the burst does not keep the chain from waking.
    Feed(chain, "ZELKA01 S_B@@@@@@@@@@");
    EXPECT_TRUE(chain.Awake());
}

TEST_F(Rv40SimChain, DiscoveryHandsOutAddressesInChainOrder) {
    auto options = Awake(3);
    options.amplifiers[0].id = "7654321";
    Rv40Chain chain(options);
    // The order is that of the chain, not of the ids: 7654321 comes first because it sits at
    // position 1.
    EXPECT_EQ(Discover(chain), (std::vector<std::string>{"7654321", "1000002", "1000003"}));
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(chain.Address(i), static_cast<int>(i));
    }
    EXPECT_TRUE(chain.Errors(1).empty()); // "HEA S" is a setting, "@" carries nothing
}

TEST_F(Rv40SimChain, DiscoveryFaults) {
    Rv40Chain chain(Awake(3));
    chain.SetShortIdInDiscovery(2, true);
    // Discover stops at the first number that brings no id or no OK for its confirm, so a fault at
    // position 2 also hides the healthy amplifier at position 3.
    EXPECT_EQ(Discover(chain).size(), 1u);
    chain.SetShortIdInDiscovery(2, false);
    chain.SetConfirmAnswer(3, "NO");
    // Discover compares the confirm with "OK\n", so an id confirmed with NO is not recorded and
    // the two before it remain.
    EXPECT_EQ(Discover(chain).size(), 2u);
    chain.SetConfirmAnswer(3, "");
    chain.SetSilent(1, true);
    // Query 01 now falls to position 2, so positions and addresses are no longer the same numbers.
    EXPECT_EQ(Discover(chain), (std::vector<std::string>{"1000002", "1000003"}));
    EXPECT_EQ(chain.Address(2), 1); // the silent one heard neither the reset nor its query
}

TEST_F(Rv40SimChain, IdentificationAndConfigurationAnswers) {
    auto options = Awake(2);
    options.amplifiers[1].identification = "TQRv40B";
    options.amplifiers[1].quotedIdentification = true;
    options.amplifiers[1].number = "12";
    options.amplifiers[1].channels[0].aux = "AUX14";
    options.amplifiers[1].channels[15].type = "";
    Rv40Chain chain(options);
    Discover(chain);
    EXPECT_EQ(Ask(chain, "ZELKA01 ID?"), ":ID TQRv40A\n");
    EXPECT_EQ(Ask(chain, "ZELKA02 ID?"), ":ID \"TQRv40B\"\n");
    // Read against the format, independently of any reader of the engine.
    const std::regex entry("\"(CC1)?\",(N_A_F_M|NO_AUX_FILTER_MOUNTED|AUX([0-9]|1[0-4]))");
    // The first group is the amplifier's number, the second its channel entries: fifteen that end
    // in a comma and a sixteenth that ends the line. regex_match has to cover the whole answer, so
    // a missing or extra channel fails here.
    const std::regex configuration(":CONF \"[0-9]{1,15}\",[0-9]+,[0-9]+,[0-9]+,[0-9]+,[0-9]+,"
                                   "[0-9]+,([^,]+),((\"(CC1)?\",[A-Z_0-9]+,){15}\"(CC1)?\","
                                   "[A-Z_0-9]+)\n");
    for (const char* amp : {"ZELKA01", "ZELKA02"}) {
        const std::string answer = Ask(chain, std::string(amp) + " CONF?");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(answer, match, configuration)) << answer;
        const std::string entries = match[2];
        EXPECT_EQ(std::distance(std::sregex_iterator(entries.begin(), entries.end(), entry),
                                std::sregex_iterator()),
                  16);
        EXPECT_EQ(match[1], std::string(amp) == "ZELKA01" ? "1" : "12");
    }
    EXPECT_NE(Ask(chain, "ZELKA02 CONF?").find("\"CC1\",AUX14,"), std::string::npos);
    // No prefix is needed, as ZELKA02 was addressed just before. Its channel 16 had the type
    // cleared, so the answer ends in an entry with empty quotes.
    EXPECT_NE(Ask(chain, "CONF?").find(",\"\",N_A_F_M\n"), std::string::npos);
}

TEST_F(Rv40SimChain, ChannelSelectorsReachOneOrAllChannels) {
    auto options = Awake(1);
    for (Rv40ChannelSpec& channel : options.amplifiers[0].channels) {
        // Which filters a channel takes depends on its aux module, so all of them get one that
        // offers A_S_1. Otherwise the all-channel filter command would leave errors in the queue
        // that is expected to be empty.
        channel.aux = "AUX7";
    }
    Rv40Chain chain(options);
    Discover(chain);
    Ask(chain, "ZELKA01 I_C_16:G G_100");
    Ask(chain, "A_A_C:A_F A_S_1");
    Ask(chain, "A_I_C:EN N");
    Ask(chain, "INTERNAL_CHANNEL_3:LOWER_FREQUENCY_LIMIT FREQUENCY_0_1HZ");
    EXPECT_EQ(chain.Value(1, 16, "G"), "G_100");
    EXPECT_EQ(chain.Value(1, 15, "G"), "G_1");
    // The setting was sent in long words; it is stored and looked up in the short form.
    EXPECT_EQ(chain.Value(1, 3, "L_F_L"), "F_0_1");
    for (int c = 1; c <= 16; ++c) {
        EXPECT_EQ(chain.Value(1, c, "A_F"), "A_S_1") << c;
        EXPECT_EQ(chain.Value(1, c, "EN"), "N") << c;
    }
    EXPECT_EQ(Ask(chain, "I_C_16:G?"), ":I_C_16:G G_100\n");
    const std::string all = Ask(chain, "A_I_C:EN?");
    // The sixteen items share one line: a colon opens the line, semicolons part the items. The 26
    // characters hold two whole items (12 and 11) and the start of the third.
    EXPECT_EQ(all.substr(0, 26), ":I_C_1:EN N;I_C_2:EN N;I_C");
    EXPECT_NE(all.find("I_C_16:EN N\n"), std::string::npos);
    EXPECT_TRUE(chain.Errors(1).empty());
    Ask(chain, "I_C_17:G G_1");
    Ask(chain, "I_C_0:G G_1");
    // 17 and 0 lie just outside the channels 1 to 16, and each queues one error.
    ASSERT_EQ(chain.Errors(1).size(), 2u);
    EXPECT_EQ(chain.Errors(1)[0].number, 3);
}

TEST_F(Rv40SimChain, BroadcastReachesEveryAddressedAmplifierAndAnswersNothing) {
    Rv40Chain chain(Awake(3));
    Discover(chain);
    // Makes amplifier 2 the addressed one before the broadcast, so that the T_O line at the end
    // can show the selection did not move.
    Ask(chain, "ZELKA02 S_B?");
    EXPECT_EQ(Ask(chain, "ZELKAAL A_I_C:G G_10"), "");
    // The broadcast is recorded once, without its ZELKAAL prefix, however many amplifiers took it.
    EXPECT_EQ(chain.Broadcasts(), std::vector<std::string>{"A_I_C:G G_10"});
    for (std::size_t amp = 1; amp <= 3; ++amp) {
        EXPECT_EQ(chain.Value(amp, 7, "G"), "G_10") << amp;
    }
    // The selection stays with the amplifier addressed before.
    Ask(chain, "T_O O");
    EXPECT_EQ(chain.Value(2, 0, "T_O"), "O");
    EXPECT_EQ(chain.Value(1, 0, "T_O"), "OF");
}

TEST_F(Rv40SimChain, StatusBitsAndTheirResets) {
    Rv40Chain chain(Awake(1));
    Discover(chain);
    EXPECT_EQ(Ask(chain, "ZELKA01 S_B?"), ":S_B 0\n");
    Ask(chain, "BAD");
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 4\n");
    // ERR? takes the entry off the queue, so asking again gives 0, yet the error bit 4 in the
    // status byte stays.
    EXPECT_EQ(Ask(chain, "ERR?"), ":ERR 2,\"Unknown command\"\n");
    EXPECT_EQ(Ask(chain, "ERR?"), ":ERR 0\n");
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 4\n"); // latched until the reset
    Ask(chain, "RES S_B");
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 0\n");

    chain.AddDeviceStatus(1, 1);
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 0\n"); // not enabled
    Ask(chain, "D_S_E 1");
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 2\n");
    EXPECT_EQ(Ask(chain, "D_S?"), ":D_S 1\n");
    chain.AddMeasurementStatus(1, 9, 1);
    Ask(chain, "A_I_C:M_S_E 1");
    // Bit 2 from the device status and bit 1 from channel 9 add up to 3. Enabling the measurement
    // status on all channels lets channel 9 through.
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 3\n");
    EXPECT_EQ(Ask(chain, "I_C_9:M_S?"), ":I_C_9:M_S 1\n");
    Ask(chain, "RES A_E_R");
    Ask(chain, "RES S_B");
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 0\n");

    // Two event bits go in, 0x24 in all, but the status byte shows 32: 0x04 adds nothing to it.
    chain.AddDeviceEvent(1, 0x20 | 0x04);
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 32\n");
    Ask(chain, "RES S_B");
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 0\n");
}

TEST_F(Rv40SimChain, BusyCommandsHoldTheBusyBitForTheirTime) {
    Rv40Chain chain(Awake(1));
    Discover(chain);
    struct Row {
        const char* line;
        std::chrono::milliseconds busy;
    };
    for (const Row& row : {Row{"ZELKA01 I_C_1:LU_C OF", 100ms}, Row{"A_A_C:A_F A_O", 1000ms},
                           Row{"R_S_U 2", 5000ms}, Row{"I_C_1:G G_10", 0ms}}) {
        SCOPED_TRACE(row.line);
        Ask(chain, row.line);
        if (row.busy > 0ms) {
            // The busy time counts from the now at which the line was received and excludes its
            // end: for 100ms the bit is set at 99ms and gone at 100ms.
            EXPECT_EQ(chain.StatusByte(1, now + row.busy - 1ms), Rv40Chain::kBusyBit);
        }
        EXPECT_EQ(chain.StatusByte(1, now + row.busy), 0);
        // Moves the clock to the end of this busy time, so the next row starts with an idle
        // amplifier.
        now += row.busy;
    }
}

TEST_F(Rv40SimChain, AllOverloadAnswersTheMasks) {
    Rv40Chain chain(Awake(2));
    Discover(chain);
    EXPECT_EQ(Ask(chain, "ZELKA01 A_O?"), ":A_O 0, 0\n");
    // Bit 0 stands for channel 1: 3 means channels 1 and 2, 0x8001 means channels 1 and 16 and is
    // answered in decimal as 32769.
    chain.SetOverload(2, 3, 0x8001);
    EXPECT_EQ(Ask(chain, "ZELKA02 A_O?"), ":A_O 3, 32769\n");
    Ask(chain, "HEA L");
    EXPECT_EQ(Ask(chain, "A_O?"), ":ALL_OVERLOAD 3, 32769\n");
    EXPECT_EQ(Ask(chain, "I_C_4:G?"), ":INTERNAL_CHANNEL_4:GAIN G_1\n");
}

TEST_F(Rv40SimChain, PowerOffSilencesOneAmplifierAndTheChainSleepsWhenAllAreOff) {
    Rv40Chain chain(Awake(2));
    Discover(chain);
    Ask(chain, "ZELKA02 POW_O");
    EXPECT_FALSE(chain.Powered(2));
    EXPECT_EQ(Ask(chain, "ZELKA02 S_B?"), "");
    Ask(chain, "ZELKA01 POW_O");
    EXPECT_FALSE(chain.Awake());
    EXPECT_EQ(Feed(chain, "ZELKA01 S_B?\n").echo, "");
    Feed(chain, "@@@@@@@@@@");
    EXPECT_TRUE(chain.Awake());
    // Waking does not bring the addresses back; discovery has to run again before an amplifier can
    // be addressed.
    EXPECT_EQ(chain.Address(1), std::nullopt);
}

TEST_F(Rv40SimChain, SpecsTheAmplifiersCannotHaveAreRefused) {
    // Applies one change to an otherwise valid amplifier, so a throw can come from that change
    // alone.
    auto bad = [](auto change) {
        auto options = Rv40ChainOptions::Uniform(1);
        change(options.amplifiers[0]);
        return options;
    };
    EXPECT_THROW(Rv40Chain(bad([](auto& a) { a.id = "12345"; })), std::invalid_argument);
    EXPECT_THROW(Rv40Chain(bad([](auto& a) { a.channels.resize(4); })), std::invalid_argument);
    EXPECT_THROW(Rv40Chain(bad([](auto& a) { a.channels[0].type = "C1"; })), std::invalid_argument);
    EXPECT_THROW(Rv40Chain(bad([](auto& a) { a.channels[0].aux = "AUX15"; })),
                 std::invalid_argument);
    // G belongs to a channel, so it is refused among the amplifier's own values even with a valid
    // gain.
    EXPECT_THROW(Rv40Chain(bad([](auto& a) { a.values["G"] = "G_1"; })), std::invalid_argument);
    EXPECT_THROW(Rv40Chain(bad([](auto& a) { a.channels[2].values["G"] = "G_2"; })),
                 std::invalid_argument);
    // Initial values may use the long spelling, as commands do.
    EXPECT_NO_THROW(Rv40Chain(bad([](auto& a) { a.channels[2].values["G"] = "GAIN_10"; })));
}

} // namespace
} // namespace tq::sim
