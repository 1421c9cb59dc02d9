// The grid views: document hints, hiding and renumbering, the header menu, the units column
// following the sensitivity column, the calibration timer.

#include "grid_fixture.h"

#include "window_classes/flat_header_ctrl.h"
#include "window_classes/grid_col_options_dlg.h"

#include <QAction>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QPaintEvent>
#include <QTest>

namespace tq::setup_program::testing {
namespace {

// Starts with three amplifiers of four channels shown in the amplifier, transducer and test grids,
// so the row of a channel is 4 * amplifier + channel and each grid has 12 rows. The tests change
// the fake model or the items, then either send a document hint or run a command, and read back
// cell texts, images and row numbers. Rows are shared state: the items store them, and the grids
// must agree with them.
class GridViewTest : public GridTest {
protected:
    // The base set-up must come first, because Show needs the document and the grids it makes.
    void SetUp() override {
        GridTest::SetUp();
        Show({0, 1, 2});
    }
    // Without a sender the hint counts as coming from the document itself. Tests pass a sender to
    // check the hints whose effect depends on who sent them.
    void Hint(int hint, window_classes::CObject* item, window_classes::CView* sender = nullptr) {
        doc->UpdateAllViews(sender, hint, item);
    }
    // A parameter change of a channel as its item reports it.
    void ParameterHint(CAmpChan& channel, int code) {
        channel.m_nLastColumn = code;
        Hint(HINT_PARAMETER, &channel);
    }
    // Walks the order array rather than the column indexes, so the names come in the order
    // displayed, which differs from the index order once a column has been moved.
    static QStringList Header(const CAmpGridListView& view) {
        QStringList names;
        const CAmpGridListCtrl& grid = view.GetListCtrl();
        for (int index : grid.GetColumnOrderArray())
            names << grid.GetColumnText(index);
        return names;
    }
};

TEST_F(GridViewTest, ViewsCarryTheirGridNamesAndLayouts) {
    EXPECT_EQ(ampGrid->GetGridName(), "AmpSetupGrid");
    EXPECT_EQ(tranGrid->GetGridName(), "TranSetupGrid");
    EXPECT_EQ(testGrid->GetGridName(), "TestSetupGrid");
    EXPECT_EQ(doc->FindView(kTestSetupView), testGrid.get());
    EXPECT_EQ(tranGrid->GetGridCtrl(), &tranGrid->GetListCtrl());
    // The first six columns are compared, enough to show that the units stand right behind the
    // sensitivity. The trailing blank in "Position (Trans) " belongs to the name.
    EXPECT_EQ(Header(*tranGrid).mid(0, 6),
              (QStringList{"Amp", "Channel", "Position (Trans) ", "Type (Trans)",
                           "Sensitivity (Trans)", "Units"}));
    EXPECT_EQ(ampGrid->Images().Count(), 36);
}

TEST_F(GridViewTest, RowsCarryChannelsImagesAndTexts) {
    CAmpGridListCtrl& grid = ampGrid->GetListCtrl();
    ASSERT_EQ(grid.GetItemCount(), 12);
    // The count goes up once per amplifier and grid, not once per channel row: 3 * 3 = 9, although
    // each grid has 12 rows.
    EXPECT_EQ(PortItem().m_nShownRows, 9); // three amplifiers in three grids
    // Row and item must point at each other: channel 1 of amplifier 1 is at 4 * 1 + 1 = 5, looked
    // up from the grid here and from the item on the next line.
    EXPECT_EQ(grid.ChannelAt(5), &ChanItem(1, 1));
    EXPECT_EQ(ChanItem(1, 1).m_nRow, 5);
    EXPECT_EQ(AmpItem(2).m_nFirstRow, 8);
    // The amplifier's image stands in the first of its four rows, here 4, and the rows below carry
    // the empty image in that column.
    EXPECT_EQ(grid.GetSubItemImage(4, 0), kImageAmplifier);
    EXPECT_EQ(grid.GetSubItemImage(5, 0), kImageEmpty);
    EXPECT_EQ(grid.GetSubItemImage(5, 1), kImageChannel);
    EXPECT_EQ(CellText(*ampGrid, 4, kColAmp), "COM3 - 2 - 102");
    // Channel numbers are shown from 1, so the item with index 1 reads "2".
    EXPECT_EQ(CellText(*ampGrid, 5, kColChannel), "2");
}

// Hiding goes by the amplifier's first row and takes its four rows out of the three grids
// together. An item that is no longer shown has row -1, and the items behind it move up by four,
// so amplifier 2 goes from row 8 to row 4.
TEST_F(GridViewTest, HidingTheMiddleAmplifierRenumbersTheRowsAfterIt) {
    ASSERT_TRUE(doc->HideItemRows(AmpItem(1).m_nFirstRow));
    EXPECT_EQ(AmpItem(1).m_nFirstRow, -1);
    EXPECT_EQ(ChanItem(1, 0).m_nRow, -1);
    EXPECT_EQ(AmpItem(2).m_nFirstRow, 4);
    for (std::size_t channel = 0; channel < 4; ++channel)
        EXPECT_EQ(ChanItem(2, channel).m_nRow, 4 + static_cast<int>(channel));
    // One amplifier fewer in three grids: 9 - 3 = 6.
    EXPECT_EQ(PortItem().m_nShownRows, 6);
    // The items hold one row number for the three grids, so each grid must have lost the same
    // rows. A grid that kept them would show another channel at row 4.
    for (CAmpGridListView* view : Views()) {
        CAmpGridListCtrl& grid = view->GetListCtrl();
        ASSERT_EQ(grid.GetItemCount(), 8);
        EXPECT_EQ(grid.ChannelAt(4), &ChanItem(2, 0));
        EXPECT_EQ(CellText(*view, 4, kColAmp), "COM3 - 3 - 103");
    }
    // Hiding the last one renumbers nothing.
    ASSERT_TRUE(doc->HideItemRows(AmpItem(2).m_nFirstRow));
    EXPECT_EQ(AmpItem(0).m_nFirstRow, 0);
    EXPECT_EQ(ChanItem(0, 3).m_nRow, 3);
    EXPECT_EQ(ampGrid->GetListCtrl().GetItemCount(), 4);
    // Rows that begin no shown amplifier are refused: -1 is the mark of a hidden item, and 4 is
    // one past the last of the four rows left.
    EXPECT_FALSE(ampGrid->GetListCtrl().RemoveAmplifierRows(-1));
    EXPECT_FALSE(ampGrid->GetListCtrl().RemoveAmplifierRows(4));
}

// Uses the base fixture, where no amplifier has been shown yet by the test. The bad value sits in
// amplifier 1, so the command gets as far as that amplifier and stops: amplifiers 0 and 1 give 8
// rows, and amplifier 2 is not added.
TEST_F(GridTest, AnUnreadableCellStillShowsTheWholeAmplifierInEveryGrid) {
    TransducerParameter("TransducerSensitivity", 1, 2).value_ = "not a number";
    ASSERT_TRUE(doc->ExecuteCommand(ID_SHOW_ALL_AMPS));
    ASSERT_FALSE(dialogs.messages.empty()); // the failure is shown and ends the command
    for (CAmpGridListView* view : Views())
        EXPECT_EQ(view->GetListCtrl().GetItemCount(), 8);
    // Two amplifiers in three grids. The amplifier with the failure is counted like the other,
    // since its rows do exist in the three grids.
    EXPECT_EQ(PortItem().m_nShownRows, 6);
    EXPECT_EQ(AmpItem(1).m_nFirstRow, 4);
    // Row 6 is channel 2 of amplifier 1. The unreadable cell stays empty, while the later cells of
    // its row and the row after it are still filled, so the failure must not break off the filling
    // halfway.
    EXPECT_EQ(CellText(*tranGrid, 6, kColSensitivity), "");
    EXPECT_EQ(CellText(*tranGrid, 6, kColCableLength), "0 m");
    EXPECT_EQ(CellText(*tranGrid, 7, kColSensitivity), "0.000 z");
}

// Each case marks the cells of one row, sends the hint and looks at which marks are gone. It
// therefore catches a dependent cell left stale as well as a cell rewritten without need.
TEST_F(GridViewTest, ParameterHintRetextsTheCellAndItsDependants) {
    struct HintCase {
        const char* name;
        CAmpGridListView* view;
        int code;
        std::vector<int> retexted;
    };
    // The expected codes name columns present in the grid of the case. The transducer grid has no
    // total gain, so the application correction lists itself alone there, while the aux filter in
    // the amplifier grid lists the total gain too.
    const HintCase cases[] = {
        {"sensitivity: units too (no total gain column)",
         tranGrid.get(),
         kColSensitivity,
         {kColSensitivity, kColUnits}},
        {"a column the grid does not show: not even its dependants",
         ampGrid.get(),
         kColSensitivity,
         {}},
        {"high pass: the low pass too", ampGrid.get(), kColHighPass, {kColHighPass, kColLowPass}},
        {"application correction: the total gain too",
         tranGrid.get(),
         kColApplicationCorrection,
         {kColApplicationCorrection}},
        {"aux filter: the total gain too",
         ampGrid.get(),
         kColAuxFilter,
         {kColAuxFilter, kColTotalGain}},
        {"output sensitivity: the total gain too",
         ampGrid.get(),
         kColOutputSensitivity,
         {kColOutputSensitivity, kColTotalGain}},
        {"cable length alone", tranGrid.get(), kColCableLength, {kColCableLength}},
    };
    CAmpChan& channel = ChanItem(1, 2);
    const int row = channel.m_nRow;
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAmpGridListCtrl& grid = c.view->GetListCtrl();
        // "old" is a text that no parameter produces, so a cell still showing it was not
        // rewritten. Codes for which the grid has no column give a negative index and are skipped.
        for (int code = 0; code < kGridColumnCount; ++code) {
            if (grid.FindCodeColumn(code) >= 0)
                grid.SetItemText(row, grid.FindCodeColumn(code), QStringLiteral("old"));
        }
        ParameterHint(channel, c.code);
        for (int code = 0; code < kGridColumnCount; ++code) {
            if (grid.FindCodeColumn(code) < 0)
                continue;
            // The comparison below works both ways: a listed code must have lost the mark and an
            // unlisted one must have kept it.
            const bool retexted =
                std::find(c.retexted.begin(), c.retexted.end(), code) != c.retexted.end();
            EXPECT_EQ(CellText(*c.view, row, code) != "old", retexted) << "code " << code;
        }
    }
    // The high pass at F_A_F empties the low-pass cell.
    FakeChan(1, 2).parameters["LowerFrequencyLimit"]->value_ = "F_A_F";
    // The low pass has a value of its own, so its empty cell further down comes from the high pass
    // setting and not from a missing value.
    FakeChan(1, 2).parameters["UpperFrequencyLimit"]->value_ = "F_10K";
    ParameterHint(channel, kColHighPass);
    EXPECT_EQ(CellText(*ampGrid, row, kColHighPass), "F_A_F");
    EXPECT_EQ(CellText(*ampGrid, row, kColLowPass), "");
    // A hint another view sends changes nothing.
    FakeChan(1, 2).parameters["LowerFrequencyLimit"]->value_ = "F_0_1";
    // Set by hand because ParameterHint passes no sender. The model already holds the new value,
    // so the unchanged cell proves that the hint was ignored.
    channel.m_nLastColumn = kColHighPass;
    Hint(HINT_PARAMETER, &channel, hints.get());
    EXPECT_EQ(CellText(*ampGrid, row, kColHighPass), "F_A_F");
}

TEST_F(GridViewTest, AmplifierStateOverloadAndSavedHints) {
    CAmpGridListCtrl& grid = testGrid->GetListCtrl();
    // Amplifier 1 owns rows 4 to 7. Row 3 is the last channel of amplifier 0 and must keep its
    // image when amplifier 1 goes offline.
    CCondAmp& amplifier = AmpItem(1);
    amplifier.m_nKind = ITEM_OFFLINE;
    Hint(HINT_AMPLIFIER_STATE, &amplifier);
    EXPECT_EQ(grid.GetSubItemImage(4, 0), kImageAmplifierOffline);
    // The state belongs to the amplifier, yet its hint must change the channel image in each of
    // the four rows.
    for (int row = 4; row < 8; ++row)
        EXPECT_EQ(grid.GetSubItemImage(row, 1), kImageChannelOffline);
    EXPECT_EQ(grid.GetSubItemImage(3, 1), kImageChannel);
    amplifier.m_nKind = ITEM_ONLINE;
    Hint(HINT_AMPLIFIER_STATE, &amplifier);
    EXPECT_EQ(grid.GetSubItemImage(4, 0), kImageAmplifier);
    EXPECT_EQ(grid.GetSubItemImage(7, 1), kImageChannel);

    CAmpChan& channel = ChanItem(0, 1);
    channel.SetOverload(1, 1);
    Hint(HINT_OVERLOAD, &channel);
    EXPECT_EQ(grid.GetSubItemImage(1, 1), kImageChannelOverload);
    // The image follows the item's overload flags in both directions, so clearing them and sending
    // the same hint brings the normal image back.
    channel.ClearOverloads();
    Hint(HINT_OVERLOAD, &channel);
    EXPECT_EQ(grid.GetSubItemImage(1, 1), kImageChannel);

    // The file saved: the amplifier cell is re-texted only when another view says so.
    PortItem().m_strName = QStringLiteral("renamed");
    Hint(HINT_FILE_SAVED, &channel);
    EXPECT_EQ(CellText(*testGrid, 1, kColAmp), "COM3 - 1 - 101");
    Hint(HINT_FILE_SAVED, &channel, hints.get());
    EXPECT_EQ(CellText(*testGrid, 1, kColAmp), "renamed - 1 - 101");
    // A channel that is not shown is left alone.
    doc->HideItemRows(AmpItem(0).m_nFirstRow);
    Hint(HINT_OVERLOAD, &channel);
    Hint(HINT_PARAMETER, &channel);
}

// Records what part of a widget is painted.
class PaintRecorder : public QObject {
public:
    // The filter does not own the widget. Qt drops it from the widget when the recorder is
    // destroyed.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // Returning true would swallow the event, and the widget would never be painted.
        return false;
    }
    QRegion painted;
};

