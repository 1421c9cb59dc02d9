// The second program's cells on a fake amplifier: texts, images, editors, choices, writes,
// undo, "Set all channels", the cell menu, colours and the drawn overload cell.

#include "fake_rv40.h"

#include "second_setup_program/hovlek_grid_cells.h"

#include "test_support/comma_locale.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace tq::second_setup_program::testing {
namespace {

// Looks at the stored value directly, not through the grid's functions under test.
std::string ValueTextOfFake(const Fake<FakeParameter>& parameter) {
    return TextOfVariant(parameter->value);
}

// Each test gets a fresh amplifier with the default values and an empty journal, so no test
// depends on another.
class CellsTest : public ::testing::Test {
protected:
    // The row holds only a plain pointer; the fixture's amp keeps the object alive for the length
    // of the test.
    GridChannel Row(int channel, int state = kAmpOnline) const {
        return {amp.get(), channel, state, QStringLiteral("COM3")};
    }
    FakeRv40Amplifier::Channel& Ch(int channel) { return amp->At(channel); }
    std::vector<std::string>& Calls() { return amp->journal.calls; }

    Fake<FakeRv40Amplifier> amp = MakeFake<FakeRv40Amplifier>();
};

// Sets up channel 5 so that each column with a source in the model has a text of its own, which
// exposes a mixed-up column code.
TEST_F(CellsTest, CellTextOfEveryColumnCode) {
    // The "Amp" text joins port, number in the chain and serial number: "COM3 - 2 - 12345".
    amp->number = 2;
    // The multiplexer is put on the row's own channel, which adds "MUX" to the channel text.
    amp->mux->value = Variant(5);
    Ch(5).position = "left wing";
    // 0.0105 is 10.5 thousandths and must read "10.500 m".
    Ch(5).sensitivity = 0.0105;
    Ch(5).serial = "T-991";
    Ch(5).inputFloating->value = Variant(u"O");
    const struct {
        int code;
        const char* text;
    } rows[] = {
        {kColAmp, "COM3 - 2 - 12345"},
        {kColChannel, " 5  MUX"},
        {kColPosition, "left wing"},
        {kColSupply, "Voltage"},
        {kColSensitivity, "10.500 m"},
        {kColUnits, "V/g"},
        {kColSupplyVoltage, ""},
        {kColCableLength, ""},
        {kColPolarity, ""},
        {kColInputFloating, "Yes"},
        {kColOutputFloating, ""},
        {kColApplicationCorrection, ""},
        {kColHighPass, "1 Hz"},
        {kColLowPass, ""}, // this model has no low-pass filter
        {kColAuxFilter, "Off"},
        {kColGain, "0 dB"},
        {kColPeakLevel, ""},
        {kColOverload, ""},
        {kColSerial, "T-991"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(GetCellText(Row(5), row.code), QString::fromUtf8(row.text)) << row.code;
    // The table has to grow with the catalogue: a new column without a row here fails the test.
    EXPECT_EQ(std::size(rows), static_cast<std::size_t>(kColumnCount));
}

// Covers the texts that depend on a second value, such as the multiplexer or the transducer type,
// and the cells that must stay empty.
TEST_F(CellsTest, CellTextEdgeCases) {
    amp->mux->value = Variant(5);
    // The multiplexer is on 5, so neither row carries "MUX". The number is padded to two places,
    // which keeps 3 and 12 aligned.
    EXPECT_EQ(GetCellText(Row(12), kColChannel), QStringLiteral("12  "));
    EXPECT_EQ(GetCellText(Row(3), kColChannel), QStringLiteral(" 3  "));
    EXPECT_EQ(GetCellText(Row(3), kColSensitivity), QString()); // 0.0
    EXPECT_EQ(GetCellText(Row(3), kColInputFloating), QStringLiteral("No"));

    // Supply: voltage, current, an identified transducer's type, any other value's text.
    Ch(3).supply->value = Variant(u"O");
    EXPECT_EQ(GetCellText(Row(3), kColSupply), QStringLiteral("Lumivo"));
    // With the supply still at "O", an identified transducer replaces "Lumivo" by its type number.
    Ch(3).transducerType = 7;
    EXPECT_EQ(GetCellText(Row(3), kColSupply), QStringLiteral("7"));
    // A value that is neither "O" nor "OF" shows the parameter's display text, even though the
    // type is still 7.
    Ch(3).supply->value = Variant(u"X");
    Ch(3).supply->valueText = "unknown";
    EXPECT_EQ(GetCellText(Row(3), kColSupply), QStringLiteral("unknown"));

    // A null text reads empty; no aux module and no aux parameter show nothing.
    Ch(3).gain->valueText.reset();
    EXPECT_EQ(GetCellText(Row(3), kColGain), QString());
    // The parameter still has the text "Off" here, so the empty cell comes from the module type
    // alone. Channel 4 below also lacks the parameter and must not raise an error.
    Ch(3).auxType = "N_A_F_M";
    EXPECT_EQ(GetCellText(Row(3), kColAuxFilter), QString());
    Ch(4).auxType = "NO_AUX_FILTER_MOUNTED";
    Ch(4).auxFilter = nullptr;
    EXPECT_EQ(GetCellText(Row(4), kColAuxFilter), QString());
}

// Checks which condition wins when several apply to one channel image.
TEST_F(CellsTest, ImagesOfTheChannelAndTachoCells) {
    EXPECT_EQ(ChannelImage(Row(1), 0), kImageChannel);
    EXPECT_EQ(ChannelImage(Row(1), 1), kImageChannelOverload);
    // Offline wins over an overload, which has no meaning while the amplifier cannot be read.
    EXPECT_EQ(ChannelImage(Row(1, kAmpOffline), 1), kImageChannelOffline);
    EXPECT_EQ(ChannelImage(Row(1, kAmpDataSet), 0), kImageChannelDataSet);
    Ch(1).mode->value = Variant(u"MODE_DI");
    EXPECT_EQ(ChannelImage(Row(1), 0), kImageChannelDisabled);
    // A disabled channel keeps its image even with both overload bits set.
    EXPECT_EQ(ChannelImage(Row(1), 3), kImageChannelDisabled);

    // The fake starts the tacho at "OF"; the image follows the parameter's value, not the
    // channel's.
    EXPECT_EQ(TachoImage(Row(16)), kImageTachoOff);
    amp->tacho->value = Variant(u"O");
    EXPECT_EQ(TachoImage(Row(16)), kImageTachoOn);

    // These two functions get only the amplifier's state, so the image of a new row needs no model
    // call.
    EXPECT_EQ(FirstRowImage(kAmpOnline), kImageAmplifier);
    EXPECT_EQ(FirstRowImage(kAmpOffline), kImageAmplifierOffline);
    EXPECT_EQ(FirstRowImage(kAmpDataSet), kImageAmplifierDataSet);
    EXPECT_EQ(InsertedChannelImage(kAmpOffline), kImageChannelOffline);
    EXPECT_EQ(InsertedChannelImage(kAmpDataSet), kImageChannelDataSet);
}

// Pairs each accepted prefix with its factor and lists the texts that must be refused. A missing
// number, a decimal comma and the words "nan" and "inf" give no value, while an unknown letter is
// simply ignored.
TEST(ParseEngineeringTest, NumbersWithPrefixes) {
    const struct {
        const char* text;
        std::optional<double> value;
    } rows[] = {
        {"2.5 m", 0.0025},       {"2.5", 2.5},
        {"2.5 q", 2.5}, // no prefix letter: the number as it stands
        {"2.5m", 0.0025},        {"  10 k", 10e3},
        {"+3 M", 3e6},           {"1 G", 1e9},
        {"4 u", 4e-6},           {"4 \u00b5", 4e-6}, // micro sign
        {"4 \u03bc", 4e-6},                          // Greek mu
        {"7 n", 7e-9},           {"7 p", 7e-12},
        {"7 f", 7e-15},          {"7 a", 7e-18},
        {"7 z", 7e-21},          {"-1.5 m", -0.0015},
        {"2.5 ", 2.5},           {"\u00b5", std::nullopt}, // a prefix without a number
        {"", std::nullopt},      {"abc", std::nullopt},
        {"m 2.5", std::nullopt}, {"2,5", std::nullopt}, // a decimal comma would silently write 2
        {"nan", std::nullopt},   {"inf m", std::nullopt},
    };
    for (const auto& row : rows) {
        const std::optional<double> value = ParseEngineering(QString::fromUtf8(row.text));
        // An assertion, not an expectation: the table row is printed and the loop ends before a
        // missing value could be read.
        ASSERT_EQ(value.has_value(), row.value.has_value()) << row.text;
        if (value) {
            // The tolerance is relative. A fixed one would accept nearly anything for 7e-21 and be
            // too strict for 1e9.
            EXPECT_NEAR(*value, *row.value, std::fabs(*row.value) * 1e-12) << row.text;
        }
    }
}

// Runs the parser while the process uses a decimal comma. A parser that followed the locale would
// read "2,5 m" and stop "2.5 m" at the dot.
TEST(ParseEngineeringTest, IgnoresTheUsersCommaLocale) {
    tq::test_support::CommaLocale locale;
    // Not each machine has such a locale installed; the test is then skipped with the reason
    // instead of failing.
    if (const std::optional<std::string> why = locale.enter())
        GTEST_SKIP() << *why;
    ASSERT_EQ(ParseEngineering(QStringLiteral("2.5 m")), std::optional<double>(0.0025));
    EXPECT_EQ(ParseEngineering(QStringLiteral("2,5 m")), std::nullopt);
}

// Lists the editor for each code twice, without and with an identified transducer. Only
// sensitivity, units and serial differ.
TEST_F(CellsTest, EditorKinds) {
    const struct {
        int code;
        int unidentified;
        int identified;
    } rows[] = {
        {kColAmp, kEditNone, kEditNone},
        {kColChannel, kEditList, kEditList},
        {kColPosition, kEditText, kEditText},
        {kColSupply, kEditList, kEditList},
        {kColSensitivity, kEditText, kEditNone},
        {kColUnits, kEditList, kEditNone},
        {kColSupplyVoltage, kEditList, kEditList},
        {kColCableLength, kEditText, kEditText},
        {kColPolarity, kEditList, kEditList},
        {kColInputFloating, kEditList, kEditList},
        {kColOutputFloating, kEditList, kEditList},
        {kColApplicationCorrection, kEditText, kEditText},
        {kColHighPass, kEditList, kEditList},
        {kColLowPass, kEditList, kEditList},
        {kColAuxFilter, kEditList, kEditList},
        {kColGain, kEditList, kEditList},
        {kColOverload, kEditNone, kEditNone},
        {kColSerial, kEditText, kEditNone},
    };
    // Any type other than 0 counts as identified; channel 1 keeps 0, so both cases stand side by
    // side.
    Ch(2).transducerType = 3;
    for (const auto& row : rows) {
        EXPECT_EQ(GetColumnEditKind(row.code, Row(1)), row.unidentified) << row.code;
        EXPECT_EQ(GetColumnEditKind(row.code, Row(2)), row.identified) << row.code;
    }
    // Neither a text box nor a drop-down.
    for (int code : {int(kColPeakLevel), 19, -1}) {
        const int kind = GetColumnEditKind(code, Row(1));
        EXPECT_NE(kind, kEditText);
        EXPECT_NE(kind, kEditList);
        EXPECT_NE(kind, kEditNone);
    }
    // No aux filter parameter: no editor.
    Ch(3).auxFilter = nullptr;
    EXPECT_EQ(GetColumnEditKind(kColAuxFilter, Row(3)), kEditNone);
}

// The brackets mark each text that went through the translator, so the tests can tell it from a
// raw code.
QString Translated(const VARIANT& id) {
    return QStringLiteral("<%1>").arg(window_classes::VariantText(id));
}

// Follows a drop-down through its three texts: what an entry shows, what it commits, and which
// entry is selected on opening.
TEST_F(CellsTest, DropDownChoicesAreTranslatedAndOpenOnTheCurrentValue) {
    Ch(1).gain->value = Variant(u"G_10");
    const auto gain = MakeColumnChoices(Row(1), kColGain, &Translated);
    ASSERT_NE(gain, nullptr);
    const QStringList entries = gain->EntryTexts(kColGain);
    EXPECT_EQ(entries, (QStringList{QStringLiteral("<G_1>"), QStringLiteral("<G_10>")}));
    // The entry shows "<G_10>" but commits the model's code; the translated text must never be
    // written back.
    EXPECT_EQ(gain->CommitText(1, kColGain), QStringLiteral("G_10"));
    // The cell's text "0 dB" matches neither entry, so entry 1 can only come from the current
    // value "G_10".
    EXPECT_EQ(gain->CurrentEntry(entries, QStringLiteral("0 dB"), kColGain), 1);

    // The supply's codes read as the supply, not through the model's texts.
    const auto supply = MakeColumnChoices(Row(1), kColSupply, &Translated);
    EXPECT_EQ(supply->EntryTexts(kColSupply),
              (QStringList{QStringLiteral("Lumivo"), QStringLiteral("Voltage")}));
    // The raw code is committed here as well, although the entry reads "Lumivo".
    EXPECT_EQ(supply->CommitText(0, kColSupply), QStringLiteral("O"));

    const auto units = MakeColumnChoices(Row(1), kColUnits, &Translated);
    const QStringList unitEntries = units->EntryTexts(kColUnits);
    ASSERT_EQ(unitEntries.size(), 11);
    EXPECT_EQ(unitEntries.front(), QStringLiteral("<C/ms^-2>"));
    EXPECT_EQ(unitEntries.back(), QStringLiteral("<>"));
    EXPECT_EQ(units->CommitText(0, kColUnits), QStringLiteral("C/ms^-2"));
    // No cell text is passed, so the entry is found by the units read from the amplifier. Entries
    // count from 0, although the array below them starts at 1.
    EXPECT_EQ(units->CurrentEntry(unitEntries, {}, kColUnits), 4); // "V/g"

    // No choices: columns without a range, an empty range, no aux filter parameter.
    EXPECT_EQ(MakeColumnChoices(Row(1), kColPolarity, &Translated), nullptr);
    EXPECT_EQ(MakeColumnChoices(Row(1), kColLowPass, &Translated), nullptr);
    // The parameter exists but offers nothing, which must look the same to the caller as a column
    // without a range.
    Ch(2).highPass->range.clear();
    EXPECT_EQ(MakeColumnChoices(Row(2), kColHighPass, &Translated), nullptr);
    Ch(3).auxFilter = nullptr;
    EXPECT_EQ(MakeColumnChoices(Row(3), kColAuxFilter, &Translated), nullptr);
}

// Checks lower bound and size of each range. The bound matters because the units array is built by
// the grid and the others by the model, and both are read the same way.
TEST_F(CellsTest, ColumnRangesStartAtOne) {
    const struct {
        int code;
        std::size_t elements; // 0: no range
    } rows[] = {{kColChannel, 2},   {kColSupply, 2},   {kColInputFloating, 2}, {kColHighPass, 2},
                {kColAuxFilter, 2}, {kColGain, 2},     {kColUnits, 11},        {kColPolarity, 0},
                {kColLowPass, 0},   {kColPosition, 0}, {kColSensitivity, 0}};
    for (const auto& row : rows) {
        SAFEARRAY* range = GetColumnRange(Row(1), row.code);
        if (row.elements == 0) {
            EXPECT_EQ(range, nullptr) << row.code;
            continue;
        }
        ASSERT_NE(range, nullptr) << row.code;
        const tq::com::ArrayElements elements = tq::com::ElementsOf(range);
        // The test owns the array and frees it before it looks at the elements, so it relies on
        // ElementsOf having copied them.
        SafeArrayDestroy(range);
        EXPECT_EQ(elements.lowerBound, 1) << row.code;
        EXPECT_EQ(elements.items.size(), row.elements) << row.code;
    }
}

// Covers ranges whose elements are not code texts, where the shown and the committed text differ
// most.
TEST_F(CellsTest, BooleanAndNumberElementsShowWhatTheyCommit) {
    Ch(1).supply->range = {Variant(true), Variant(false)};
    // The number is taken as 20 dB and shown as the factor 10. In this column True reads "Yes",
    // while the supply column words it as a supply.
    Ch(1).gain->range = {Variant(20.0), Variant(true)};
    const auto supply = MakeColumnChoices(Row(1), kColSupply, &Translated);
    // True commits "True", which the model stores as the current supply.
    EXPECT_EQ(supply->EntryTexts(kColSupply),
              (QStringList{QStringLiteral("Lumivo"), QStringLiteral("Voltage")}));
    EXPECT_EQ(supply->CommitText(0, kColSupply), QStringLiteral("True"));
    EXPECT_EQ(supply->CommitText(1, kColSupply), QStringLiteral("False"));
    const auto gain = MakeColumnChoices(Row(1), kColGain, &Translated);
    EXPECT_EQ(gain->EntryTexts(kColGain),
              (QStringList{QStringLiteral("10.000  "), QStringLiteral("Yes")}));
}

// Writes one text into each kind of column and compares the single call that must reach the model.
// The row is channel 2, so a write to a wrong channel shows in the journal line.
TEST_F(CellsTest, WritingAnEdit) {
    const struct {
        int code;
        const char* text;
        const char* call; // empty: nothing written
    } rows[] = {
        {kColPosition, "rear axle", "Position 2 rear axle"},
        {kColSerial, "T-7", "Serial 2 T-7"},
        {kColUnits, "V/Pa", "Units 2 V/Pa"},
        {kColSensitivity, "2.5 m", "Sensitivity 2 0.002500"},
        {kColChannel, "MODE_DI", "MODE 2 Value MODE_DI"},
        {kColSupply, "True", "LU_C 2 Value True"},
        {kColInputFloating, "O", "I_F 2 Value O"},
        {kColHighPass, "F_0_1", "L_F_L 2 Value F_0_1"},
        {kColAuxFilter, "A_F_ON", "A_F 2 Value A_F_ON"},
        {kColGain, "G_10", "G 2 Value G_10"},
        {kColCableLength, "12", ""},
        {kColApplicationCorrection, "1.5", ""},
        {kColAmp, "x", ""},
    };
    for (const auto& row : rows) {
        // Emptied for each table row, so that the comparison sees this write alone.
        Calls().clear();
        // Columns without a setter must report success too; their empty entry in the table checks
        // that nothing was written.
        EXPECT_EQ(WriteColumn(Row(2), row.code, QString::fromUtf8(row.text)), std::nullopt)
            << row.code;
        const std::vector<std::string> expected =
            *row.call != '\0' ? std::vector<std::string>{row.call} : std::vector<std::string>{};
        EXPECT_EQ(Calls(), expected) << row.code;
    }
}

// The two ways a write fails: the grid itself rejects the text, or the model refuses the value.
TEST_F(CellsTest, AnUnreadableSensitivityOrARefusedWriteGivesItsText) {
    Ch(2).sensitivity = 0.01;
    const ChangeFailure garbage = WriteColumn(Row(2), kColSensitivity, QStringLiteral("ten"));
    ASSERT_TRUE(garbage.has_value());
    EXPECT_TRUE(garbage->contains(QStringLiteral("'ten' is not a number")));
    // The text is rejected before any model call, so the journal stays empty and the old
    // sensitivity survives.
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Ch(2).sensitivity, 0.01);

    // The text travels as COM error information into a ComError and from there into the returned
    // failure, and must arrive unchanged.
    Ch(2).gain->refusal = "Value out of range";
    EXPECT_EQ(WriteColumn(Row(2), kColGain, QStringLiteral("G_99")),
              std::optional<QString>(QStringLiteral("Value out of range")));
}

// Checks which parameter each column takes back, and that a column without one does nothing.
TEST_F(CellsTest, UndoOfEachColumn) {
    using rv40data::PARAMETER_CHANGED;
    using rv40data::PARAMETER_ERROR;
    // Clears the journal first and returns what this one undo caused.
    const auto undo = [&](int channel, int code) {
        Calls().clear();
        EXPECT_EQ(UndoColumn(Row(channel), code), std::nullopt);
        return Calls();
    };
    using Calls_ = std::vector<std::string>;
    // The "Channel" column: the mode first; the multiplexer only when it alone changed.
    EXPECT_EQ(undo(4, kColChannel), Calls_{});
    // Both are now pending, with different states, and only the mode may be undone.
    amp->mux->state = PARAMETER_CHANGED;
    Ch(4).mode->state = PARAMETER_ERROR;
    EXPECT_EQ(undo(4, kColChannel), Calls_{"MODE 4 Undo"});
    // The fake's Undo leaves the state as it was, so the test clears it by hand before the
    // multiplexer gets its turn.
    Ch(4).mode->state = rv40data::PARAMETER_OK;
    EXPECT_EQ(undo(4, kColChannel), Calls_{"MUX Undo"});

    // The tacho is undone from channel 16 only; the same column on channel 3 does nothing.
    EXPECT_EQ(undo(16, kColAmp), Calls_{"T_O Undo"});
    EXPECT_EQ(undo(3, kColAmp), Calls_{});
    EXPECT_EQ(undo(3, kColSupply), Calls_{"LU_C 3 Undo"});
    EXPECT_EQ(undo(3, kColInputFloating), Calls_{"I_F 3 Undo"});
    EXPECT_EQ(undo(3, kColHighPass), Calls_{"L_F_L 3 Undo"});
    EXPECT_EQ(undo(3, kColAuxFilter), Calls_{"A_F 3 Undo"});
    EXPECT_EQ(undo(3, kColGain), Calls_{"G 3 Undo"});
    EXPECT_EQ(undo(3, kColPosition), Calls_{});
    EXPECT_EQ(undo(3, kColSensitivity), Calls_{});
}

// Copies a parameter, runs into a refusal halfway, copies the position, and finally tries a column
// that cannot be copied.
TEST_F(CellsTest, SetAllChannelsCopiesInChannelOrderAndStopsAtARefusal) {
    Ch(3).gain->value = Variant(u"G_10");
    EXPECT_EQ(SetAllChannels(Row(3), kColGain), std::nullopt);
    // 16 calls, because the source channel 3 is written as well. The assertion also protects
    // front() and back() from an empty journal.
    ASSERT_EQ(Calls().size(), 16u);
    EXPECT_EQ(Calls().front(), "G 1 Value G_10");
    EXPECT_EQ(Calls().back(), "G 16 Value G_10");

    Calls().clear();
    Ch(5).mode->refusal = "Cannot change parameter while sending";
    Ch(3).mode->value = Variant(u"MODE_DI");
    EXPECT_EQ(SetAllChannels(Row(3), kColChannel),
              std::optional<QString>(QStringLiteral("Cannot change parameter while sending")));
    EXPECT_EQ(Calls().size(), 5u); // channels 1 ... 5, the fifth refused
    // Channel 4 was written before the refusal at 5 and keeps its new value: nothing is rolled
    // back.
    EXPECT_EQ(ValueTextOfFake(Ch(4).mode), "MODE_DI");

    Calls().clear();
    // The position takes a path of its own, through the amplifier's property instead of a
    // parameter.
    Ch(2).position = "front";
    EXPECT_EQ(SetAllChannels(Row(2), kColPosition), std::nullopt);
    EXPECT_EQ(Calls().size(), 16u);
    EXPECT_EQ(Ch(16).position, "front");

    Calls().clear();
    // The supply voltage has no parameter in this model, so the command succeeds without a call.
    EXPECT_EQ(SetAllChannels(Row(2), kColSupplyVoltage), std::nullopt);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CellsTest, MultiplexerAndTacho) {
    EXPECT_EQ(SetMux(Row(7)), std::nullopt);
    EXPECT_EQ(Calls(), std::vector<std::string>{"MUX Value 7"});
    // The channel must arrive as a number, not as the text "7"; the journal line alone would not
    // show the difference.
    EXPECT_EQ(amp->mux->value.vt, VT_I4);
    Calls().clear();
    EXPECT_EQ(ToggleTacho(Row(16)), std::nullopt); // "OF" becomes on
    // After the first toggle the fake holds the boolean True, not "O". The test sets the code the
    // model would store, so that the second toggle sees the tacho as on.
    amp->tacho->value = Variant(u"O");
    EXPECT_EQ(ToggleTacho(Row(16)), std::nullopt);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"T_O Value True", "T_O Value False"}));
}

