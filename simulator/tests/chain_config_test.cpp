/*
 * Feeds small key=value texts to the two chain parsers and compares the resulting options with
 * what was written. Several tests then build a chain from the options and ask it for a value,
 * which shows that a setting reaches the running model and not just the structure. Keys count
 * amplifiers and channels from 1, as the chain's methods do, while the option vectors count from
 * 0. Bad input has to throw std::invalid_argument, and the message has to name the line.
 */
#include "simulator/chain_config.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tq::sim {
namespace {

// The text is deliberately out of order: amp2.ch3 is set while the common list gives just two
// channels, and the three-channel list for amp2 follows later. The parser must accept that and
// still put O_S on the third channel.
TEST(SimChainConfig, ReadsAChainDescription) {
    auto options = ParseZelkaChainConfig("# three amplifiers\n"
                                         "amps = 3\n"
                                         "channels=CC1,P1\n"
                                         "awake=1\n"
                                         "busy.R_S_U=200\n"
                                         "amp2.id=2345678\n"
                                         "amp2.ch3.set.O_S=O_S_10\n"
                                         "amp2.channels=C1,C1_L,I1\n"
                                         "amp2.aux=AUX3,NO AUX MOUNTED\n"
                                         "amp2.set.D_C=20\n"
                                         "amp3.battery=0\n"
                                         "amp3.ch1.date=20240131\n");
    ASSERT_EQ(options.amplifiers.size(), 3u);
    EXPECT_TRUE(options.awake);
    EXPECT_EQ(options.busyTimes["R_S_U"], std::chrono::milliseconds(200));
    // Amplifier 1 has no list of its own and so takes the common CC1,P1.
    EXPECT_EQ(options.amplifiers[0].channels.size(), 2u);
    const auto& amp2 = options.amplifiers[1];
    EXPECT_EQ(amp2.id, "2345678");
    // An ASSERT, because the next checks index into this vector and would read past its end if it
    // were short.
    ASSERT_EQ(amp2.channels.size(), 3u);
    EXPECT_EQ(amp2.channels[0].aux, "AUX3");
    EXPECT_EQ(amp2.channels[2].values.at("O_S"), "O_S_10");
    EXPECT_EQ(amp2.values.at("D_C"), "20");
    EXPECT_FALSE(options.amplifiers[2].battery);
    EXPECT_EQ(options.amplifiers[2].channels[0].calibrationDate, "20240131");
    // Value takes amplifier 2, channel 3, the same numbers as in the key amp2.ch3.
    ZelkaChain chain(options);
    EXPECT_EQ(chain.Value(2, 3, "O_S"), "O_S_10");
}

// Keys that start like a channel position but are not one ("channels" after "amp1.").
TEST(SimChainConfig, AmplifierKeysThatLookLikeAChannelPosition) {
    // No amps line is given, so a single amplifier is the result. After "amp1." the key begins
    // with ch but no digit follows, so it must be read as the amplifier's channel list.
    auto options = ParseZelkaChainConfig("amp1.channels=CC1\n");
    ASSERT_EQ(options.amplifiers.size(), 1u);
    ASSERT_EQ(options.amplifiers[0].channels.size(), 1u);
    EXPECT_EQ(options.amplifiers[0].channels[0].type, "CC1");
    // With ch followed by a letter, or by nothing, the key is neither a position nor a known name
    // and must be refused.
    EXPECT_THROW(ParseZelkaChainConfig("amp1.chx=1\n"), std::invalid_argument);
    EXPECT_THROW(ParseZelkaChainConfig("amp1.ch=1\n"), std::invalid_argument);
}

// Covers a count that is no number, an unknown key after a blank line, an amplifier beyond the
// count, and a line without an equals sign.
TEST(SimChainConfig, NamesTheLineItCannotUse) {
    const char* bad[] = {"amps=x\n", "\nfoo=1\n", "amps=1\namp2.id=1234567\n",
                         "amp1.ch2.number=1\n", "amps=1\nnot a pair\n"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseZelkaChainConfig(text), std::invalid_argument);
    }
    try {
        ParseZelkaChainConfig("amps=1\n\nbogus=2\n");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
    }
}