TEST_F(GridViewTest, PeakAndOverloadUpdatesRepaintOnlyTheirCells) {
    CAmpGridListCtrl& grid = testGrid->GetListCtrl();
    Painted(*testGrid);
    // An item view paints its cells in the viewport, so the filter has to sit there and not on the
    // grid itself.
    PaintRecorder recorder(grid.viewport());
    // Qt only schedules a repaint, so the events are processed until the first paint arrives.
    // After 5 seconds without one the rectangle returned is empty and the comparison with the cell
    // fails.
    const auto repainted = [&](int hint, CAmpChan& channel) {
        // Regions add up in the recorder, so what the previous hint painted must go first.
        recorder.painted = {};
        Hint(hint, &channel);
        QElapsedTimer waited;
        waited.start();
        while (recorder.painted.isEmpty() && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        return recorder.painted.boundingRect();
    };
    // Channel 3 of amplifier 2 is at row 4 * 2 + 3 = 11, the last one.
    CAmpChan& channel = ChanItem(2, 3);
    channel.m_nPeakLevel = 70;
    EXPECT_EQ(repainted(HINT_PEAK_LEVEL, channel), Cell(*testGrid, 11, kColPeakLevel));
    channel.SetOverload(0, 0);
    EXPECT_EQ(repainted(HINT_OVERLOAD, channel), Cell(*testGrid, 11, kColOverload));
}

TEST_F(GridViewTest, HeaderMenuOffersHiddenRemovableColumns) {
    CAmpGridListCtrl& grid = tranGrid->GetListCtrl();
    // Marks disabled entries in the text, so one list comparison covers both the wording and the
    // state.
    const auto entries = [](QMenu& menu) {
        QStringList texts;
        for (QAction* action : menu.actions())
            texts << action->text() + (action->isEnabled() ? "" : " (greyed)");
        return texts;
    };
    // Columns that cannot be removed still get a menu, with both entries greyed instead of left
    // out.
    for (const char* fixed : {"Amp", "Channel", "Units"}) {
        SCOPED_TRACE(fixed);
        std::unique_ptr<QMenu> menu = tranGrid->MakeHeaderMenu(grid.FindListColumn(fixed));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(entries(*menu), (QStringList{"Include Column (greyed)",
                                               QStringLiteral("Exclude %1 (greyed)").arg(fixed)}));
    }
    std::unique_ptr<QMenu> menu = tranGrid->MakeHeaderMenu(grid.FindListColumn("Cable length"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(entries(*menu), (QStringList{"Include Column", "Exclude Cable length"}));
    QStringList hidden;
    // The hidden columns are in the submenu of the first entry. A column on display, such as the
    // cable length, must not be offered there.
    for (QAction* action : menu->actions().front()->menu()->actions())
        hidden << action->text();
    EXPECT_TRUE(hidden.contains("Polarity"));
    EXPECT_TRUE(hidden.contains("Charge Injection Calibration")); // beyond the first 21
    EXPECT_FALSE(hidden.contains("Cable length"));
    // The column count is one past the last valid index and stands for a click beside the header
    // items, which gives no menu.
    EXPECT_EQ(tranGrid->MakeHeaderMenu(grid.GetColumnCount()), nullptr); // beside the items
    EXPECT_EQ(tranGrid->OnHeaderContextMenu(grid.GetColumnCount(), QPoint()), 1);
}

TEST_F(GridViewTest, ExcludingAndIncludingTheSensitivityTakesTheUnitsAlong) {
    CAmpGridListCtrl& grid = tranGrid->GetListCtrl();
    // No hint follows the new values, so the texts checked at the end must be read from the model
    // when the columns come back.
    TransducerParameter("TransducerSensitivity", 0, 1).value_ = Variant(0.002);
    TransducerParameter("TransducerSensitivity", 0, 1).value2_ = "pC";
    const int columns = grid.GetColumnCount();
    // The display position is kept, since the list index of a column is not the place where it is
    // seen.
    const int at = grid.FindDisplayedColumn("Sensitivity (Trans)");
    // Called for its side effect: the view remembers the column clicked, and the exclude command
    // acts on that column. The menu itself can go at once.
    tranGrid->MakeHeaderMenu(grid.FindListColumn("Sensitivity (Trans)"));
    ASSERT_TRUE(tranGrid->ExecuteCommand(ID_EXCLUDE_COLUMN));
    // Two columns fewer, because the units have no meaning without the sensitivity and leave with
    // it.
    EXPECT_EQ(grid.GetColumnCount(), columns - 2);
    EXPECT_EQ(grid.FindListColumn("Units"), -1);
    const auto& descriptors = tranGrid->Columns().Descriptors();
    EXPECT_FALSE(descriptors[tranGrid->FindDescriptor("Units")].bGridIncl);

    // Included before the column now at the sensitivity's old place.
    tranGrid->MakeHeaderMenu(grid.GetColumnAtDisplayPos(at));
    // The index of a column's descriptor doubles as the command that includes it.
    ASSERT_TRUE(tranGrid->ExecuteCommand(tranGrid->FindDescriptor("Sensitivity (Trans)")));
    EXPECT_EQ(grid.GetColumnCount(), columns);
    EXPECT_EQ(grid.FindDisplayedColumn("Sensitivity (Trans)"), at);
    EXPECT_EQ(grid.FindDisplayedColumn("Units"), at + 1);
    // The units came back as a follower and stay fixed: only the sensitivity can be excluded by
    // itself.
    EXPECT_TRUE(tranGrid->IsColumnRemovable(grid.FindListColumn("Sensitivity (Trans)")));
    EXPECT_FALSE(tranGrid->IsColumnRemovable(grid.FindListColumn("Units")));
    // 0.002 is shown with a prefix as "2.000 m", and the unit "pC" set above becomes "pC/g" in the
    // neighbouring cell.
    EXPECT_EQ(CellText(*tranGrid, 1, kColSensitivity), "2.000 m");
    EXPECT_EQ(CellText(*tranGrid, 1, kColUnits), "pC/g");
    EXPECT_TRUE(descriptors[tranGrid->FindDescriptor("Units")].bGridIncl);
}

TEST_F(GridViewTest, IncludingAColumnFillsItsCells) {
    CAmpGridListCtrl& grid = tranGrid->GetListCtrl();
    tranGrid->MakeHeaderMenu(grid.FindListColumn("Cable length"));
    // Set after the rows were made and without a hint, so the type is news to the grid when the
    // column is included.
    FakeChan(2, 0).type = "P1";
    TransducerParameter("ChargeInjectionFrequency", 2, 0).value_ = "F_0_1";
    ASSERT_TRUE(tranGrid->ExecuteCommand(tranGrid->FindDescriptor("Charge Injection Freq.")));
    // Row 8 is channel 0 of amplifier 2, the one given a type and a frequency here. "F_0_1" is
    // shown as "0.1 Hz", and row 0 stays empty.
    EXPECT_EQ(CellText(*tranGrid, 8, kColChargeInjectionFrequency), "0.1 Hz");
    EXPECT_EQ(CellText(*tranGrid, 0, kColChargeInjectionFrequency), "");
    EXPECT_EQ(grid.GetSubItemImage(8, grid.FindCodeColumn(kColTransducerType)), 13);
}

TEST_F(GridViewTest, DraggedSensitivityBringsTheUnitsAlong) {
    CAmpGridListCtrl& grid = tranGrid->GetListCtrl();
    const int sensitivity = grid.FindListColumn("Sensitivity (Trans)");
    // The second round starts from the order the first one left. First the column goes from 4 to
    // 2, with the units following to 3, then from 2 to 8.
    for (int to : {2, 8}) {
        SCOPED_TRACE(to);
        // The header has moved the sensitivity column alone.
        QList<int> order = grid.GetColumnOrderArray();
        const int from = static_cast<int>(order.indexOf(sensitivity));
        order.removeAll(sensitivity);
        order.insert(to, sensitivity);
        grid.SetColumnOrderArray(order);
        // The argument is the display position before the drag, by which the view knows which
        // column was moved.
        tranGrid->OnLButtonUp(from);
        // On a move to the right the units leave a place in front of the sensitivity, which slips
        // back by one: dropped at 8, it ends at 7 with the units at 8. On a move to the left
        // nothing in front of it changes.
        EXPECT_EQ(grid.FindDisplayedColumn("Sensitivity (Trans)"), to > from ? to - 1 : to);
        EXPECT_EQ(grid.FindDisplayedColumn("Units"),
                  grid.FindDisplayedColumn("Sensitivity (Trans)") + 1);
        // The order array must still name as many columns as there are, so none was lost or
        // doubled by the move.
        EXPECT_EQ(grid.GetColumnCount(), static_cast<int>(grid.GetColumnOrderArray().size()));
    }
}

TEST_F(GridViewTest, TheTestViewsTimerHandsEveryTickOn) {
    int ticks = 0;
    testGrid->SetTimerHandler([&] { ++ticks; });
    testGrid->SetTimer(5);
    QElapsedTimer waited;
    waited.start();
    // Waits for the ticks, not for a fixed time, so a busy machine only makes the test slower. The
    // limit of 10 seconds keeps it from hanging.
    while (ticks < 3 && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(ticks, 3);
    testGrid->KillTimer();
    EXPECT_FALSE(testGrid->IsTimerRunning());
    const int stopped = ticks;
    // 30 ms is six intervals of the 5 ms timer, so one still running would show in the count.
    QTest::qWait(30);
    EXPECT_EQ(ticks, stopped);
}

TEST_F(GridViewTest, FactoryDefaultKeepsTheRowsInTheirOrder) {
    // With amplifier 0 hidden, the rows no longer match the amplifier numbers. Rebuilding the
    // grids must keep amplifiers 1 and 2 at rows 0 and 4 and must not bring amplifier 0 back.
    ASSERT_TRUE(doc->HideItemRows(AmpItem(0).m_nFirstRow));
    CAmpGridListCtrl& grid = tranGrid->GetListCtrl();
    const QStringList factory = Header(*tranGrid);
    tranGrid->MakeHeaderMenu(grid.FindListColumn("Cable length"));
    ASSERT_TRUE(tranGrid->ExecuteCommand(ID_EXCLUDE_COLUMN));
    ASSERT_NE(Header(*tranGrid), factory);
    // The second pass starts with the factory columns already in place, so rows added twice or
    // counted twice would show up.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(doc->ExecuteCommand(ID_COLUMNS_FACTORY_DEFAULT));
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(Header(*tranGrid), factory);
        // The count must come out the same after a rebuild: two amplifiers in three grids.
        EXPECT_EQ(PortItem().m_nShownRows, 6);
        EXPECT_EQ(AmpItem(1).m_nFirstRow, 0);
        EXPECT_EQ(AmpItem(2).m_nFirstRow, 4);
        EXPECT_EQ(AmpItem(0).m_nFirstRow, -1);
        for (CAmpGridListView* view : Views()) {
            ASSERT_EQ(view->GetListCtrl().GetItemCount(), 8);
            EXPECT_EQ(view->GetListCtrl().ChannelAt(4), &ChanItem(2, 0));
            EXPECT_EQ(CellText(*view, 4, kColAmp), "COM3 - 3 - 103");
        }
    }
}

TEST_F(GridViewTest, ColumnsDialogChoicesApplyToTheChangedGrid) {
    const QStringList transducerColumns = Header(*tranGrid);
    // Stands in for the user: it unticks one column in the amplifier list and accepts. If the name
    // is not found exactly once, it returns false without accepting.
    doc->SetColumnsDialogRunner([](window_classes::CGridColOptionsDlg& dialog) {
        QListWidget* amplifierList = dialog.List(1);
        const QList<QListWidgetItem*> found =
            amplifierList->findItems("Polarity", Qt::MatchExactly);
        if (found.size() != 1)
            return false;
        found.front()->setCheckState(Qt::Unchecked);
        dialog.accept();
        return true;
    });
    ASSERT_TRUE(doc->ExecuteCommand(ID_COLUMNS_CUSTOMISE));
    EXPECT_EQ(ampGrid->GetListCtrl().FindListColumn("Polarity"), -1);
    // The transducer grid was not touched in the dialog and must keep its columns and their order.
    EXPECT_EQ(Header(*tranGrid), transducerColumns);
}

TEST_F(GridViewTest, ColumnsAreSavedWhenTheGridGoes) {
    CAmpGridListCtrl& grid = ampGrid->GetListCtrl();
    grid.SetColumnWidth(grid.FindListColumn("Polarity"), 123);
    // The old view must be gone before the new one is made. Assigning the new view directly would
    // construct it first, and it would load the columns before the old view had saved them.
    ampGrid.reset();
    ampGrid = std::make_unique<CAmpSetupView>(doc.get());
    // The first reference died with the old view, so the control is fetched again.
    CAmpGridListCtrl& reloaded = ampGrid->GetListCtrl();
    EXPECT_EQ(reloaded.GetColumnWidth(reloaded.FindListColumn("Polarity")), 123);
    // The new grid saves its columns too when it goes, so the test width is replaced before that
    // happens.
    reloaded.SetColumnWidth(reloaded.FindListColumn("Polarity"), 80);
}

} // namespace
} // namespace tq::setup_program::testing
