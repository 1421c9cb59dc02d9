// Editing in the amplifier grid on the fake model: the column-to-parameter map, the editors a
// cell opens, writing and re-texting, editors that outlive their rows, undo and the column
// limits.

#include "document_fixture.h"
#include "mouse.h"

#include "setup_program/amp_grid_list_view.h"

#include "setup_program/zelka_grid_columns.h"
#include "window_classes/flat_header_ctrl.h"
#include "window_classes/in_place_combo.h"
#include "window_classes/in_place_edit.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace tq::setup_program::testing {
namespace {

using window_classes::CInPlaceCombo;
using window_classes::CInPlaceEdit;
using window_classes::MessageAnswer;
namespace zelka = setup_program::zelka;
namespace mouse = window_classes::testing;

// Drives the amplifier grid's editors against a fake port with two amplifiers of four channels. A
// test opens a cell's editor, types and closes it, and then compares the log of model calls, the
// cell texts, the messages shown and the hints sent by the document. Closing an editor writes its
// text and cancelling drops it, and much of the file depends on that difference. Because the log
// keeps growing, tests clear it just before the action they judge. The last tests work on the
// header: which columns may move and how narrow they may become.
constexpr int kPort = 3;

class GridEditingTest : public DocumentTest {
protected:
    void SetUp() override {
        MakeDocument();
        AddProbedPort(kPort, 2, 100); // amplifiers 101 and 102, four channels each
        // A failed assertion here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs on a half-built grid.
        ASSERT_TRUE(doc->ExecuteCommand(ID_SHOW_ALL_AMPS));
        ShowEveryColumn();
        // 25 columns of 60 pixels and 40 to spare make 1540, so the columns fit without scrolling
        // and clicks at cell positions reach them.
        ampGrid->resize(25 * 60 + 40, 300);
        ampGrid->show();
        ampGrid->activateWindow();
        // Keyboard focus needs an active window, and several tests send keys to the grid, its
        // editors or a popup menu.
        ASSERT_TRUE(QTest::qWaitForWindowActive(ampGrid.get()));
        // Drops what building and showing the grid may have logged, so that each test starts from
        // an empty log.
        script.calls.clear();
    }
    void TearDown() override {
        // Editors go before the document they could write to is torn down.
        CloseEditors();
        DocumentTest::TearDown();
    }

    // The amplifier grid with the whole catalogue, 60 pixels a column.
    void ShowEveryColumn() {
        // Adds only the columns that are missing, so it can run again after a command has rebuilt
        // the layout. The second loop gives the columns that were already there the same width.
        for (const QString& name : zelka::GridLayout().catalogue) {
            if (Grid().FindListColumn(name) < 0) {
                const int index =
                    Grid().InsertColumn(Grid().GetColumnCount(), {name, 0, 60, -1, 0});
                ampGrid->FillColumn(name, index);
            }
        }
        for (int index = 0; index < Grid().GetColumnCount(); ++index) {
            Grid().SetColumnWidth(index, 60);
        }
    }

    CAmpGridListCtrl& Grid() { return ampGrid->GetListCtrl(); }
    // Translates a column code into the list's present index. The result is negative when the
    // column is not shown.
    int Column(int code) { return Grid().FindCodeColumn(code); }
    // Reaches the fake model behind the grid, whereas AmpItem and ChanItem give the program's own
    // objects. Indexes start at 0, so Amp(1) is serial number 102.
    FakeAmplifier& Amp(std::size_t amp) { return *root->ports.at(kPort)->amplifiers.at(amp); }
    FakeChannel& Chan(std::size_t amp, std::size_t channel) {
        return *Amp(amp).channels.at(channel);
    }

