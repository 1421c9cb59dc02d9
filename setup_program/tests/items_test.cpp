// The program items alone: the sinks' identity and counting, the overload and cell
// operations, and a data set built from a setup file's amplifier.

#include "document_fixture.h"

namespace tq::setup_program::testing {
namespace {

// The sink is a member of the port and lives exactly as long as it does, so reference counting
// must not control its lifetime.
TEST(ComSinkTest, AnswersItsOwnInterfaceAndIUnknownOnlyAndCountsNothing) {
    CComPort port;
    IPortEvents* sink = &port.m_PortEvents;
    void* out = nullptr;
    EXPECT_EQ(sink->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, sink);
    EXPECT_EQ(sink->QueryInterface(IID_IPortEvents, &out), S_OK);
    EXPECT_EQ(out, sink);
    // COM requires the out pointer to be null after a refusal. It still held the sink from the
    // call before, so the null shows that it was reset.
    EXPECT_EQ(sink->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(sink->QueryInterface(IID_IChannelEvents, &out), E_NOINTERFACE);
    // Repeated to show that the answers are constants: a real count would still pass a single
    // round.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sink->AddRef(), 2u);
        EXPECT_EQ(sink->Release(), 1u);
    }
    port.m_PortEvents.Unadvise(); // never advised: nothing to do
    EXPECT_EQ(port.m_PortEvents.ConnectionCount(), 0u);
}

TEST(AmpChanTest, OverloadFlags) {
    CAmpChan channel;
    // The first argument is the indicator and the second its state. Indicator 1 stays on, while 3
    // goes on and off again.
    channel.SetOverload(1, 1);
    channel.SetOverload(3, 1);
    channel.SetOverload(3, 0); // over now, still latched
    // Still set, because indicator 1 is on.
    EXPECT_TRUE(channel.m_bOverload);
    // Drops the latches of indicators that are no longer current: 3 loses its latch and 1 keeps
    // it.
    channel.ClearInactiveLatches();
    EXPECT_TRUE(channel.IsOverloadLatched(1));
    EXPECT_TRUE(channel.IsOverloadCurrent(1));
    EXPECT_FALSE(channel.IsOverloadLatched(3));

    // Zero ends the current overloads but leaves the latches. m_bOverload follows the current
    // state, so it is false while indicator 1 is still latched.
    channel.SetOverloadCurrent(0);
    EXPECT_FALSE(channel.IsOverloadCurrent(1));
    EXPECT_TRUE(channel.IsOverloadLatched(1));
    EXPECT_FALSE(channel.m_bOverload);

    // A non-zero value turns on every indicator and latches it too.
    channel.SetOverloadCurrent(1);
    for (int indicator = 0; indicator < kOverloadIndicators; ++indicator) {
        EXPECT_TRUE(channel.IsOverloadCurrent(indicator));
        EXPECT_TRUE(channel.IsOverloadLatched(indicator));
    }
    // Unlike SetOverloadCurrent(0), this also removes the latches.
    channel.ClearOverloads();
    for (int indicator = 0; indicator < kOverloadIndicators; ++indicator) {
        EXPECT_FALSE(channel.IsOverloadLatched(indicator));
    }
    EXPECT_FALSE(channel.m_bOverload);
}

TEST(AmpChanTest, StartsEmpty) {
    CAmpChan channel;
    // Row 0 is a valid row, so -1 stands for having none.
    EXPECT_EQ(channel.m_nRow, -1);
    EXPECT_EQ(channel.m_nPeakLevel, 0);
    EXPECT_EQ(channel.m_nPeakHold, 0);
    for (int column = 0; column < kGridColumnCount; ++column) {
        EXPECT_EQ(channel.GetCellState(column), 0);
    }
}

TEST_F(DocumentTest, ADataSetHasTheChannelsTheFileReportsAllInTheDataSetState) {
    MakeDocument();
    // Serial 4321 with four channels, which is the count the data set has to read back.
    const Fake<FakeAmplifier> stored = MakeFake<FakeAmplifier>(script, 4321, 1, 4);
    {
        CCondAmp dataSet(stored.get(), doc->Dispatcher());
        EXPECT_EQ(dataSet.m_nKind, ITEM_DATA_SET);
        EXPECT_EQ(dataSet.m_nFirstRow, -1);
        // One connection on the amplifier itself and, checked below, four on each channel.
        EXPECT_EQ(stored->OwnerSinks(), 1u);
        ASSERT_EQ(dataSet.m_Channels.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            CAmpChan& channel = *dataSet.m_Channels[k];
            // Channel numbers start at 1 while the vector starts at 0, so entry 0 is channel 1.
            EXPECT_EQ(channel.m_nChannel, static_cast<int>(k + 1));
            EXPECT_EQ(channel.m_pParent, &dataSet);
            EXPECT_EQ(stored->channels[k]->Sinks(), 4u);
            for (int column = 0; column < kGridColumnCount; ++column) {
                EXPECT_EQ(channel.GetCellState(column), CELL_STATE_DATA_SET);
            }
        }
    }
    // Destroying the item unadvised every connection.
    EXPECT_EQ(stored->OwnerSinks(), 0u);
    for (const Fake<FakeChannel>& channel : stored->channels) {
        EXPECT_EQ(channel->Sinks(), 0u);
    }
}

TEST_F(DocumentTest, ADataSetThatCannotBeBuiltLeavesNoConnection) {
    MakeDocument();
    const Fake<FakeAmplifier> stored = MakeFake<FakeAmplifier>(script, 4321, 1, 4);
    stored->failChannelsFrom = 3;
    // C++ does not run the destructor of an object whose constructor throws. Connections already
    // made must therefore be undone by the members or by the constructor itself.
    EXPECT_THROW(CCondAmp(stored.get(), doc->Dispatcher()), ComError);
    EXPECT_EQ(stored->OwnerSinks(), 0u);
    for (const Fake<FakeChannel>& channel : stored->channels) {
        EXPECT_EQ(channel->Sinks(), 0u);
    }
}

} // namespace
} // namespace tq::setup_program::testing
