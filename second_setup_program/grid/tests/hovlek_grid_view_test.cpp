// The second program's two grid views on stand-in items over fake amplifiers: rows going in
// and out of both grids with their images and renumbering, the document's hints, editing with
// both editors, the right-click menu on an amplifier and on a data set, colours and the drawn
// overload cell as painted, and the header's limits.

#include "fake_rv40.h"
#include "scripted_dialogs.h"
#include "stand_in_items.h"

#include "second_setup_program/amp_grid_list_view.h"

#include "program_core/items.h"
#include "program_core/update_hints.h"

#include "window_classes/grid_columns.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tq::second_setup_program::testing {
namespace {

using namespace program_core;
using window_classes::testing::ScriptedDialogs;

// Records the hints that reach it and hands them to the grids.
class GridViewTest : public ::testing::Test {
protected:
    // Restores the factory columns before either view is built. Both views hang on the same
    // document, so one UpdateAllViews call reaches the two grids. The three amplifiers get numbers
    // 1 to 3 but no rows; a test shows those it needs.
    void SetUp() override {
        ASSERT_TRUE(
            window_classes::RestoreFactoryColumns(GridLayout(), QStringLiteral(TQ_HOVLEKGRID_DIR)));
        ampGrid = std::make_unique<CAmpGridListView>(&document, std::make_unique<StandInSource>(),
                                                     QStringLiteral("AmpSetupGrid"), kAmpSetupView);
        tranGrid =
            std::make_unique<CAmpGridListView>(&document, std::make_unique<StandInSource>(),
                                               QStringLiteral("TranSetupGrid"), kTranSetupView);
        port.m_strName = QStringLiteral("COM3");
        file.m_strName = QStringLiteral("rig.dat");
        for (int a = 0; a < 3; ++a)
            AddAmp(port, a + 1);
    }
    // Destroys the views while the document, the items and the fakes they work with are still
    // alive.
    void TearDown() override {
        tranGrid.reset();
        ampGrid.reset();
    }

    // Relies on AddStandInAmp appending its fake to the shared list, so that back() is the one
    // just made. Number 2 gets serial 1002, which later appears in the text "COM3 - 2 - 1002".
    StandInAmp& AddAmp(AmplifierOwnerBase& owner, int number, int kind = ITEM_ONLINE) {
        StandInAmp& amp = AddStandInAmp(owner, number, kind, fakes);
        fakes.back()->serialNumber = 1000 + number;
        return amp;
    }
    // Indexes the port's amplifiers only, whereas FakeOf counts the fakes of port and file in the
    // order they were added. The two agree for 0 to 2; a data set added by a test is FakeOf(3).
    StandInAmp& Amp(std::size_t index) { return *port.m_Amplifiers.at(index); }
    FakeRv40Amplifier& FakeOf(std::size_t index) { return *fakes.at(index); }
    std::vector<CAmpGridListView*> Views() const { return {ampGrid.get(), tranGrid.get()}; }
    // Each call adds 16 rows per grid, one for each channel, and raises the owner's shown-row
    // count by 2, once for each grid.
    void Show(StandInAmp& amp) {
        for (CAmpGridListView* view : Views())
            view->GetListCtrl().InsertAmplifierRows(amp);
    }
    // Translates the column code into the displayed position first, because the position depends
    // on the layout while the code does not.
    static QString CellText(const CAmpGridListView& view, int row, int code) {
        const CAmpGridListCtrl& grid = view.GetListCtrl();
        return grid.GetItemText(row, grid.FindCodeColumn(code));
    }
    // Shows the view on first use and lets pending events run, so that layout and painting are
    // done before the picture is taken. The viewport is grabbed without the header, which keeps
    // the picture's coordinates in line with GetCellRect. The large size makes room for many
    // columns, as a cell outside the viewport has no pixels to read.
    static QImage Painted(CAmpGridListView& view) {
        if (!view.isVisible()) {
            view.resize(1600, 400);
            view.show();
        }
        QApplication::processEvents();
        return view.GetListCtrl().viewport()->grab().toImage();
    }
    // Picks a point three pixels in from the right edge at half height, to read the cell's
    // background rather than its border or its text.
    static QPoint Inside(const CAmpGridListView& view, int row, int code) {
        const CAmpGridListCtrl& grid = view.GetListCtrl();
        const QRect cell = grid.GetCellRect(row, grid.FindCodeColumn(code));
        return {cell.right() - 3, cell.center().y()};
    }
    CAmpGridListCtrl& Tran() { return tranGrid->GetListCtrl(); }