    // Calls the grid's handler directly, without mouse or keyboard. The assertion leaves only this
    // helper, so a test goes on after a missing column and fails at its next check.
    void BeginEdit(int row, int code) {
        const int column = Column(code);
        ASSERT_GE(column, 0) << code;
        Grid().OnBeginLabelEdit(row, column, Grid().GetItemText(row, column));
    }
    // Cancels, so nothing reaches the model. The deferred deletions are then carried out at once,
    // since no event loop runs here that would do it.
    void CloseEditors() {
        if (CInPlaceEdit* edit = Grid().OpenInPlaceEdit()) {
            edit->Cancel();
        }
        if (CInPlaceCombo* combo = Grid().OpenInPlaceCombo()) {
            combo->Cancel();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Replaces the whole initial text and closes the editor, which writes it. The assertion
    // reports a cell that opened no text editor.
    void Type(const QString& text) {
        CInPlaceEdit* edit = Grid().OpenInPlaceEdit();
        ASSERT_NE(edit, nullptr);
        edit->setPlainText(text);
        edit->Close();
    }
    // Every list-kind parameter offers two keywords.
    void GiveEveryParameterAList() {
        // The 1 marks the range as a list. The first range serves the value and the second the
        // unit, which is what the Units column offers.
        for (Fake<FakeParameter>* parameter :
             {&Chan(0, 0).transducer->parameters["LumivoVoltage"],
              &Chan(0, 0).transducer->parameters["TransducerSensitivity"],
              &Chan(0, 0).transducer->parameters["Supply"], &Amp(0).parameters["PolarisedSupply"],
              &Chan(0, 0).transducer->parameters["InputFloating"],
              &Chan(0, 0).parameters["OutputFloating"],
              &Chan(0, 0).parameters["LowerFrequencyLimit"],
              &Chan(0, 0).parameters["UpperFrequencyLimit"],
              &Chan(0, 0).auxFilter->parameters["AuxFilter"],
              &Chan(0, 0).parameters["OutputSensitivity"]}) {
            (*parameter)->range = FakeParameter::FakeRange{1, {Variant("A"), Variant("B")}};
            (*parameter)->range2 = FakeParameter::FakeRange{1, {Variant("MV_N"), Variant("PC_N")}};
        }
    }
};

enum class Editor { None, Text, DropDown };

TEST_F(GridEditingTest, BeginEditOpensTheEditorOfTheColumnsKind) {
    // Needed because the range decides the editor as well as the column: without a range a
    // drop-down column opens nothing, and with an interval it opens a text box.
    GiveEveryParameterAList();
    // Having an editor and having a parameter are separate matters. Position is edited without a
    // parameter, while the two charge injection columns can be written and undone in the column
    // map below but open no editor.
    const std::map<int, Editor> expected{
        {kColAmp, Editor::None},
        {kColChannel, Editor::None},
        {kColPosition, Editor::Text},
        {kColTransducerType, Editor::DropDown},
        {kColSensitivity, Editor::Text},
        {kColUnits, Editor::DropDown},
        {kColSupplyVoltage, Editor::DropDown},
        {kColCableLength, Editor::Text},
        {kColPolarity, Editor::DropDown},
        {kColInputFloating, Editor::DropDown},
        {kColOutputFloating, Editor::DropDown},
        {kColApplicationCorrection, Editor::Text},
        {kColHighPass, Editor::DropDown},
        {kColLowPass, Editor::DropDown},
        {kColAuxFilter, Editor::DropDown},
        {kColOutputSensitivity, Editor::DropDown},
        {kColTotalGain, Editor::None},
        {kColPeakLevel, Editor::None},
        {kColOverload, Editor::None},
        {kColTransducerMode, Editor::None},
        {kColMrDeviation, Editor::None},
        {kColMrMeasured, Editor::None},
        {kColMountedResonance, Editor::Text},
        {kColChargeInjectionFrequency, Editor::None},
        {kColChargeInjectionCalibration, Editor::None},
    };
    for (const auto& [code, editor] : expected) {
        // Each column is tried on both kinds, so a None for an offline amplifier stands beside the
        // editor that the same cell opens online.
        for (const ITEM_KIND_T kind : {ITEM_ONLINE, ITEM_OFFLINE}) {
            AmpItem(0).m_nKind = kind;
            BeginEdit(0, code);
            const Editor opened = Grid().OpenInPlaceEdit() != nullptr    ? Editor::Text
                                  : Grid().OpenInPlaceCombo() != nullptr ? Editor::DropDown
                                                                         : Editor::None;
            EXPECT_EQ(opened, kind == ITEM_OFFLINE ? Editor::None : editor)
                << "code " << code << (kind == ITEM_OFFLINE ? " offline" : " online");
            // An editor left open would be taken for the one of the next column.
            CloseEditors();
        }
    }
    AmpItem(0).m_nKind = ITEM_ONLINE;
}

// The first field of the range decides: 0 is an interval and gives a text box, 1 is a list and
// gives a drop-down.
TEST_F(GridEditingTest, DropDownRangesByTheirBounds) {
    // An interval holds only its bounds: the value is typed in a text box.
    Chan(0, 0).transducer->parameters["Supply"]->range =
        FakeParameter::FakeRange{0, {Variant("1"), Variant("10")}};
    BeginEdit(0, kColSupplyVoltage);
    EXPECT_NE(Grid().OpenInPlaceEdit(), nullptr);
    CloseEditors();

    // A list offers every element, the first one too.
    Chan(0, 0).transducer->parameters["Supply"]->range =
        FakeParameter::FakeRange{1, {Variant("S_4MA"), Variant("S_10MA"), Variant("S_OFF")}};
    BeginEdit(0, kColSupplyVoltage);
    ASSERT_NE(Grid().OpenInPlaceCombo(), nullptr);
    // Three keywords give three entries; a list read like an interval's bounds would lose some of
    // them.
    EXPECT_EQ(Grid().OpenInPlaceCombo()->count(), 3);
    EXPECT_EQ(Grid().OpenInPlaceCombo()->itemText(0), "S_4MA");
    CloseEditors();

    // No range, an empty list, and the low-pass filter behind an all-pass high-pass filter
    // open nothing.
    Chan(0, 0).transducer->parameters["Supply"]->range.reset();
    BeginEdit(0, kColSupplyVoltage);
    Chan(0, 0).transducer->parameters["Supply"]->range = FakeParameter::FakeRange{1, {}};
    BeginEdit(0, kColSupplyVoltage);
    Chan(0, 0).parameters["UpperFrequencyLimit"]->range =
        FakeParameter::FakeRange{1, {Variant("F_1K"), Variant("F_10K")}};
    for (const char* highPass : {"F_A_F", "F_I_F"}) {
        Chan(0, 0).parameters["LowerFrequencyLimit"]->value_ = Variant(highPass);
        BeginEdit(0, kColLowPass);
    }
    // Judges the four attempts above together: no range, an empty list, F_A_F and F_I_F. None of
    // them may leave an editor behind.
    EXPECT_EQ(Grid().OpenInPlaceCombo(), nullptr);
    EXPECT_EQ(Grid().OpenInPlaceEdit(), nullptr);
    // The counterpart: the low-pass list is unchanged, so it was the high-pass value alone that
    // kept the editor shut.
    Chan(0, 0).parameters["LowerFrequencyLimit"]->value_ = Variant("F_0_1");
    BeginEdit(0, kColLowPass);
    EXPECT_NE(Grid().OpenInPlaceCombo(), nullptr);
}

// Which parameter each column writes and undoes: the call the fake model logs for channel 1 of
// amplifier 101 (empty: the column writes nothing).
struct MapRow {
    int code;
    // The exact log entry, ending in the text that was written; the test always writes x.
    const char* written;
    const char* undone;
};

// Sensitivity and Units share one parameter. They write Value and Value2, but their undo is the
// same call. Polarity belongs to the amplifier, so its entries name no channel. A new column needs
// a row here, since the test walks through this table alone.
constexpr MapRow kColumnMap[] = {
    {kColAmp, "", ""},
    {kColChannel, "", ""},
    {kColPosition, "", ""}, // a text property: checked on the transducer below
    {kColTransducerType, "amp 101 ch 1 Transducer LumivoVoltage Value x",
     "amp 101 ch 1 Transducer LumivoVoltage Undo"},
    {kColSensitivity, "amp 101 ch 1 Transducer TransducerSensitivity Value x",
     "amp 101 ch 1 Transducer TransducerSensitivity Undo"},
    {kColUnits, "amp 101 ch 1 Transducer TransducerSensitivity Value2 x",
     "amp 101 ch 1 Transducer TransducerSensitivity Undo"},
    {kColSupplyVoltage, "amp 101 ch 1 Transducer Supply Value x",
     "amp 101 ch 1 Transducer Supply Undo"},
    {kColCableLength, "amp 101 ch 1 Transducer CableLength Value x",
     "amp 101 ch 1 Transducer CableLength Undo"},
    {kColPolarity, "amp 101 PolarisedSupply Value x", "amp 101 PolarisedSupply Undo"},
    {kColInputFloating, "amp 101 ch 1 Transducer InputFloating Value x",
     "amp 101 ch 1 Transducer InputFloating Undo"},
    {kColOutputFloating, "amp 101 ch 1 OutputFloating Value x", "amp 101 ch 1 OutputFloating Undo"},
    {kColApplicationCorrection, "amp 101 ch 1 Transducer ApplicationCorrection Value x",
     "amp 101 ch 1 Transducer ApplicationCorrection Undo"},
    {kColHighPass, "amp 101 ch 1 LowerFrequencyLimit Value x",
     "amp 101 ch 1 LowerFrequencyLimit Undo"},
    {kColLowPass, "amp 101 ch 1 UpperFrequencyLimit Value x",
     "amp 101 ch 1 UpperFrequencyLimit Undo"},
    {kColAuxFilter, "amp 101 ch 1 AuxFilter AuxFilter Value x",
     "amp 101 ch 1 AuxFilter AuxFilter Undo"},
    {kColOutputSensitivity, "amp 101 ch 1 OutputSensitivity Value x",
     "amp 101 ch 1 OutputSensitivity Undo"},
    {kColTotalGain, "", ""},
    {kColPeakLevel, "", ""},
    {kColOverload, "", ""},
    {kColTransducerMode, "", ""},
    {kColMrDeviation, "", ""},
    {kColMrMeasured, "", ""},
    {kColMountedResonance, "amp 101 ch 1 Transducer MRImpulseFrequency Value x",
     "amp 101 ch 1 Transducer MRImpulseFrequency Undo"},
    {kColChargeInjectionFrequency, "amp 101 ch 1 Transducer ChargeInjectionFrequency Value x",
     "amp 101 ch 1 Transducer ChargeInjectionFrequency Undo"},
    {kColChargeInjectionCalibration, "amp 101 ch 1 Transducer ChargeInjectionCalibrate Value x",
     "amp 101 ch 1 Transducer ChargeInjectionCalibrate Undo"},
};

TEST_F(GridEditingTest, TheColumnMap) {
    CAmpChan& channel = ChanItem(0, 0);
    for (const MapRow& row : kColumnMap) {
        // Each row is compared with the whole log, so calls from the row before must be gone.
        script.calls.clear();
        Grid().WriteColumn(channel, row.code, QStringLiteral("x"));
        Grid().UndoColumn(channel, row.code);
        std::vector<std::string> expected;
        for (const char* call : {row.written, row.undone}) {
            // An empty string stands for no call and adds nothing to the expected log. For Amp,
            // the grid must therefore log nothing at all.
            if (*call != '\0') {
                expected.emplace_back(call);
            }
        }
        EXPECT_EQ(script.calls, expected) << "code " << row.code;
        // Ties the query that the undo menu depends on to the table: a column has a parameter
        // exactly when its row lists an undo call.
        EXPECT_EQ(CAmpGridListCtrl::HasColumnParameter(row.code), *row.undone != '\0')
            << "code " << row.code;
    }
    // The loop wrote x to the position as well. That is a plain property and not a parameter, so
    // it shows in the fake's field and not in the log.
    EXPECT_EQ(Chan(0, 0).transducer->position, "x");
}

TEST_F(GridEditingTest, EndEditWritesTheTextAndReTextsTheCell) {
    const int cable = Column(kColCableLength);
    // Rows 0 to 3 belong to amplifier 101 and 4 to 7 to 102, so row 5 is channel index 1 of the
    // second one.
    BeginEdit(5, kColCableLength); // amplifier 102, channel 2
    Type(QStringLiteral("12"));
    EXPECT_EQ(script.calls,
              std::vector<std::string>{"amp 102 ch 2 Transducer CableLength Value 12"});
    // The cell is filled from the model again and so carries the unit, although only 12 was typed.
    EXPECT_EQ(Grid().GetItemText(5, cable), "12 m");
    EXPECT_TRUE(dialogs.messages.empty());

    // The drop-down writes the chosen element's own text; Units the sensitivity's unit.
    Chan(1, 1).transducer->parameters["TransducerSensitivity"]->range2 =
        FakeParameter::FakeRange{1, {Variant("MV_N"), Variant("PC_N")}};
    script.calls.clear();
    BeginEdit(5, kColUnits);
    CInPlaceCombo* combo = Grid().OpenInPlaceCombo();
    ASSERT_NE(combo, nullptr);
    // One step down reaches PC_N, the second element of the list, and Close then writes it like a
    // typed text.
    QTest::keyClick(combo, Qt::Key_Down);
    combo->Close();
    EXPECT_EQ(script.calls, std::vector<std::string>{
                                "amp 102 ch 2 Transducer TransducerSensitivity Value2 PC_N"});
    EXPECT_EQ(Grid().GetItemText(5, Column(kColUnits)), "PC_N");

    // Escape writes nothing.
    script.calls.clear();
    BeginEdit(5, kColCableLength);
    QTest::keyClick(Grid().OpenInPlaceEdit(), Qt::Key_Escape);
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(GridEditingTest, ARefusedTextShowsItsFailureAndTheCellTheModelsValue) {
    const int cable = Column(kColCableLength);
    // Makes the write fail for this one parameter. The entry leaves out the value, so it does not
    // depend on what is typed.
    script.failing.insert("amp 101 ch 2 Transducer CableLength Value");
    // A text that neither the model nor the user supplies. The final "0 m" therefore proves that
    // the cell was read again: it is neither "stale" nor the refused 12.
    Grid().SetItemText(1, cable, QStringLiteral("stale"));
    BeginEdit(1, kColCableLength);
    Type(QStringLiteral("12"));
    // Asserted, not just expected, because the checks below read the first message.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QString::fromStdString(ResultText(E_FAIL)));
    EXPECT_EQ(dialogs.messages[0].caption, QCoreApplication::applicationName());
    EXPECT_EQ(dialogs.messages[0].buttons, window_classes::MessageButtons::Ok);
    EXPECT_EQ(Grid().GetItemText(1, cable), "0 m");
}

// A data set's objects send no change events, and the position never does: the document
// tells every grid.
TEST_F(GridEditingTest, EditsWithoutChangeEventsReachEveryGrid) {
    struct Case {
        const char* name;
        ITEM_KIND_T kind;
        int code;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"position", ITEM_ONLINE, kColPosition, "left wing", "left wing"},
        {"data set", ITEM_DATA_SET, kColCableLength, "25", "25 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmpItem(0).m_nKind = c.kind;
        // Leaves only the hints of this edit to be counted.
        hints->hints.clear();
        BeginEdit(2, c.code);
        Type(QString::fromUtf8(c.typed));
        // The channel keeps the code of the edited column, and the hint itself is sent for the
        // channel.
        EXPECT_EQ(ChanItem(0, 2).m_nLastColumn, c.code);
        EXPECT_EQ(hints->Count(HINT_PARAMETER, &ChanItem(0, 2)), 1);
        // Looked up in the transducer grid, not in the one that was edited: the same column may
        // have another index there, and its text shows that the hint arrived.
        const int column = tranGrid->GetListCtrl().FindCodeColumn(c.code);
        ASSERT_GE(column, 0);
        EXPECT_EQ(tranGrid->GetListCtrl().GetItemText(2, column), c.shown);
    }
    EXPECT_EQ(Chan(0, 2).transducer->position, "left wing");
    // An online amplifier's parameter tells the grids itself.
    AmpItem(0).m_nKind = ITEM_ONLINE;
    hints->hints.clear();
    BeginEdit(2, kColCableLength);
    Type(QStringLiteral("30"));
    // The edit itself must send no hint here, or the grids would be told twice about one change.
    EXPECT_EQ(hints->Count(HINT_PARAMETER), 0);
}

TEST_F(GridEditingTest, ASecondClickOnTheCurrentCellOpensItsEditor) {
    const QRect cell = Grid().GetCellRect(1, Column(kColCableLength));
    // The first click only makes the cell current. The same click again opens the editor.
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(Grid().OpenInPlaceEdit(), nullptr);
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_NE(Grid().OpenInPlaceEdit(), nullptr);
    // The editor starts with the text as displayed, unit included.
    EXPECT_EQ(Grid().OpenInPlaceEdit()->InitialText(),
              Grid().GetItemText(1, Column(kColCableLength)));
    CloseEditors();
    // F2 on a cell of an offline amplifier opens nothing.
    AmpItem(0).m_nKind = ITEM_OFFLINE;
    // The key acts on the current cell, which the clicks above have set.
    QTest::keyClick(&Grid(), Qt::Key_F2);
    EXPECT_EQ(Grid().OpenInPlaceEdit(), nullptr);
    // The same cell and key, now online, open the editor, so the offline kind was what prevented
    // it.
    AmpItem(0).m_nKind = ITEM_ONLINE;
    QTest::keyClick(&Grid(), Qt::Key_F2);
    EXPECT_NE(Grid().OpenInPlaceEdit(), nullptr);
}

// An editor belongs to the channel and column it was opened on: whatever removes or moves its
// row first cancels it, and nothing is written anywhere.
TEST_F(GridEditingTest, AnEditorWhoseRowGoesWritesNothing) {
    // Three ways to disturb an open editor on amplifier 102: its rows disappear, they move up, or
    // the columns are made anew. The cases run in turn on one document, so the loop restores the
    // grid before each.
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"rescan",
         [&] {
             ASSERT_TRUE(doc->ExecuteCommand(ID_ROOT_RESCAN_ALL));
             Settle();
         }},
        {"hide the amplifier above",
         [&] {
             // The hide command takes the amplifier selected in the link view. With 101 gone, the
             // rows of 102 move up by four, and a write by row number would hit another channel.
             linkView->SelectItem(&AmpItem(0));
             ASSERT_TRUE(doc->ExecuteCommand(ID_HIDE_AMP));
         }},
        {"columns rebuilt", [&] { ampGrid->Columns().RebuildColumns(Grid()); }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        // A rescan empties the port's list of amplifiers. Completing the probe and delivering its
        // event brings them back for the next case.
        if (PortItem().m_Amplifiers.empty()) {
            root->ports.at(kPort)->FireProbeCompleted();
            Deliver();
        }
        // Shows an amplifier that an earlier case hid and puts back columns that a rebuild
        // dropped.
        ASSERT_TRUE(doc->ExecuteCommand(ID_SHOW_ALL_AMPS));
        ShowEveryColumn();
        // Read afresh for each case, since the row depends on which amplifiers are shown.
        const int row = AmpItem(1).m_nFirstRow;
        ASSERT_GE(row, 0);
        BeginEdit(row, kColCableLength);
        CInPlaceEdit* edit = Grid().OpenInPlaceEdit();
        ASSERT_NE(edit, nullptr);
        edit->setPlainText(QStringLiteral("12"));
        // Comes after the typing and before the change, so the log holds only what the change and
        // the later Close cause.
        script.calls.clear();
        change();
        // The editor is cancelled but must still exist, because this line and the Close below use
        // it. Pending deletions are therefore carried out only at the end of the loop.
        EXPECT_TRUE(edit->IsCancelled());
        edit->Close();
        // A command such as the rescan may log calls of its own, so only entries for the edited
        // parameter count as a failure.
        for (const std::string& call : script.calls) {
            EXPECT_EQ(call.find("CableLength"), std::string::npos) << call;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Grid().OpenInPlaceEdit(), nullptr);
    }
}

TEST_F(GridEditingTest, AnEditorOpenedForNoChannelWritesNothing) {
    // Opens the editor directly and skips the OnBeginLabelEdit step that BeginEdit takes, so the
    // grid has no channel to write the text to.
    ASSERT_NE(Grid().ShowInPlaceEdit(1, Column(kColCableLength), QStringLiteral("0 m")), nullptr);
    Type(QStringLiteral("12"));
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(GridEditingTest, UndoOnlyForAChangedOrFailedSettingWithAParameter) {
    struct Case {
        const char* name;
        int code;
        int state;
        ITEM_KIND_T kind;
        bool enabled;
    };
    // Three things must come together: the state is changed or failed, the column has a parameter,
    // and the amplifier is not offline. A data set qualifies. The deviation cell is red because of
    // its limit and not because of a failed write, so there is nothing to undo.
    const Case cases[] = {
        {"unchanged", kColCableLength, PARAMETER_OK, ITEM_ONLINE, false},
        {"changed", kColCableLength, PARAMETER_CHANGED, ITEM_ONLINE, true},
        {"sent", kColCableLength, PARAMETER_SENDING, ITEM_ONLINE, false},
        {"failed", kColCableLength, PARAMETER_ERROR, ITEM_ONLINE, true},
        {"out of range", kColCableLength, PARAMETER_OUT_OF_BOUNDS, ITEM_ONLINE, false},
        {"offline", kColCableLength, PARAMETER_CHANGED, ITEM_OFFLINE, false},
        {"data set", kColCableLength, PARAMETER_CHANGED, ITEM_DATA_SET, true},
        {"units", kColUnits, PARAMETER_ERROR, ITEM_ONLINE, true},
        {"position", kColPosition, PARAMETER_CHANGED, ITEM_ONLINE, false},
        {"deviation above its limit", kColMrDeviation, PARAMETER_ERROR, ITEM_ONLINE, false},
        {"total gain", kColTotalGain, PARAMETER_ERROR, ITEM_ONLINE, false},
    };
    for (const Case& c : cases) {
        // Channel index 1 of the first amplifier is row 1, the row the menu is made for.
        ChanItem(0, 1).SetCellState(c.code, c.state);
        AmpItem(0).m_nKind = c.kind;
        const std::unique_ptr<QMenu> menu = Grid().MakeUndoMenu(1, Column(c.code));
        // The entry is always present and merely disabled when undo does not apply. Its count is
        // asserted because the next lines read entry 0.
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), "Undo");
        EXPECT_EQ(menu->actions()[0]->data().toInt(), ID_UNDO_CELL);
        EXPECT_EQ(menu->actions()[0]->isEnabled(), c.enabled) << c.name;
    }
    AmpItem(0).m_nKind = ITEM_ONLINE;
}

TEST_F(GridEditingTest, ChoosingUndoFromTheCellsMenu) {
    ChanItem(1, 0).SetCellState(kColPolarity, PARAMETER_CHANGED);
    const int row = AmpItem(1).m_nFirstRow;
    // Puts the focus on a row other than the clicked one, so that the last check can tell whether
    // the click moved it.
    Grid().SetFocusedRow(0);
    const QRect cell = Grid().GetCellRect(row, Column(kColPolarity));
    // Set up before the click, because the menu runs its own event loop and the press does not
    // return until it closes. The timer fires inside that loop; Down selects the entry and Return
    // triggers it.
    QTimer::singleShot(50, [] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    mouse::Press(Grid().viewport(), cell.center(), Qt::RightButton);
    EXPECT_EQ(script.calls, std::vector<std::string>{"amp 102 PolarisedSupply Undo"});
    // The click stays with the menu: the focused row does not move.
    EXPECT_EQ(Grid().GetFocusedRow(), 0);
}

TEST_F(GridEditingTest, AmpChannelAndUnitsStayWhereTheyAre) {
    for (const auto& [code, draggable] :
         {std::pair{kColAmp, false}, std::pair{kColChannel, false}, std::pair{kColUnits, false},
          std::pair{kColSensitivity, true}, std::pair{kColCableLength, true}}) {
        // A refusal here means that the column cannot be picked up at all. The drops checked below
        // concern a column that may move.
        EXPECT_EQ(Grid().OnHeaderBeginDrag(Column(code)), draggable) << code;
    }
    const int moved = Column(kColCableLength);
    // The drop target is a position on screen, not a column index, and the two differ once columns
    // have been moved.
    const auto position = [&](int code) { return Grid().GetColumnDisplayPos(Column(code)); };
    EXPECT_FALSE(Grid().OnHeaderEndDrag(moved, position(kColAmp)));
    EXPECT_FALSE(Grid().OnHeaderEndDrag(moved, position(kColChannel)));
    EXPECT_FALSE(Grid().OnHeaderEndDrag(moved, position(kColUnits))); // between it and Sensitivity
    EXPECT_TRUE(Grid().OnHeaderEndDrag(moved, position(kColSensitivity)));
    // The number of columns is a valid target, one past the last position. The next line shows
    // that -1 is accepted as well.
    EXPECT_TRUE(Grid().OnHeaderEndDrag(moved, Grid().GetColumnCount())); // after the last
    EXPECT_TRUE(Grid().OnHeaderEndDrag(moved, -1));
}

TEST_F(GridEditingTest, TheHeaderAsksTheGridBeforeMovingAColumn) {
    window_classes::CFlatHeaderCtrl& header = *Grid().GetHeaderCtrl();
    const int y = header.height() / 2;
    const auto middle = [&](int code) {
        const int column = Column(code);
        return header.sectionViewportPosition(column) + header.sectionSize(column) / 2;
    };
    // "Units" does not move.
    mouse::Press(header.viewport(), {middle(kColUnits), y});
    mouse::MoveHeld(header.viewport(), {middle(kColUnits) + 40, y});
    EXPECT_FALSE(header.IsDragging());
    mouse::Release(header.viewport(), {middle(kColUnits) + 40, y});

    // Another column dropped between the sensitivity and its units stays where it was.
    const QList<int> before = Grid().GetColumnOrderArray();
    // Two pixels inside the left edge of Units, so the drop would land in front of it, next to
    // Sensitivity.
    const int unitsLeft = header.sectionViewportPosition(Column(kColUnits)) + 2;
    mouse::Press(header.viewport(), {middle(kColCableLength), y});
    // A move of 20 pixels first gets the drag going. The drop is refused only at its end, so
    // dragging is still reported here.
    mouse::MoveHeld(header.viewport(), {middle(kColCableLength) - 20, y});
    EXPECT_TRUE(header.IsDragging());
    mouse::MoveHeld(header.viewport(), {unitsLeft, y});
    mouse::Release(header.viewport(), {unitsLeft, y});
    EXPECT_EQ(Grid().GetColumnOrderArray(), before);
}

TEST_F(GridEditingTest, ColumnsAreNotNarrowedBelowThirtyPixels) {
    window_classes::CFlatHeaderCtrl& header = *Grid().GetHeaderCtrl();
    const int column = Column(kColChannel);
    Grid().SetColumnWidth(column, 80);
    // The last pixel of the section, where a press takes hold of the divider and does not start a
    // column drag.
    const int right = header.sectionViewportPosition(column) + header.sectionSize(column) - 1;
    const int y = header.height() / 2;
    mouse::Press(header.viewport(), {right, y});
    mouse::MoveHeld(header.viewport(), {right - 40, y}); // 40 pixels
    EXPECT_EQ(header.sectionSize(column), 40);
    // 80 - 55 = 25 is below the limit, so the move is ignored and the width stays at the last
    // accepted 40; it is not set to 30.
    mouse::MoveHeld(header.viewport(), {right - 55, y}); // 25: refused
    EXPECT_EQ(header.sectionSize(column), 40);
    mouse::MoveHeld(header.viewport(), {right - 75, y});
    // Releasing at 80 - 75 = 5 pixels must not apply the refused width either.
    mouse::Release(header.viewport(), {right - 75, y});
    EXPECT_EQ(header.sectionSize(column), 40);
    // Widths the program sets are its own business.
    Grid().SetColumnWidth(column, 20);
    EXPECT_EQ(Grid().GetColumnWidth(column), 20);
}

} // namespace
} // namespace tq::setup_program::testing
