/*
 * Throws damaged answers at the answer readers and checks limits that hold whatever the text says.
 * One test draws random bytes or garbles a seed and passes the result to the general parser, the
 * single-answer readers and the template line splitter in turn. Its record block lives on across
 * rounds, so parsing also meets a partly filled block. The other test reads three seeds undamaged,
 * because garbling says little if the seeds themselves are refused.
 */
#include "answer_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tq::rv40 {
namespace {

using testing_support::RecordBlock;

std::string SixteenEntries() {
    std::string text;
    for (int i = 0; i < kMaxChannels; ++i) {
        // Even entries run from AUX0 to AUX14, odd ones carry an empty type, and the last entry
        // ends the line instead of adding a comma.
        text += (i % 2 == 0 ? "\"CC1\",AUX" + std::to_string(i % 15) : "\"\",N_A_F_M") +
                std::string(i + 1 < kMaxChannels ? "," : "\n");
    }
    return text;
}

// Answers the amplifiers give, to mutate.
const std::vector<std::string> kSeeds = {
    ":I_C_12:G G_10\n",
    ":A_I_C:I_F ON\n",
    ":R_W;T_O OF;I_C_1:A_F A_O;T_S 10.5,V/N;I_C_16:T_S_N 12345;A_A_C:A_F N_A_F_M\n",
    ":S_B 48\n",
    ":D_S 1\n",
    ":A_O 3, 5\n",
    ":A_O 0x10\n",
    ":ERR 5,\"Range error\"\n",
    ":CONF \"1234567\",1,2,3,4,5,6,1," + SixteenEntries(),
    "\"1,2\"1.5E-3,2ACC/G\n",
};

// Characters that matter to the readers, and a few that never belong.
constexpr std::string_view kNoise = "AZ_09+-./,:;\" \n\r\t\xFF"
                                    "xabcIONRC";

// A garbled form of a seed: cut short, characters swapped for noise, or the
// front of one answer joined to the back of another.
std::string Garble(std::mt19937& random) {
    auto pick = [&random](std::size_t size) {
        // Both ends are included, so an index into a string needs size() - 1, while a length or
        // cut position may be size() itself.
        return std::uniform_int_distribution<std::size_t>(0, size)(random);
    };
    std::string text = kSeeds[pick(kSeeds.size() - 1)];
    const std::string& other = kSeeds[pick(kSeeds.size() - 1)];
    switch (pick(3)) {
    case 0:
        text.resize(pick(text.size()));
        break;
    case 1:
        text = text.substr(0, pick(text.size())) + other.substr(pick(other.size()));
        break;
    // Takes 2 and 3, so about half of the garbled answers get one to four swapped characters.
    default:
        for (std::size_t n = 1 + pick(3); n > 0 && !text.empty(); --n) {
            text[pick(text.size() - 1)] = kNoise[pick(kNoise.size() - 1)];
        }
        if (pick(4) == 0) {
            // kNoise is built from a literal and ends before its terminator, so a null character
            // has to be put in separately.
            text.insert(pick(text.size()), 1, '\0');
        }
        break;
    }
    return text;
}

// Hands the answer to every reader from a buffer of exactly its size, so that
// the address sanitizer sees any read past its end.
void ReadEverywhere(const std::string& answer, RecordBlock* block) {
    const auto exact = std::make_unique<char[]>(answer.size() + 1);
    std::copy(answer.begin(), answer.end(), exact.get());
    const std::string_view view(exact.get(), answer.size());

    block->Parse(view);
    ReadStatusByte(view);
    ReadDeviceStatus(view);
    std::string text;
    ReadErrorAnswer(view, &text);
    AllOverloadAnswer masks;
    ReadAllOverload(view, &masks);
    CheckIdentification(view);
    tConfiguration configuration;
    if (ParseConfiguration(view, &configuration)) {
        ASSERT_NE(configuration.channels[kMaxChannels - 1].auxFilter, nullptr);
        ClearConfiguration(&configuration);
    }
    std::string_view remaining = view;
    // Each call must shorten the rest, or a caller looping until it is empty would hang; 100 lines
    // bound the work per answer.
    for (int lines = 0; !remaining.empty() && lines < 100; ++lines) {
        const std::size_t before = remaining.size();
        TakeTemplateLine(&remaining);
        ASSERT_LT(remaining.size(), before);
    }
}

TEST(Rv40AnswerFuzz, GarbledAnswersNeverOverrun) {
    std::mt19937 random(20261219u);
    // Seed 2 alone makes seven records, so nine are soon used up and the full-block path is
    // reached often.
    constexpr std::int32_t kCapacity = 9;
    auto block = std::make_unique<RecordBlock>(kCapacity);
    std::uniform_int_distribution<std::size_t> length(0, 300);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 20000; ++round) {
        std::string answer;
        if (round % 5 == 0) {
            answer.resize(length(random));
            for (char& c : answer) {
                c = static_cast<char>(byte(random));
            }
        } else {
            answer = Garble(random);
        }
        ReadEverywhere(answer, block.get());
        ASSERT_LE(block->count(), kCapacity);
        if (block->count() == kCapacity) {
            // A full block refuses further records, so later rounds would test little without a
            // new one.
            block = std::make_unique<RecordBlock>(kCapacity);
        }
    }
}

TEST(Rv40AnswerFuzz, UnmutatedSeedsAreRead) {
    RecordBlock block;
    // Seeds are picked by position, so one inserted earlier in kSeeds shifts these indices.
    EXPECT_EQ(block.Parse(kSeeds[2]), line::LineResult::Accepted);
    EXPECT_EQ(block.count(), 7);
    AllOverloadAnswer masks;
    EXPECT_TRUE(ReadAllOverload(kSeeds[6], &masks));
    tConfiguration configuration;
    ASSERT_TRUE(ParseConfiguration(kSeeds[8], &configuration));
    ClearConfiguration(&configuration);
}

} // namespace
} // namespace tq::rv40
