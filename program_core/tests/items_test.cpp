#include "program_core/items.h"

#include "program_core/update_hints.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace tq::program_core {
namespace {

constexpr std::size_t kColumns = 19;

// Counts the items alive, to see what an owner destroys.
int g_alive = 0;

class TestChannel : public ChannelItemBase {
public:
    TestChannel() : ChannelItemBase(kColumns) { ++g_alive; }
    ~TestChannel() override { --g_alive; }
};

class TestAmplifier : public AmplifierItem<TestChannel> {
public:
    explicit TestAmplifier(int channels) {
        ++g_alive;
        for (int k = 1; k <= channels; ++k) {
            auto* channel = new TestChannel;
            channel->m_nChannel = k;
            channel->m_pParent = this;
            m_Channels.push_back(channel);
        }
    }
    ~TestAmplifier() override { --g_alive; }
};

class TestPort : public PortItem<TestAmplifier> {};
class TestFile : public FileItem<TestAmplifier> {};

TestAmplifier* AddAmplifier(AmplifierOwnerBase& owner, std::vector<TestAmplifier*>& amplifiers,
                            int firstRow) {
    auto* amplifier = new TestAmplifier(16);
    amplifier->m_pParent = &owner;
    amplifier->m_nFirstRow = firstRow;
    amplifiers.push_back(amplifier);
    return amplifier;
}

TEST(ProgramItemsTest, NewItemsStartEmptyWithOwnIdentities) {
    TestPort port;
    TestFile file;
    TestChannel channel;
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
    EXPECT_GT(next.Id(), freed);
}

TEST(ProgramItemsTest, CellStatesOfOneChannelAndOfAWholeAmplifier) {
    TestAmplifier amplifier(16);
    TestChannel& second = static_cast<TestChannel&>(amplifier.ChannelAt(1));
    second.SetCellState(18, 3);
    EXPECT_EQ(second.GetCellState(18), 3);
    EXPECT_EQ(second.GetCellState(0), 0);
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
    g_alive = 0;
    {
        TestPort port;
        AddAmplifier(port, port.m_Amplifiers, -1);
        AddAmplifier(port, port.m_Amplifiers, -1);
        EXPECT_EQ(g_alive, 2 * 17);
        EXPECT_EQ(port.AmplifierCount(), 2u);
        port.m_Amplifiers[0]->DeleteChannels();
        EXPECT_EQ(g_alive, 2 * 17 - 16);
        EXPECT_EQ(port.m_Amplifiers[0]->ChannelCount(), 0u);
        port.DeleteAmplifiers();
        EXPECT_EQ(g_alive, 0);
        EXPECT_EQ(port.AmplifierCount(), 0u);
        TestFile file;
        AddAmplifier(file, file.m_Amplifiers, -1);
        EXPECT_EQ(g_alive, 17);
    }
    EXPECT_EQ(g_alive, 0);
}

TEST(ProgramItemsTest, TheShownCounterIsTheOwnersOfAPortOrAFile) {
    TestPort port;
    TestFile file;
    TestAmplifier amplifier(16);
    EXPECT_EQ(ShownCounterOf(&port), &port.m_nShownRows);
    EXPECT_EQ(ShownCounterOf(&file), &file.m_nShownRows);
    EXPECT_EQ(ShownCounterOf(&amplifier), nullptr);
    EXPECT_EQ(ShownCounterOf(nullptr), nullptr);
}

TEST(ProgramItemsTest, ShownAmplifiersArePortsBeforeFilesInTheirOwnersOrder) {
    TestPort first;
    TestPort second;
    TestFile file;
    TestAmplifier* a = AddAmplifier(first, first.m_Amplifiers, 32);
    AddAmplifier(first, first.m_Amplifiers, -1);
    TestAmplifier* b = AddAmplifier(second, second.m_Amplifiers, 0);
    TestAmplifier* c = AddAmplifier(file, file.m_Amplifiers, 16);
    AddAmplifier(file, file.m_Amplifiers, -1);
    const std::vector<TestPort*> ports{&first, &second};
    const std::vector<TestFile*> files{&file};
    EXPECT_EQ(ShownAmplifiers(ports, files), (std::vector<AmplifierItemBase*>{a, b, c}));
    EXPECT_TRUE(ShownAmplifiers(std::vector<TestPort*>{}, std::vector<TestFile*>{}).empty());
}

} // namespace
} // namespace tq::program_core
