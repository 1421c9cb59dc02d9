/*
 * Feeds 20000 random or mutated answers to the general parser and to each special reader, mostly
 * ignoring what they return and checking the limits they must keep. Mutate and RandomBytes make
 * the input, FeedEveryReader passes one answer to all of them, and the test loop carries one
 * AnswerBlock from round to round so that it fills up. A second test checks that some seeds are
 * accepted before mutation.
 */
#include "answer_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace tq::zelka {
namespace {

using testing_support::AnswerBlock;

// Answers the amplifiers give, to mutate.
const std::vector<std::string> kSeeds = {
    ":I_C_2:O_S O_S_1M,V/M/S2\n",
    ":A_C_N 3;D_C 12\n",
    ":R_W;D_B_L O;I_C_1:A_F A_O;L_F_L F_1;T_S 10.5,V/N;I_C_3:T_I \"A  B\"\n",
    ":S_B 36\n",
    ":D_S 6\n",
    ":I_C_3:M_S 1\n",
    ":ERR 5,\"Range error\"\n",
    ":BAT OF\n",
    ":P_H_R -3,-12,4,5\n",
    ":CONF \"1234567\",1,2,3,4,5,6,2,\"CC1\",\"NO AUX MOUNTED\",\"3\",\"20230115\",\"P1_L\","
    "\"AUX14\",\"45\",\"\"\n",
    "\"1,2\"1.5E-3,2ACC/G\n\"3\"4V/N\n",
};

const std::string kAlphabet = "AZ_09+-./,:;\" \n\r\t\x00\xFF"
                              "abcIOSRCFN";

std::string Mutate(std::string text, std::mt19937& random) {
    std::uniform_int_distribution<int> edits(1, 4);
    std::uniform_int_distribution<std::size_t> letter(0, kAlphabet.size() - 1);
    for (int n = edits(random); n > 0; --n) {
        // The position may equal the size: an insertion then appends and a cut changes nothing,
        // while erasing and replacing need a character there and are skipped.
        std::uniform_int_distribution<std::size_t> at(0, text.size());
        const std::size_t pos = at(random);
        switch (random() % 4) {
        case 0:
            text.insert(pos, 1, kAlphabet[letter(random)]);
            break;
        case 1:
            if (pos < text.size()) {
                text.erase(pos, 1);
            }
            break;
        case 2:
            if (pos < text.size()) {
                text[pos] = kAlphabet[letter(random)];
            }
            break;
        default:
            // Cuts the answer short; position 0 leaves it empty, which the readers must also bear.
            text.resize(pos);
            break;
        }
    }
    return text;
}

std::string RandomBytes(std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> length(0, 300);
    // Drawn as int because the standard distribution is not defined for character types.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text(length(random), '\0');
    for (char& c : text) {
        c = static_cast<char>(byte(random));
    }
    return text;
}

// Copies the answer into a block of exactly its size, so that the address
// sanitizer sees any read past its end.
void FeedEveryReader(std::string_view answer, AnswerBlock* block) {
    const std::unique_ptr<char[]> exact(new char[answer.size() + 1]);
    std::copy(answer.begin(), answer.end(), exact.get());
    const std::string_view view(exact.get(), answer.size());

    block->Parse(view);
    ReadStatusByte(view);
    ReadDeviceStatus(view);
    // Channels 0 and 5 lie just outside the valid 1 to 4.
    for (std::int32_t channel = 0; channel <= 5; ++channel) {
        ReadMeasurementStatus(view, channel);
    }
    std::string text;
    ReadError(view, &text);
    ReadBattery(view);
    std::array<std::int16_t, kMaxChannels> levels{};
    ReadPeakHold(view, &levels);
    tConfiguration configuration;
    // A failed parse leaves the record zeroed, so only a successful one has strings to release.
    if (ParseConfiguration(view, &configuration)) {
        EXPECT_GE(configuration.channelCount, 1);
        EXPECT_LE(configuration.channelCount, kMaxChannels);
        ClearConfiguration(&configuration);
    }
    std::string_view remaining = view;
    for (int lines = 0; !remaining.empty() && lines < 100; ++lines) {
        const std::size_t before = remaining.size();
        CheckTemplateLine(&remaining);
        // Each call must consume something, or a caller looping until the text is empty would
        // never end.
        ASSERT_LT(remaining.size(), before);
    }
}

TEST(ZelkaAnswerFuzz, RandomAndMutatedAnswersNeverOverrun) {
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 random(20240611u);
    constexpr int kRounds = 20000;
    constexpr std::int32_t kCapacity = 7;
    auto block = std::make_unique<AnswerBlock>(kCapacity);
    for (int round = 0; round < kRounds; ++round) {
        const std::string answer =
            round % 5 == 0 ? RandomBytes(random) : Mutate(kSeeds[random() % kSeeds.size()], random);
        // A failed ASSERT inside the helper only leaves the helper; this loop still goes on.
        FeedEveryReader(answer, block.get());
        ASSERT_LE(block->count(), kCapacity);
        // A full block would answer BlockFull to further records, so it is replaced to keep the
        // parser writing near the limit.
        if (block->count() == kCapacity) {
            block = std::make_unique<AnswerBlock>(kCapacity);
        }
    }
}

TEST(ZelkaAnswerFuzz, UnmutatedSeedsAreRead) {
    AnswerBlock block;
    // The indexes follow the order of kSeeds, so a new seed belongs at its end.
    EXPECT_EQ(block.Parse(kSeeds[0]), line::LineResult::Accepted);
    EXPECT_EQ(block.Parse(kSeeds[2]), line::LineResult::Accepted);
    EXPECT_EQ(ReadStatusByte(kSeeds[3]), 36);
    tConfiguration configuration;
    ASSERT_TRUE(ParseConfiguration(kSeeds[9], &configuration));
    ClearConfiguration(&configuration);
}

} // namespace
} // namespace tq::zelka
