// The controller's parameter and amplifier-change events on the items: which cells take the
// parameter's state, which columns are refreshed in which order, and the overload hint that
// follows a mode change.

#include "document_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq::second_setup_program::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A hint as the table states it: the channel (1-based) and the column, or the overload hint.
struct ExpectedHint {
    int channel;
    int column; // -1: HINT_OVERLOAD
    bool operator==(const ExpectedHint&) const = default;
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages,
// so a mismatch reads as "{ch 4, -1}" and not as a dump of bytes.
void PrintTo(const ExpectedHint& hint, std::ostream* out) {
    *out << "{ch " << hint.channel << ", " << hint.column << "}";
}

// One case of the table: the event's parameter goes in, the cells that must take its state and the
// hints that must follow come out.
struct ParameterRow {
    const char* identifier;
    // 0 stands for a parameter of the whole amplifier.
    LONG channel; // of the parameter
    int cell;     // whose state is set
    // Channels, counted from 1, whose cell must show PARAMETER_CHANGED; empty when the event must
    // change no cell.
    std::vector<int> stateChannels;
    // In the order in which the view must receive them.
    std::vector<ExpectedHint> hints;
};

std::vector<ExpectedHint> EachChannel(int column) {
    std::vector<ExpectedHint> hints;
    for (int ch = 1; ch <= 16; ++ch) {
        hints.push_back({ch, column});
    }
    return hints;
}

std::vector<int> AllChannels() {
    std::vector<int> channels;
    for (int ch = 1; ch <= 16; ++ch) {
        channels.push_back(ch);
    }
    return channels;
}

class ParameterEventTest : public DocumentTest,
                           public ::testing::WithParamInterface<ParameterRow> {};

// Fires one parameter event at the second of two amplifiers, then compares the hints the view
// received and the state of every cell on both amplifiers with the row.
TEST_P(ParameterEventTest, SetsItsCellAndRefreshesItsColumns) {
    const ParameterRow& row = GetParam();
    MakeDocument();
    FakePort& port = AddProbedPort(3, 2, 1000);
    FakeAmplifier& amp = port.Amp(2);
    auto& parameter = amp.Parameter(row.identifier, row.channel);
    // The event carries only the parameter's pointer, so the state must be in place before firing
    // for get_State to answer it.
    parameter->state = rv40data::PARAMETER_CHANGED;
    // Drops the hints left by the set-up, so that the comparison below sees the event's hints
    // alone.
    hints->hints.clear();
    controller->FireParameterChanged(parameter.get());
    Deliver();

    std::vector<ExpectedHint> seen;
    for (const SeenHint& hint : hints->hints) {
        auto* channel = dynamic_cast<CAmpChan*>(hint.item);
        ASSERT_NE(channel, nullptr);
        // AmpItem and ChanItem count from 0, while port.Amp counts from 1: AmpItem(1) is the item
        // of port.Amp(2).
        EXPECT_EQ(channel->Amplifier(), &AmpItem(1)) << "the first amplifier is not touched";
        ASSERT_TRUE(hint.hint == HINT_PARAMETER || hint.hint == HINT_OVERLOAD);
        seen.push_back({channel->m_nChannel, hint.hint == HINT_OVERLOAD ? -1 : hint.column});
    }
    // Compares order and number as well, so a repeated, missing or additional refresh fails the
    // test.
    EXPECT_THAT(seen, ElementsAreArray(row.hints));
    for (int ch = 1; ch <= 16; ++ch) {
        const bool set = std::find(row.stateChannels.begin(), row.stateChannels.end(), ch) !=
                         row.stateChannels.end();
        // Walks all columns, not just the expected one, to catch a state written to a wrong cell.
        // For LU_C on channel 2 four columns are refreshed, yet only column 3 of that channel may
        // hold the state.
        for (int column = 0; column < kColumnCount; ++column) {
            EXPECT_EQ(ChanItem(1, ch - 1).GetCellState(column),
                      set && column == row.cell ? rv40data::PARAMETER_CHANGED : 0)
                << "channel " << ch << " column " << column;
            EXPECT_EQ(ChanItem(0, ch - 1).GetCellState(column), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Identifiers, ParameterEventTest,
    ::testing::Values(
        ParameterRow{"A_F", 5, 14, {5}, {{5, 14}}},
        // The state only in the type cell; the four cells that depend on the supply refreshed.
        ParameterRow{"LU_C", 2, 3, {2}, {{2, 3}, {2, 4}, {2, 5}, {2, 18}}},
        ParameterRow{"I_F", 9, 9, {9}, {{9, 9}}}, ParameterRow{"L_F_L", 1, 12, {1}, {{1, 12}}},
        ParameterRow{"G", 16, 15, {16}, {{16, 15}}},
        // The tacho is shown in the last channel's row, whatever channel the parameter names.
        ParameterRow{"T_O", 0, 0, {16}, {{16, 0}}}, ParameterRow{"T_O", 3, 0, {16}, {{16, 0}}},
        ParameterRow{"MUX", 0, 1, AllChannels(), EachChannel(1)},
        ParameterRow{"MODE", 4, 1, {4}, {{4, 1}, {4, -1}}}, ParameterRow{"XYZ", 4, 0, {}, {}}),
    [](const auto& info) {
        // Test names must be unique within the suite. T_O has two rows, so the one with channel 3
        // gets a name of its own. The std::string makes the comparison go by text and not by
        // pointer.
        return std::string(info.param.identifier == std::string("T_O") && info.param.channel != 0
                               ? "T_O_on_a_channel"
                               : info.param.identifier);
    });

// The supply refreshes columns 3, 4, 5 and 18 in that order, and the item remembers the one
// refreshed last. Parameter channel 6 is ChanItem(0, 5).
TEST_F(DocumentTest, AfterTheSupplyChangedTheLastColumnIsTheSerial) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 1000);
    controller->FireParameterChanged(port.Amp(1).Parameter("LU_C", 6).get());
    Deliver();
    EXPECT_EQ(ChanItem(0, 5).m_nLastColumn, 18);
}

// G belongs to a single channel, so channel 0 names no row here, unlike MUX and T_O, for which the
// table expects channel 0 to work.
TEST_F(DocumentTest, AParameterOnAChannelOutsideTheAmplifierChangesNothing) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 1000);
    hints->hints.clear();
    controller->FireParameterChanged(port.Amp(1).Parameter("G", 0).get());
    Deliver();
    EXPECT_THAT(hints->hints, IsEmpty());
}