    // Declared ahead of the views, which hold its address, so it is also destroyed after them.
    window_classes::CDocument document;
    // Declared ahead of the port and the file, so the fakes outlive the amplifiers that use them.
    std::vector<Fake<FakeRv40Amplifier>> fakes;
    StandInPort port;
    StandInFile file;
    std::unique_ptr<CAmpGridListView> ampGrid;
    std::unique_ptr<CAmpGridListView> tranGrid;
    ScriptedDialogs dialogs;
};

// Two amplifiers fill rows 0 to 15 and 16 to 31. MUX value 4 on the second one marks its fourth
// channel, row 16 + 3 = 19. The tacho image sits on an amplifier's last row: off at 15, on at 31.
TEST_F(GridViewTest, RowsOfEachShownAmplifierInBothGridsWithTheirImagesAndTexts) {
    FakeOf(1).mux->value = Variant(4);
    FakeOf(1).tacho->value = Variant(u"O");
    Show(Amp(0));
    Show(Amp(1));
    EXPECT_EQ(port.m_nShownRows, 4); // two amplifiers in two grids
    for (CAmpGridListView* view : Views()) {
        CAmpGridListCtrl& grid = view->GetListCtrl();
        ASSERT_EQ(grid.GetItemCount(), 32);
        EXPECT_EQ(grid.GetColumnText(0), QStringLiteral("Amp"));
        EXPECT_EQ(grid.GetColumnText(1), QStringLiteral("Channel"));
        EXPECT_EQ(CellText(*view, 16, kColAmp), QStringLiteral("COM3 - 2 - 1002"));
        EXPECT_EQ(CellText(*view, 19, kColChannel), QStringLiteral(" 4  MUX"));
        EXPECT_EQ(grid.GetSubItemImage(0, 0), kImageAmplifier);
        EXPECT_EQ(grid.GetSubItemImage(1, 0), kImageBlank);
        EXPECT_EQ(grid.GetSubItemImage(15, 0), kImageTachoOff);
        EXPECT_EQ(grid.GetSubItemImage(31, 0), kImageTachoOn);
        EXPECT_EQ(grid.GetSubItemImage(5, 1), kImageChannel);
        EXPECT_EQ(grid.ImageList().size(), kImageCount);
    }
    EXPECT_EQ(Amp(1).m_nFirstRow, 16);
    EXPECT_EQ(Amp(1).m_Channels[3]->m_nRow, 19);
}

TEST_F(GridViewTest, HidingAnAmplifierRenumbersTheRowsBelowInBothGrids) {
    Show(Amp(0));
    Show(Amp(1));
    Show(Amp(2));
    bool removed = false;
    // Copied before the loop because hiding resets m_nFirstRow to -1, and both grids must be given
    // the row number that was valid while the amplifier was shown.
    const int firstRow = Amp(1).m_nFirstRow;
    for (CAmpGridListView* view : Views())
        removed = view->GetListCtrl().RemoveAmplifierRows(firstRow);
    // The variable holds the result of the second grid, the last one to remove its rows.
    EXPECT_TRUE(removed);
    EXPECT_EQ(Amp(1).m_nFirstRow, -1);
    EXPECT_EQ(Amp(1).m_Channels[0]->m_nRow, -1);
    // The third amplifier moves up by 16, from rows 32 to 47 to rows 16 to 31. The port's count
    // drops from 6 to 4, as one amplifier left two grids.
    EXPECT_EQ(Amp(2).m_nFirstRow, 16);
    EXPECT_EQ(Amp(2).m_Channels[15]->m_nRow, 31);
    EXPECT_EQ(port.m_nShownRows, 4);
    for (CAmpGridListView* view : Views()) {
        EXPECT_EQ(view->GetListCtrl().GetItemCount(), 32);
        EXPECT_EQ(CellText(*view, 16, kColAmp), QStringLiteral("COM3 - 3 - 1003"));
    }
    // -1 is the first row of an amplifier that is not shown, and asking to remove it must be
    // refused.
    EXPECT_FALSE(Tran().RemoveAmplifierRows(-1));
}

// The data set belongs to the file, so the file's name starts the text and the file's own counter
// rises. It is the only item shown, hence its rows start at 0.
TEST_F(GridViewTest, ADataSetShowsItsFileGreyImagesAndLightGreyCells) {
    StandInAmp& dataSet = AddAmp(file, 1, ITEM_DATA_SET);
    Show(dataSet);
    EXPECT_EQ(file.m_nShownRows, 2);
    EXPECT_EQ(CellText(*tranGrid, 0, kColAmp), QStringLiteral("rig.dat - 1 - 1001"));
    EXPECT_EQ(Tran().GetSubItemImage(0, 0), kImageAmplifierDataSet);
    EXPECT_EQ(Tran().GetSubItemImage(3, 1), kImageChannelDataSet);
    const QImage image = Painted(*tranGrid);
    EXPECT_EQ(image.pixelColor(Inside(*tranGrid, 2, kColPosition)), QColor(215, 215, 215));
}

// Rows 0 to 6 take states 1 to 7 in turn; states 1 and 4 share a colour. Row 8 gets no state and
// must keep the plain window colour, which shows that colouring stays within its row.
TEST_F(GridViewTest, ColoursByCellStateAsPainted) {
    Show(Amp(0));
    const struct {
        int state;
        QColor colour;
    } rows[] = {{1, {255, 255, 0}},   {2, {0, 255, 0}},     {3, {255, 0, 0}},    {4, {255, 255, 0}},
                {5, {255, 128, 128}}, {6, {128, 128, 128}}, {7, {215, 215, 215}}};
    // The states go straight into the channels without a hint; the view is shown only afterwards,
    // so its first painting already finds them.
    for (int i = 0; i < 7; ++i)
        Amp(0).m_Channels[static_cast<std::size_t>(i)]->SetCellState(kColPosition, rows[i].state);
    const QImage image = Painted(*tranGrid);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(image.pixelColor(Inside(*tranGrid, i, kColPosition)), rows[i].colour) << i;
    EXPECT_EQ(image.pixelColor(Inside(*tranGrid, 8, kColPosition)), Tran().WindowColour());
}

// Overload and latch are separate: the first colours the whole cell and changes the channel's
// image, the second draws a black mark near the top left corner. Clearing the overload must leave
// the mark.
TEST_F(GridViewTest, TheOverloadCellAndItsLatchAsPainted) {
    Show(Amp(0));
    auto& channel = static_cast<StandInChannel&>(*Amp(0).m_Channels[2]);
    channel.overload = 1;
    channel.latch = 1;
    document.UpdateAllViews(nullptr, HINT_OVERLOAD, &channel);
    EXPECT_EQ(ampGrid->GetListCtrl().GetSubItemImage(2, 1), kImageChannelOverload);
    QImage image = Painted(*ampGrid);
    EXPECT_EQ(image.pixelColor(Inside(*ampGrid, 2, kColOverload)), kOverloadRed);
    // Row 3 has no overload and serves as the comparison for the red cell above it.
    EXPECT_EQ(image.pixelColor(Inside(*ampGrid, 3, kColOverload)), kOverloadCyan);
    const CAmpGridListCtrl& grid = ampGrid->GetListCtrl();
    // The rectangle is used again for the second picture, since neither the layout nor the rows
    // change in between.
    const QRect cell = grid.GetCellRect(2, grid.FindCodeColumn(kColOverload));
    EXPECT_EQ(image.pixelColor(cell.left() + 3, cell.top() + 2), QColor(Qt::black)); // latch

    channel.overload = 0; // the latch stays
    // The changed field alone does not reach the grids; the hint makes them read the channel
    // again.
    document.UpdateAllViews(nullptr, HINT_OVERLOAD, &channel);
    EXPECT_EQ(ampGrid->GetListCtrl().GetSubItemImage(2, 1), kImageChannel);
    image = Painted(*ampGrid);
    EXPECT_EQ(image.pixelColor(Inside(*ampGrid, 2, kColOverload)), kOverloadCyan);
    EXPECT_EQ(image.pixelColor(cell.left() + 3, cell.top() + 2), QColor(Qt::black));
}

TEST_F(GridViewTest, TheDocumentsHints) {
    Show(Amp(0));
    // Channel index 4 is row 4 but At(5) on the fake, whose channels count from 1.
    StandInChannel& channel = static_cast<StandInChannel&>(*Amp(0).m_Channels[4]);
    FakeOf(0).At(5).sensitivity = 0.0105;
    FakeOf(0).At(5).units = "V/Pa";
    // Names the column that changed for HINT_PARAMETER. Although only the sensitivity is named,
    // the neighbouring units cell must follow too.
    channel.m_nLastColumn = kColSensitivity;
    document.UpdateAllViews(nullptr, HINT_PARAMETER, &channel);
    EXPECT_EQ(CellText(*tranGrid, 4, kColSensitivity), QStringLiteral("10.500 m"));
    EXPECT_EQ(CellText(*tranGrid, 4, kColUnits), QStringLiteral("V/Pa"));

    // The mode follows into the channel's image with the overload hint.
    FakeOf(0).At(5).mode->value = Variant(u"MODE_DI");
    document.UpdateAllViews(nullptr, HINT_OVERLOAD, &channel);
    EXPECT_EQ(Tran().GetSubItemImage(4, 1), kImageChannelDisabled);

    // Kind and cell states are changed by hand, and the hint then carries the amplifier instead of
    // a channel. Its own image and the images of its channels, row 9 as a sample, must turn
    // offline in both grids.
    Amp(0).m_nKind = ITEM_OFFLINE;
    Amp(0).SetAllCellStates(CELL_STATE_OFFLINE);
    document.UpdateAllViews(nullptr, HINT_AMPLIFIER_STATE, &Amp(0));
    for (CAmpGridListView* view : Views()) {
        EXPECT_EQ(view->GetListCtrl().GetSubItemImage(0, 0), kImageAmplifierOffline);
        EXPECT_EQ(view->GetListCtrl().GetSubItemImage(9, 1), kImageChannelOffline);
    }
}

TEST_F(GridViewTest, EditorsByKindAndNoneOffline) {
    Show(Amp(0));
    // Gives the second channel, row 1, a transducer type. That locks its sensitivity, units and
    // serial, while the same cells in row 0 stay editable.
    FakeOf(0).At(2).transducerType = 4;
    // Starts an edit as a click would, notes which editor opened, and cancels it so that nothing
    // is written. A result of kEditNone means that neither editor came up.
    const auto editorAt = [&](int row, int code) {
        CAmpGridListCtrl& grid = Tran();
        const int column = grid.FindCodeColumn(code);
        grid.SetFocusedRow(row);
        grid.OnBeginLabelEdit(row, column, grid.GetItemText(row, column));
        // Both answers are taken before cancelling, because afterwards the editors may be gone.
        const bool text = grid.OpenInPlaceEdit() != nullptr;
        const bool list = grid.OpenInPlaceCombo() != nullptr;
        if (auto* edit = grid.OpenInPlaceEdit())
            edit->Cancel();
        if (auto* combo = grid.OpenInPlaceCombo())
            combo->Cancel();
        QApplication::processEvents();
        // processEvents alone does not deliver deferred deletions posted at this level. Without
        // this line a cancelled editor could linger and be taken for the next cell's.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return text ? kEditText : list ? kEditList : kEditNone;
    };
    tranGrid->resize(1600, 400);
    tranGrid->show();
    EXPECT_EQ(editorAt(0, kColSensitivity), kEditText);
    EXPECT_EQ(editorAt(0, kColUnits), kEditList);
    EXPECT_EQ(editorAt(0, kColSerial), kEditText);
    EXPECT_EQ(editorAt(1, kColSensitivity), kEditNone); // identified
    EXPECT_EQ(editorAt(1, kColUnits), kEditNone);
    EXPECT_EQ(editorAt(1, kColSerial), kEditNone);
    EXPECT_EQ(editorAt(0, kColAmp), kEditNone);
    EXPECT_EQ(editorAt(0, kColChannel), kEditList);
    // Only the kind changes here, not the cell states, so the kind by itself must be enough to
    // block editing.
    Amp(0).m_nKind = ITEM_OFFLINE;
    EXPECT_EQ(editorAt(0, kColPosition), kEditNone);
    EXPECT_EQ(editorAt(0, kColChannel), kEditNone);
}

// Opens the list twice: closing it untouched must leave the journal empty, and choosing another
// entry must write exactly once.
TEST_F(GridViewTest, TheDropDownOpensOnTheValueAndWritesOnlyAChoice) {
    Show(Amp(0));
    ampGrid->resize(1600, 400);
    ampGrid->show();
    CAmpGridListCtrl& grid = ampGrid->GetListCtrl();
    const int column = grid.FindCodeColumn(kColGain);
    FakeOf(0).At(1).gain->value = Variant(u"G_10");
    FakeOf(0).At(1).gain->valueText = "20 dB";

    grid.OnBeginLabelEdit(0, column, grid.GetItemText(0, column));
    window_classes::CInPlaceCombo* combo = grid.OpenInPlaceCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("<G_1>"));
    // The stored G_10 is the second entry, so the list opens at index 1 and not at the top.
    EXPECT_EQ(combo->currentIndex(), 1);
    combo->Close(); // dismissed without a choice
    QApplication::processEvents();
    EXPECT_TRUE(FakeOf(0).journal.calls.empty());