// One text exercises each amplifier differently: transducers and overloads on the first, identity
// and refused keywords on the second, lists mixed with single-channel keys on the third.
TEST(SimChainConfig, ReadsASecondFamilyChainDescription) {
    // The channel's own aux module wins over the list, though the list comes after it.
    auto options = ParseRv40ChainConfig("amps=3\n"
                                        "awake=1\n"
                                        "busy.R_S_U=150\n"
                                        "amp1.ch2.transducer=4711,10.5,V/PA,100231\n"
                                        "amp1.ch3.transducer=2301, 1.02, C/M/S2\n"
                                        "amp1.ch2.overload=voltage\n"
                                        "amp1.ch16.overload=both\n"
                                        "amp1.ch4.set.G=G_10\n"
                                        "amp2.identification=TQRv40B\n"
                                        "amp2.quoted=1\n"
                                        "amp2.refuse=G, EN\n"
                                        "amp2.set.MUX=4\n"
                                        "amp3.ch2.aux=AUX3\n"
                                        "amp3.aux=AUX2,AUX2\n"
                                        "amp3.types=CC1,,CC1\n"
                                        "amp3.ch3.type=\n"
                                        "amp3.serial=424242\n"
                                        "amp3.number=2\n");
    ASSERT_EQ(options.amplifiers.size(), 3u);
    EXPECT_TRUE(options.awake);
    EXPECT_EQ(options.busyTimes["R_S_U"], std::chrono::milliseconds(150));
    const Rv40AmplifierSpec& amp1 = options.amplifiers[0];
    EXPECT_EQ(amp1.channels[1].transducer.type, "4711");
    EXPECT_EQ(amp1.channels[1].transducer.serial, "100231");
    EXPECT_EQ(amp1.channels[2].transducer.unit, "C/M/S2");
    // The fourth transducer field may be left out and the serial is then empty. The unit checked
    // above also shows that blanks after commas are dropped.
    EXPECT_EQ(amp1.channels[2].transducer.serial, "");
    // "voltage" sets just the one flag, while "both" on channel 16 sets the signal flag as well.
    EXPECT_TRUE(amp1.channels[1].voltageOverload);
    EXPECT_FALSE(amp1.channels[1].signalOverload);
    EXPECT_TRUE(amp1.channels[15].signalOverload);
    const Rv40AmplifierSpec& amp2 = options.amplifiers[1];
    EXPECT_EQ(amp2.identification, "TQRv40B");
    EXPECT_TRUE(amp2.quotedIdentification);
    // The set sorts its members, so the written order "G, EN" does not matter, and the blank
    // before EN must be gone.
    EXPECT_EQ(amp2.refused, (std::set<std::string>{"EN", "G"}));
    const Rv40AmplifierSpec& amp3 = options.amplifiers[2];
    // The two-entry list covers channels 1 and 2, channel 2 keeps its own AUX3, and channel 3 is
    // left with the name for no module.
    EXPECT_EQ(amp3.channels[0].aux, "AUX2");
    EXPECT_EQ(amp3.channels[1].aux, "AUX3");
    EXPECT_EQ(amp3.channels[2].aux, "N_A_F_M");
    // Channel 2 is empty through the gap in the list, channel 3 through its own key, which beats
    // the CC1 listed for it. Channel 4 lies past the list and keeps CC1.
    EXPECT_EQ(amp3.channels[1].type, "");
    EXPECT_EQ(amp3.channels[2].type, "");
    EXPECT_EQ(amp3.channels[3].type, "CC1");
    Rv40Chain chain(options);
    EXPECT_EQ(chain.Value(1, 4, "G"), "G_10");
    EXPECT_EQ(chain.Value(2, 0, "MUX"), "4");
    // The sensitivity is kept as text, so 10.5 comes back exactly as written.
    EXPECT_EQ(chain.Identified(1, 2).sensitivity, "10.5");
}

// The awake line is appended to the demonstration text, which therefore has to end with a line
// end. Otherwise the two would run together into one line.
TEST(SimChainConfig, TheSecondFamilysDemonstrationChain) {
    Rv40Chain chain(ParseRv40ChainConfig(Rv40DemoChain() + "awake=1\n"));
    ASSERT_EQ(chain.Size(), 3u);
    for (std::size_t amp = 1; amp <= 3; ++amp) {
        // Each amplifier needs a transducer on its first channel.
        EXPECT_TRUE(chain.Identified(amp, 1).Fitted()) << amp;
    }
    const Rv40ChainOptions options = ParseRv40ChainConfig(Rv40DemoChain());
    EXPECT_EQ(options.amplifiers[1].identification, "TQRv40B");
    EXPECT_EQ(options.amplifiers[2].channels[0].aux, "AUX2");
    EXPECT_EQ(chain.Value(3, 1, "A_F"), "A_X_F");
}

// Channels run from 1 to 16, so 17 and 0 are refused. A transducer needs a type and at least three
// fields, and the battery and number keys tried here are not accepted for this family.
TEST(SimChainConfig, SecondFamilyKeysNameTheLineTheyCannotUse) {
    const char* bad[] = {
        "amp1.ch17.aux=AUX1\n",         "amp1.ch0.aux=AUX1\n",
        "amp1.ch1.transducer=4711,1\n", "amp1.ch1.transducer=,1,V/PA\n",
        "amp1.ch1.overload=maybe\n",    "amp1.battery=1\n",
        "amp1.ch1.number=1\n",          "amps=1\namp2.id=1234567\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseRv40ChainConfig(text), std::invalid_argument);
    }
    // Seventeen module names for sixteen channels: a list that is too long is an error and is not
    // cut short.
    EXPECT_THROW(ParseRv40ChainConfig("amp1.aux=A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A\n"),
                 std::invalid_argument);
    // "none" is a word of its own: it needs no further fields and leaves the type empty.
    EXPECT_TRUE(ParseRv40ChainConfig("amp1.ch1.transducer=none\n")
                    .amplifiers[0]
                    .channels[0]
                    .transducer.type.empty());
    try {
        ParseRv40ChainConfig("amps=1\n\namp1.ch1.overload=x\n");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace tq::sim
