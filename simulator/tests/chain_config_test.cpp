#include "simulator/chain_config.h"

#include <gtest/gtest.h>

namespace tq::sim {
namespace {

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
    EXPECT_EQ(options.amplifiers[0].channels.size(), 2u);
    const auto& amp2 = options.amplifiers[1];
    EXPECT_EQ(amp2.id, "2345678");
    ASSERT_EQ(amp2.channels.size(), 3u);
    EXPECT_EQ(amp2.channels[0].aux, "AUX3");
    EXPECT_EQ(amp2.channels[2].values.at("O_S"), "O_S_10");
    EXPECT_EQ(amp2.values.at("D_C"), "20");
    EXPECT_FALSE(options.amplifiers[2].battery);
    EXPECT_EQ(options.amplifiers[2].channels[0].calibrationDate, "20240131");
    ZelkaChain chain(options);
    EXPECT_EQ(chain.Value(2, 3, "O_S"), "O_S_10");
}

// Keys that start like a channel position but are not one ("channels" after "amp1.").
TEST(SimChainConfig, AmplifierKeysThatLookLikeAChannelPosition) {
    auto options = ParseZelkaChainConfig("amp1.channels=CC1\n");
    ASSERT_EQ(options.amplifiers.size(), 1u);
    ASSERT_EQ(options.amplifiers[0].channels.size(), 1u);
    EXPECT_EQ(options.amplifiers[0].channels[0].type, "CC1");
    EXPECT_THROW(ParseZelkaChainConfig("amp1.chx=1\n"), std::invalid_argument);
    EXPECT_THROW(ParseZelkaChainConfig("amp1.ch=1\n"), std::invalid_argument);
}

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

} // namespace
} // namespace tq::sim