    grid.OnBeginLabelEdit(0, column, grid.GetItemText(0, column));
    combo = grid.OpenInPlaceCombo();
    ASSERT_NE(combo, nullptr);
    // Moves the choice from index 1 to index 0, which is G_1. Closing then writes it, and the
    // journal names channel 1, the fake's number for row 0.
    QTest::keyClick(combo, Qt::Key_Up);
    combo->Close();
    QApplication::processEvents();
    EXPECT_EQ(FakeOf(0).journal.calls, std::vector<std::string>{"G 1 Value G_1"});
}

// Closing the editor, unlike cancelling it, tries to write. The text "lots" is refused with one
// message, the model keeps 0.01, and the cell goes back to that value as "10.000 m".
TEST_F(GridViewTest, ARefusedWriteShowsItsTextAndTheCellTheModelsValue) {
    Show(Amp(0));
    tranGrid->resize(1600, 400);
    tranGrid->show();
    FakeOf(0).At(1).sensitivity = 0.01;
    const int column = Tran().FindCodeColumn(kColSensitivity);
    Tran().OnBeginLabelEdit(0, column, Tran().GetItemText(0, column));
    ASSERT_NE(Tran().OpenInPlaceEdit(), nullptr);
    Tran().OpenInPlaceEdit()->setPlainText(QStringLiteral("lots"));
    Tran().OpenInPlaceEdit()->Close();
    QApplication::processEvents();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // Looks for a part of the text, so the message may say more around it.
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("'lots' is not a number")));
    EXPECT_EQ(Tran().GetItemText(0, column), QStringLiteral("10.000 m"));
    EXPECT_EQ(FakeOf(0).At(1).sensitivity, 0.01);
}