// Flattens a menu into texts, so that one comparison covers order, wording and enabling.
std::vector<std::string> Entries(const std::vector<CellMenuEntry>& menu) {
    std::vector<std::string> texts;
    for (const CellMenuEntry& entry : menu)
        texts.push_back(entry.text.toStdString() + (entry.enabled ? "" : " (greyed)"));
    return texts;
}

// Goes through the cell states, the offline case and the columns with entries of their own, and
// ends with the commands behind the entries.
TEST_F(CellsTest, CellMenuEntriesAndTheirEnabling) {
    using Menu = std::vector<std::string>;
    // On channel 5, so that rows 3 and 5 differ in "Set MUX".
    amp->mux->value = Variant(5);
    EXPECT_EQ(Entries(MakeCellMenu(Row(3), kColGain, 0)),
              (Menu{"Undo (greyed)", "Set all channels"}));
    // State 1 enables both entries. State 3 keeps the undo but greys the copy, and states 0 and 2
    // do the reverse.
    EXPECT_EQ(Entries(MakeCellMenu(Row(3), kColGain, 1)), (Menu{"Undo", "Set all channels"}));
    EXPECT_EQ(Entries(MakeCellMenu(Row(3), kColGain, 3)),
              (Menu{"Undo", "Set all channels (greyed)"}));
    EXPECT_EQ(Entries(MakeCellMenu(Row(3), kColGain, 2)),
              (Menu{"Undo (greyed)", "Set all channels"}));
    EXPECT_EQ(Entries(MakeCellMenu(Row(3, kAmpOffline), kColGain, 1)),
              (Menu{"Undo (greyed)", "Set all channels (greyed)"}));
    // Position, sensitivity, units and serial offer no "Set all channels".
    for (int code : {int(kColPosition), int(kColSensitivity), int(kColUnits), int(kColSerial)})
        EXPECT_EQ(Entries(MakeCellMenu(Row(3), code, 0)), (Menu{"Undo (greyed)"})) << code;
    // "Amp": the tacho on channel 16 only.
    EXPECT_EQ(Entries(MakeCellMenu(Row(3), kColAmp, 0)), (Menu{"Undo (greyed)"}));
    EXPECT_EQ(Entries(MakeCellMenu(Row(16), kColAmp, 0)), (Menu{"Undo (greyed)", "Enable Tacho"}));
    // The wording follows the tacho's value and the greying the amplifier's state, so both must
    // change independently.
    amp->tacho->value = Variant(u"O");
    EXPECT_EQ(Entries(MakeCellMenu(Row(16, kAmpOffline), kColAmp, 0)),
              (Menu{"Undo (greyed)", "Disable Tacho (greyed)"}));
    // "Channel": "Set MUX" unless the multiplexer is on this channel already.
    EXPECT_EQ(Entries(MakeCellMenu(Row(3), kColChannel, 0)),
              (Menu{"Undo (greyed)", "Set all channels", "Set MUX"}));
    EXPECT_EQ(Entries(MakeCellMenu(Row(5), kColChannel, 0)),
              (Menu{"Undo (greyed)", "Set all channels"}));
    // No aux filter parameter: nothing to set.
    Ch(3).auxFilter = nullptr;
    EXPECT_EQ(Entries(MakeCellMenu(Row(3), kColAuxFilter, 0)), (Menu{"Undo (greyed)"}));

    // The commands reach their changes.
    EXPECT_EQ(RunCellCommand(Row(3), kColChannel, ID_SET_MUX), std::nullopt);
    EXPECT_EQ(RunCellCommand(Row(16), kColAmp, ID_TACHO), std::nullopt);
    // The tacho was set to "O" further up, so the toggle writes False.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"MUX Value 3", "T_O Value False"}));
}

