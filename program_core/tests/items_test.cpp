/*
 * Checks the item classes for ports, files, amplifiers and channels: their starting values,
 * identities, cell states, ownership and shown-row counters. Owners destroy their amplifiers and
 * these their channels, which is followed through one shared count of living items.
 */
#include "program_core/items.h"

#include "program_core/update_hints.h"

#include "test_items.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace tq::program_core {
namespace {

using namespace program_core::testing;

TEST(ProgramItemsTest, NewItemsStartEmptyWithOwnIdentities) {
    TestPort port;
    TestFile file;
    TestChannel channel;
    // Minus one stands for no port number and, below, for no row, since zero is a usable value for
    // a row.
    EXPECT_EQ(port.m_nPortNumber, -1);
    EXPECT_FALSE(port.m_bInTree);
    EXPECT_EQ(port.m_nShownRows, 0);
    EXPECT_TRUE(file.m_bNew);
    EXPECT_FALSE(file.m_bModified);
    EXPECT_EQ(channel.m_nRow, -1);
    EXPECT_EQ(channel.m_CellState.size(), kColumns);
    const std::set<ItemId> ids{port.Id(), file.Id(), channel.Id()};
    EXPECT_EQ(ids.size(), 3u);
    // An identity is never handed out again, even at a freed item's address.
    ItemId freed = 0;
    {
        TestChannel gone;
        freed = gone.Id();
    }
    TestChannel next;
    // Greater and not merely different: identities grow, so one kept from a destroyed item cannot
    // match a newer item.
    EXPECT_GT(next.Id(), freed);
}

TEST(ProgramItemsTest, CellStatesOfOneChannelAndOfAWholeAmplifier) {
    TestAmplifier amplifier(16);
    TestChannel& second = static_cast<TestChannel&>(amplifier.ChannelAt(1));
    second.SetCellState(18, 3);
    EXPECT_EQ(second.GetCellState(18), 3);
    EXPECT_EQ(second.GetCellState(0), 0);
    // Valid columns run from 0 to kColumns - 1; this and the next line try the first value beyond
    // each end.
    EXPECT_THROW(second.SetCellState(static_cast<int>(kColumns), 1), std::out_of_range);
    EXPECT_THROW(second.GetCellState(-1), std::out_of_range);

    amplifier.SetAllCellStates(CELL_STATE_OFFLINE);
    for (std::size_t k = 0; k < amplifier.ChannelCount(); ++k) {
        for (int column = 0; column < static_cast<int>(kColumns); ++column) {
            EXPECT_EQ(amplifier.ChannelAt(k).GetCellState(column), CELL_STATE_OFFLINE);
        }
    }
}

TEST(ProgramItemsTest, OwnersDestroyTheirAmplifiersAndTheseTheirChannels) {
    // The count is shared between tests, so it is set to zero before this test creates anything.
    ItemsAlive() = 0;
    {
        TestPort port;
        AddAmplifier(port);
        AddAmplifier(port);
        // An amplifier counts as 17 items, itself and its 16 channels. The port is alive here too
        // and is not counted.
        EXPECT_EQ(ItemsAlive(), 2 * 17);
        EXPECT_EQ(port.AmplifierCount(), 2u);
        port.m_Amplifiers[0]->DeleteChannels();
        // Deleting the channels leaves their amplifier in place: 34 - 16 = 18 items.
        EXPECT_EQ(ItemsAlive(), 2 * 17 - 16);
        EXPECT_EQ(port.m_Amplifiers[0]->ChannelCount(), 0u);
        port.DeleteAmplifiers();
        EXPECT_EQ(ItemsAlive(), 0);
        EXPECT_EQ(port.AmplifierCount(), 0u);
        TestFile file;
        AddAmplifier(file);
        EXPECT_EQ(ItemsAlive(), 17);
    }
    EXPECT_EQ(ItemsAlive(), 0);
}

TEST(ProgramItemsTest, TheShownCounterIsTheOwnersOfAPortOrAFile) {
    TestPort port;
    TestFile file;
    TestAmplifier amplifier(16);
    EXPECT_EQ(ShownCounterOf(&port), &port.m_nShownRows);
    EXPECT_EQ(ShownCounterOf(&file), &file.m_nShownRows);
    // An amplifier has no counter of its own, and neither does a null owner. Both give null, so a
    // caller has to know that the item is a port or a file before using the result.
    EXPECT_EQ(ShownCounterOf(&amplifier), nullptr);
    EXPECT_EQ(ShownCounterOf(nullptr), nullptr);
}

TEST(ProgramItemsTest, ShownAmplifiersArePortsBeforeFilesInTheirOwnersOrder) {
    TestPort first;
    TestPort second;
    TestFile file;
    // The third arguments 32, 0 and 16 are deliberately out of order: the expected a, b, c follows
    // the owners and not these numbers. The amplifiers added without that argument are left out of
    // the result.
    TestAmplifier* a = AddAmplifier(first, 0, 32);
    AddAmplifier(first);
    TestAmplifier* b = AddAmplifier(second, 0, 0);
    TestAmplifier* c = AddAmplifier(file, 0, 16);
    AddAmplifier(file);
    const std::vector<TestPort*> ports{&first, &second};
    const std::vector<TestFile*> files{&file};
    EXPECT_EQ(ShownAmplifiers(ports, files), (std::vector<AmplifierItemBase*>{a, b, c}));
    EXPECT_TRUE(ShownAmplifiers(std::vector<TestPort*>{}, std::vector<TestFile*>{}).empty());
}

} // namespace
} // namespace tq::program_core