// The edit is made in one grid and read in the other, so the new value can only have travelled
// through the model and the document. Key_Up picks the entry before "Voltage", which is "Lumivo".
TEST_F(GridViewTest, EditingADataSetRefreshesTheOtherGrid) {
    StandInAmp& dataSet = AddAmp(file, 1, ITEM_DATA_SET);
    Show(dataSet);
    ampGrid->resize(1600, 400);
    ampGrid->show();
    CAmpGridListCtrl& grid = ampGrid->GetListCtrl();
    const int column = grid.FindCodeColumn(kColSupply);
    grid.OnBeginLabelEdit(2, column, grid.GetItemText(2, column));
    window_classes::CInPlaceCombo* combo = grid.OpenInPlaceCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Voltage"));
    QTest::keyClick(combo, Qt::Key_Up);
    combo->Close();
    QApplication::processEvents();
    EXPECT_EQ(CellText(*tranGrid, 2, kColSupply), QStringLiteral("Lumivo"));
    // The edited channel must carry the changed column, which the parameter hint relies on.
    EXPECT_EQ(dataSet.m_Channels[2]->m_nLastColumn, kColSupply);
}

// Adds the enabled state to each text, so one comparison covers wording, order and greying.
std::vector<std::string> MenuTexts(QMenu* menu) {
    std::vector<std::string> texts;
    for (QAction* action : menu->actions())
        texts.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (greyed)"));
    return texts;
}