// One kind of amplifier change and the column it must refresh.
struct ChangeRow {
    LONG change;
    int column; // -1: nothing
};

class AmplifierChangeTest : public DocumentTest, public ::testing::WithParamInterface<ChangeRow> {};

// The change is fired for channel 7, which is ChanItem(0, 6). Exactly one hint may follow, and
// since an amplifier change brings no parameter state, all cells of the row must stay at 0.
TEST_P(AmplifierChangeTest, RefreshesItsColumnWithoutAState) {
    const ChangeRow& row = GetParam();
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 1000);
    hints->hints.clear();
    controller->FireAmplifierChanged(port.amplifiers[0].get(), 7, row.change);
    Deliver();
    if (row.column < 0) {
        EXPECT_THAT(hints->hints, IsEmpty());
        return;
    }
    ASSERT_EQ(hints->hints.size(), 1u);
    EXPECT_EQ(hints->hints[0].hint, HINT_PARAMETER);
    EXPECT_EQ(hints->hints[0].item, &ChanItem(0, 6));
    EXPECT_EQ(hints->hints[0].column, row.column);
    for (int column = 0; column < kColumnCount; ++column) {
        EXPECT_EQ(ChanItem(0, 6).GetCellState(column), 0);
    }
}

// The rows with 0 and 6 check that other change numbers refresh nothing. The test names are built
// from the change number, so each number may appear only once.
INSTANTIATE_TEST_SUITE_P(
    ChangeTypes, AmplifierChangeTest,
    ::testing::Values(ChangeRow{rv40data::AMPLIFIER_POSITION, 2},
                      ChangeRow{rv40data::AMPLIFIER_TRANSDUCER_SENSITIVITY, 4},
                      ChangeRow{rv40data::AMPLIFIER_TRANSDUCER_SENSITIVITY_UNITS, 5},
                      ChangeRow{rv40data::AMPLIFIER_TRANSDUCER_SERIAL, 18},
                      ChangeRow{rv40data::AMPLIFIER_TRANSDUCER_TYPE, 3}, ChangeRow{0, -1},
                      ChangeRow{6, -1}),
    [](const auto& info) { return "type_" + std::to_string(info.param.change); });

// The second event replaces the current bits, while the latch collects both: the current value
// ends at 2 and the latch at 1 | 2 = 3. Resetting cuts the latch back to what is still current, 3
// to 2, and sends an overload hint for each of the sixteen channels.
TEST_F(DocumentTest, OverloadsSetTheCurrentBitsAndLatchThem) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 1000);
    controller->FireOverload(port.amplifiers[0].get(), 2, rv40data::OVERLOAD_SIGNAL);
    controller->FireOverload(port.amplifiers[0].get(), 2, rv40data::OVERLOAD_VOLTAGE);
    Deliver();
    CAmpChan& channel = ChanItem(0, 1);
    EXPECT_EQ(channel.GetOverload(), 2);
    EXPECT_EQ(channel.GetOverloadLatch(), 3);
    hints->hints.clear();
    doc->ExecuteCommand(ID_RESET_OVERLOADS);
    EXPECT_EQ(channel.GetOverloadLatch(), 2);
    EXPECT_EQ(hints->Count(HINT_OVERLOAD), 16);
}

} // namespace
} // namespace tq::second_setup_program::testing