// Lists the background for each cell state, on a normal row and on a data set's row. Only state 0
// differs between the two; states outside 0 to 7 give black.
TEST(CellColoursTest, BackgroundOfEachCellState) {
    // An unusual colour that no state uses, so a match proves that the given window colour was
    // passed through.
    const QColor window(250, 251, 252);
    const struct {
        int state;
        QColor colour;
        QColor dataSet;
    } rows[] = {
        {0, window, {215, 215, 215}},
        {1, {255, 255, 0}, {255, 255, 0}},
        {2, {0, 255, 0}, {0, 255, 0}},
        {3, {255, 0, 0}, {255, 0, 0}},
        {4, {255, 255, 0}, {255, 255, 0}},
        {5, {255, 128, 128}, {255, 128, 128}},
        {6, {128, 128, 128}, {128, 128, 128}},
        {7, {215, 215, 215}, {215, 215, 215}},
        {8, Qt::black, Qt::black},
        {-1, Qt::black, Qt::black},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CellBackground(row.state, false, window), row.colour) << row.state;
        EXPECT_EQ(CellBackground(row.state, true, window), row.dataSet) << row.state;
    }
}

// Paints one cell into an image of 80 x 20 pixels. The magenta fill would remain visible wherever
// the cell is left unpainted.
QImage Drawn(bool offline, int overload, int latch) {
    QImage image(80, 20, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    DrawOverloadCell(painter, image.rect(), offline, overload, latch, Qt::white);
    return image;
}

// Samples single pixels. The box covers columns 1 to 78 and the latch triangle has its corners at
// (1,18), (20,0) and (1,0), so (3,2) lies inside it and (70,15) well away from it.
TEST(OverloadCellTest, BoxColourLatchAndText) {
    // Inside the box, away from its frame, its corner and its centred text.
    const QPoint box(70, 15);
    const QPoint corner(3, 2);
    EXPECT_EQ(Drawn(false, 0, 0).pixelColor(box), kOverloadCyan);
    EXPECT_EQ(Drawn(false, 1, 1).pixelColor(box), kOverloadRed);
    EXPECT_EQ(Drawn(false, 0, 0).pixelColor(corner), kOverloadCyan);
    // A latch without a present overload paints the corner black, while the box stays cyan and the
    // text is empty.
    EXPECT_EQ(Drawn(false, 0, 2).pixelColor(corner), QColor(Qt::black));
    // The strip right of the box shows the background.
    EXPECT_EQ(Drawn(false, 0, 0).pixelColor(79, 10), QColor(Qt::white));
    // Offline changes the strip beside the box, not the box itself.
    EXPECT_EQ(Drawn(true, 0, 0).pixelColor(79, 10), kOfflineGrey);

    EXPECT_EQ(OverloadText(1), QStringLiteral("Signal"));
    EXPECT_EQ(OverloadText(2), QStringLiteral("Transd."));
    EXPECT_EQ(OverloadText(3), QStringLiteral("TV/S"));
    EXPECT_EQ(OverloadText(0), QString());
}

// Uses whatever default font the machine has, so it checks limits and not an exact text.
TEST(OverloadCellTest, ALongTextEndsWithAnEllipsisAndFits) {
    const QFontMetrics metrics(QFont{});
    const QString shown = EllipsisText(metrics, QString(60, u'W'), 60);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("...")));
    // The limit of 52 pixels holds for the characters before the dots, so the three dots are taken
    // off before measuring.
    EXPECT_LE(metrics.horizontalAdvance(shown.chopped(3)), 60 - 8);
    // A text that fits comes back unchanged, without dots.
    EXPECT_EQ(EllipsisText(metrics, QStringLiteral("TV/S"), 200), QStringLiteral("TV/S"));
}

} // namespace
} // namespace tq::second_setup_program::testing