TEST_F(GridViewTest, TheCellMenuOnAnAmplifierAndOnADataSet) {
    Show(Amp(0));
    CAmpGridListCtrl& grid = ampGrid->GetListCtrl();
    const int channelColumn = grid.FindCodeColumn(kColChannel);
    const int ampColumn = grid.FindCodeColumn(kColAmp);
    // The temporary menu lives until the end of the whole expression, long enough for its texts to
    // be copied out.
    EXPECT_EQ(MenuTexts(grid.MakeCellMenu(2, channelColumn).get()),
              (std::vector<std::string>{"Undo (greyed)", "Set all channels", "Set MUX"}));
    // The tacho command belongs to the amplifier's last row, so row 15 is used here.
    EXPECT_EQ(MenuTexts(grid.MakeCellMenu(15, ampColumn).get()),
              (std::vector<std::string>{"Undo (greyed)", "Enable Tacho"}));
    grid.RunCellCommand(2, channelColumn, ID_SET_MUX);
    // Row 2 is the third channel, hence the value 3.
    EXPECT_EQ(FakeOf(0).journal.calls, std::vector<std::string>{"MUX Value 3"});

    // A data set raises no events: its cells follow through the document.
    StandInAmp& dataSet = AddAmp(file, 1, ITEM_DATA_SET);
    Show(dataSet);
    // The data set's rows start at 16, below the online amplifier. Offset 6 is its seventh
    // channel, shown as " 7  MUX".
    grid.RunCellCommand(16 + 6, channelColumn, ID_SET_MUX);
    EXPECT_EQ(CellText(*tranGrid, 16 + 6, kColChannel), QStringLiteral(" 7  MUX"));
    // The MUX column is noted on the first channel, not on the seventh, where the command was
    // given.
    EXPECT_EQ(dataSet.m_Channels[0]->m_nLastColumn, kColChannel);
    grid.RunCellCommand(16 + 15, ampColumn, ID_TACHO);
    EXPECT_EQ(tranGrid->GetListCtrl().GetSubItemImage(16 + 15, 0), kImageTachoOn);

    // Index 3 is the data set's fake, and its third channel refuses the write. The command starts
    // from the first channel, so the refusal comes up while the others are being set and must
    // reach the user as one message.
    FakeOf(3).At(3).gain->refusal = "Cannot change parameter while sending";
    grid.RunCellCommand(16, grid.FindCodeColumn(kColGain), ID_SET_ALL_CHANNELS);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Cannot change parameter while sending"));
}

