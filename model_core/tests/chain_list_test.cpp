// The chain list: amplifiers by number with their round, replaced and taken off whole.
#include "model_core/chain_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace tq::model_core {
namespace {

using Ref = std::shared_ptr<int>;

// Makes a separately owned int for each serial, so a test can tell by value which amplifier it got
// back.
ChainList<Ref>::Chain Chain(std::initializer_list<int> serials) {
    ChainList<Ref>::Chain chain;
    for (int serial : serials) {
        chain.push_back(std::make_shared<int>(serial));
    }
    return chain;
}

TEST(ChainListTest, AmplifiersByNumberWithTheirRound) {
    ChainList<Ref> list;
    EXPECT_FALSE(list.At(1));
    EXPECT_TRUE(list.Replace(Chain({11, 12, 13}), 4).empty());
    unsigned round = 0;
    ASSERT_TRUE(list.At(2, &round));
    EXPECT_EQ(*list.At(2), 12);
    EXPECT_EQ(round, 4u);
    // Numbers start at 1, so 0 and -1 lie before the chain of three and 4 lies just past it.
    for (LONG outside : {0, -1, 4}) {
        EXPECT_FALSE(list.At(outside)) << outside;
    }
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Snapshot().size(), 3u);

    // The old chain comes back whole, and its serials stay readable because the returned vector
    // now holds the references.
    const auto replaced = list.Replace(Chain({21}), 5);
    ASSERT_EQ(replaced.size(), 3u);
    EXPECT_EQ(*replaced[0], 11);
    EXPECT_EQ(*list.At(1, &round), 21);
    EXPECT_EQ(round, 5u);
    EXPECT_EQ(list.Clear().size(), 1u);
    EXPECT_EQ(list.Count(), 0);
}

// Each case cuts a fresh chain of 11, 12, 13. Losing number 2 gives back 12 and 13 in chain order
// and leaves one amplifier; numbers 0 and 4 lie outside the chain and take nothing.
TEST(ChainListTest, TheTailComesOffFromTheLostAmplifierOn) {
    const struct {
        const char* name;
        LONG lost;
        std::vector<int> tail;
        LONG left;
    } kCases[] = {
        {"the last", 3, {13}, 2},    {"from the second", 2, {12, 13}, 1},
        {"all", 1, {11, 12, 13}, 0}, {"beyond the chain", 4, {}, 3},
        {"no amplifier", 0, {}, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ChainList<Ref> list;
        list.Replace(Chain({11, 12, 13}), 2);
        unsigned round = 0;
        const auto tail = list.TakeTail(c.lost, &round);
        std::vector<int> serials;
        for (const Ref& amp : tail) {
            serials.push_back(*amp);
        }
        EXPECT_EQ(serials, c.tail);
        EXPECT_EQ(list.Count(), c.left);
        // TakeTail writes the round before it checks the number, so the cases outside the chain
        // report it too.
        EXPECT_EQ(round, 2u);
    }
}

// A worker reports while clients walk and probe (run under the thread sanitizer).
TEST(ChainListTest, ReadersAndWritersAtOnce) {
    ChainList<Ref> list;
    std::thread writer([&] {
        for (unsigned round = 1; round < 300; ++round) {
            // A reader may see three amplifiers after this call and one after the next. The
            // references a Snapshot copied keep their amplifiers alive through both.
            list.Replace(Chain({1, 2, 3}), round);
            list.TakeTail(2);
        }
    });
    for (int i = 0; i < 300; ++i) {
        for (const Ref& amp : list.Snapshot()) {
            EXPECT_TRUE(amp);
        }
        list.At(1);
    }
    writer.join();
}

} // namespace
} // namespace tq::model_core