TEST_F(GridViewTest, AmpChannelAndUnitsStayWhereTheyAre) {
    CAmpGridListCtrl& grid = Tran();
    for (int index = 0; index < grid.GetColumnCount(); ++index) {
        const QString name = grid.GetColumnText(index);
        const bool fixed = name == u"Amp" || name == u"Channel" || name == u"Units";
        // A drag may begin on a column unless it is one of the three fixed ones; the answer must
        // be false for those and true for the rest.
        EXPECT_EQ(grid.OnHeaderBeginDrag(index), !fixed) << name.toStdString();
    }
    // Dropping a movable column on the place of "Units" is refused, as it would come between
    // "Units" and the sensitivity column it follows. The place of "Serial (Trans)" is free to
    // take.
    EXPECT_FALSE(grid.OnHeaderEndDrag(3, grid.FindDisplayedColumn(QStringLiteral("Units"))));
    EXPECT_TRUE(
        grid.OnHeaderEndDrag(3, grid.FindDisplayedColumn(QStringLiteral("Serial (Trans)"))));
}

TEST_F(GridViewTest, ARowWithoutChannelReadsNoData) {
    CAmpGridListCtrl& grid = Tran();
    // Inserted directly and not through InsertAmplifierRows, so the row has no amplifier or
    // channel behind it. Each column code, shown or hidden, must then give the placeholder text.
    const int row = grid.InsertItem(0, QString());
    for (int code = 0; code < kColumnCount; ++code)
        EXPECT_EQ(grid.GetCellText(row, code), QStringLiteral("NO DATA!")) << code;
}

} // namespace
} // namespace tq::second_setup_program::testing
