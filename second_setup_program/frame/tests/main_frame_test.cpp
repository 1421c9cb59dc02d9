// The second program's main frame: its panes, enabling rules, the pending-operation pane, the
// port drop-downs, open and copy grid.

#include "frame_fixture.h"

#include "second_setup_program/frame_ids.h"

#include "window_classes/grid_list_ctrl.h"
#include "window_classes/status_bar_ex.h"
#include "window_classes/tab_wnd.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace tq::second_setup_program::testing {
namespace {

using namespace frame_ids;

using HovlekMainFrame = FrameFixture;

// One situation of the frame: how many operations are pending, how the fake document is changed,
// and which commands must then be enabled or greyed.
struct EnablingCase {
    const char* name;
    int pending;
    std::function<void(FakeFrameDocument&)> state;
    std::vector<int> enabled;
    std::vector<int> disabled;
};

TEST_F(HovlekMainFrame, EnablingRulesFollowThePendingCountAndTheDocumentsState) {
    // These commands are expected to be enabled before the first scan, after it and with an
    // operation pending. The later cases list just the commands they are about.
    const std::vector<int> always{
        ID_PORTS_ADD,       ID_FILE_OPEN, ID_EDIT_COPY,   ID_QUICK_REF_COLOURS, ID_ADD_PORTS_BUTTON,
        ID_RESET_OVERLOADS, ID_HELP,      ID_HELP_FINDER, ID_DEFAULT_HELP};
    // The first list is taken by value, so joining leaves the shared lists unchanged for the other
    // cases.
    const auto with = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // These two need a complete scan but, unlike the rescan commands, stay enabled while an
    // operation is pending.
    const std::vector<int> scanned{ID_SEND_CHANGED_PARAMS, ID_UPDATE_TRANSDUCER_IDS};
    const auto scanComplete = [](FakeFrameDocument& d) { d.scanComplete = true; };
    const std::vector<EnablingCase> cases{
        {"before the first scan", 0, [](FakeFrameDocument&) {}, always,
         with(scanned, {ID_RESCAN_ALL, ID_RESCAN_SELECTED, ID_SAVE_ALL})},
        {"scan complete, nothing pending",
         0,
         scanComplete,
         with(with(always, scanned), {ID_RESCAN_ALL, ID_RESCAN_SELECTED}),
         {ID_SAVE_ALL}},
        {"one operation pending",
         1,
         scanComplete,
         with(always, scanned),
         {ID_RESCAN_ALL, ID_RESCAN_SELECTED}},
        {"a port being probed",
         0,
         [](FakeFrameDocument& d) {
             // Probing port 3 greys the rescan of all ports but leaves the rescan of a selected
             // port enabled, although nothing is counted as pending.
             d.scanComplete = true;
             d.probing = {3};
         },
         {ID_RESCAN_SELECTED},
         {ID_RESCAN_ALL}},
        {"one file with data sets",
         0,
         [](FakeFrameDocument& d) { d.filesWithDataSets = 1; },
         {ID_SAVE_ALL},
         {}},
        {"two files with data sets",
         0,
         [](FakeFrameDocument& d) { d.filesWithDataSets = 2; },
         {ID_SAVE_ALL},
         {}},
    };
    CMainFrame& frame = MakeFrame();
    for (const EnablingCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Assigning a fresh fake resets the same object the frame was given, so the one frame
        // serves all cases and nothing carries over from the case before.
        state_ = FakeFrameDocument();
        test.state(state_);
        // Completing as many operations as are pending brings the count back to 0. After the case
        // with one pending operation this removes 1, and the next case then adds its own number.
        frame.CompletePendingOperations(frame.PendingOperations());
        frame.AddPendingOperations(test.pending);
        // The actions are compared below, so they must be brought up to date with the new state
        // first.
        frame.Router().UpdateCommandUI();
        for (const int id : test.enabled) {
            // A command for which the router gives no enabled state counts as disabled.
            EXPECT_TRUE(frame.Router().Query(id).Enabled().value_or(false)) << id;
            // A command may have a menu entry, a tool bar button, both or neither; a null action
            // is skipped and the router's answer alone is checked.
            for (QAction* action : {frame.MenuAction(id), frame.ToolbarAction(id)}) {
                if (action != nullptr) {
                    EXPECT_TRUE(action->isEnabled()) << id;
                }
            }
        }
        for (const int id : test.disabled) {
            EXPECT_FALSE(frame.Router().Query(id).Enabled().value_or(false)) << id;
            for (QAction* action : {frame.MenuAction(id), frame.ToolbarAction(id)}) {
                if (action != nullptr) {
                    EXPECT_FALSE(action->isEnabled()) << id;
                }
            }
        }
    }
}

// Tests the routing apart from the enabling rules: scanComplete stays false here, yet Execute must
// still hand ID_SEND_CHANGED_PARAMS to the document.
TEST_F(HovlekMainFrame, DeviceCommandsGoToTheDocument) {
    const std::vector<std::pair<int, std::string>> cases{
        {ID_RESCAN_ALL, "RescanAllPorts"},      {ID_SEND_CHANGED_PARAMS, "SendChangedParameters"},
        {ID_RESET_OVERLOADS, "ResetOverloads"}, {ID_UPDATE_TRANSDUCER_IDS, "UpdateTransducerIDs"},
        {ID_SAVE_ALL, "SaveAllFiles"},
    };
    CMainFrame& frame = MakeFrame();
    for (const auto& [id, call] : cases) {
        state_.calls.clear();
        EXPECT_TRUE(frame.Router().Execute(id)) << id;
        // The list was cleared before the command, so this demands exactly one call and the right
        // one.
        EXPECT_EQ(state_.calls, std::vector<std::string>{call}) << id;
    }
}

TEST_F(HovlekMainFrame, PendingPaneCountsOperationsAndNeverGoesBelowZero) {
    CMainFrame& frame = MakeFrame();
    window_classes::CStatusBarEx* bar = frame.StatusBar();
    ASSERT_EQ(bar->GetPaneCount(), 4);
    EXPECT_EQ(bar->GetItemID(3), ID_INDICATOR_PENDING);
    const int pane = bar->CommandToIndex(ID_INDICATOR_PENDING);
    // The update comes first, because the pane is compared after the router has refreshed it from
    // the count. Text and icon are returned together so that a check can't pass with just one of
    // them right.
    const auto shown = [&] {
        frame.Router().UpdateCommandUI();
        EXPECT_FALSE(bar->GetPaneStyle(pane) & window_classes::kPaneDisabled);
        return std::pair(bar->GetPaneText(pane), bar->GetPaneInfoEx(pane)->icon);
    };
    EXPECT_EQ(shown(), std::pair(QString(), 0));
    frame.AddPendingOperations(1);
    EXPECT_EQ(shown(), std::pair(QStringLiteral("Working..."), 1));
    frame.AddPendingOperations(1);
    EXPECT_EQ(shown(), std::pair(QStringLiteral("Working. [2]"), 1));
    // Three are completed with two pending, so the count has to stop at 0 instead of reaching -1.
    frame.CompletePendingOperations(3);
    EXPECT_EQ(frame.PendingOperations(), 0);
    EXPECT_EQ(shown(), std::pair(QString(), 0));
    // Shows that no debt was kept: a count of -1 would now give "Working. [2]" instead of
    // "Working. [3]".
    frame.AddPendingOperations(3);
    EXPECT_EQ(shown(), std::pair(QStringLiteral("Working. [3]"), 1));
    // With 3 - 2 = 1 left, the pane returns to the text without a number.
    frame.CompletePendingOperations(2);
    EXPECT_EQ(shown(), std::pair(QStringLiteral("Working..."), 1));
}

TEST_F(HovlekMainFrame, PanesAreTheTwoTreesAndTwoGridTabsWithTransducerSetupActive) {
    CMainFrame& frame = MakeFrame();
    // The splitters are nested: the outer one holds the inner one on its first side and the tabbed
    // pane on the second, and the inner one has two panes of its own.
    EXPECT_EQ(frame.OuterSplitter()->widget(0), frame.InnerSplitter());
    EXPECT_EQ(frame.OuterSplitter()->widget(1), frame.RightPane());
    EXPECT_EQ(frame.InnerSplitter()->count(), 2);
    window_classes::CTabWnd* tabs = frame.RightPane()->GetTabWnd();
    ASSERT_EQ(tabs->GetTabCount(), 2);
    EXPECT_EQ(tabs->GetTab(0).caption, "Transducer Setup");
    EXPECT_EQ(tabs->GetTab(1).caption, "Amplifier Setup");
    EXPECT_EQ(tabs->GetCurrentTab(), 0);
    EXPECT_EQ(frame.GetActiveView(), frame.RightPane()->GetActiveView());
    // Two trees and two grids are attached to the document, the grid of the tab that isn't shown
    // included.
    EXPECT_EQ(document_.GetViews().size(), 4U);
    EXPECT_EQ(GetMainFrame(), &frame);
    // Destroying the frame must also clear the global pointer. TearDown resets frame_ again, which
    // does nothing on an empty pointer.
    frame_.reset();
    EXPECT_EQ(GetMainFrame(), nullptr);
}

TEST_F(HovlekMainFrame, RescanButtonsBodyDoesNothingItsArrowRescansAnActivePort) {
    CMainFrame& frame = MakeFrame();
    // A complete scan enables the button, and port 3 being active gives its menu an entry.
    state_.scanComplete = true;
    state_.active = {3};
    frame.Router().UpdateCommandUI();
    QAction* rescan = frame.ToolbarAction(ID_RESCAN_SELECTED);
    // A disabled QAction ignores trigger(), so without this check the two empty lists below would
    // prove nothing.
    ASSERT_TRUE(rescan->isEnabled());
    rescan->trigger();
    EXPECT_TRUE(state_.calls.empty());
    EXPECT_TRUE(state_.rescanned.empty());
    // Emitting the signal by hand stands in for opening the menu; the entries are read afterwards
    // because they depend on the ports at that moment.
    frame.DropDownMenu(ID_RESCAN_SELECTED)->aboutToShow();
    const QList<QAction*> entries = frame.DropDownMenu(ID_RESCAN_SELECTED)->actions();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->text(), "COM3");
    entries[0]->trigger();
    EXPECT_EQ(state_.rescanned, std::vector<int>{3});

    // The registry of the fixture lists COM1 and COM3. Port 3 is already active, so its entry is
    // shown greyed and just COM1 can be added.
    frame.DropDownMenu(ID_ADD_PORTS_BUTTON)->aboutToShow();
    const QList<QAction*> ports = frame.DropDownMenu(ID_ADD_PORTS_BUTTON)->actions();
    ASSERT_EQ(ports.size(), 2);
    EXPECT_TRUE(ports[0]->isEnabled());
    EXPECT_FALSE(ports[1]->isEnabled());
    ports[0]->trigger();
    // The entry passes the port's number, 1 for COM1, and not its position in the menu, which is
    // 0.
    EXPECT_EQ(state_.added, std::vector<int>{1});

    // While an operation is pending the whole button, arrow included, is greyed.
    frame.AddPendingOperations(1);
    frame.Router().UpdateCommandUI();
    EXPECT_FALSE(rescan->isEnabled());
    // The tool button is checked besides its action, since the arrow belongs to the button widget.
    EXPECT_FALSE(frame.ToolBar()->widgetForAction(rescan)->isEnabled());
}

TEST_F(HovlekMainFrame, OpenAsksForADataFileAndShowsWhyItCouldNotBeLoaded) {
    CMainFrame& frame = MakeFrame();
    // No path has been scripted yet, which the dialogs answer as a cancel. The request is still
    // recorded, so its filter and suffix can be checked.
    frame.Router().Execute(ID_FILE_OPEN); // cancelled
    EXPECT_TRUE(state_.opened.empty());
    ASSERT_EQ(dialogs_.fileRequests.size(), 1U);
    EXPECT_EQ(dialogs_.fileRequests[0].filter, "Data file (*.dat)");
    EXPECT_EQ(dialogs_.fileRequests[0].defaultSuffix, "dat");
    EXPECT_TRUE(dialogs_.messages.empty());

    dialogs_.paths = {"/data/bench 2.dat"};
    // The fake returns this text from OpenSetupFile, and the frame must show it unchanged in a
    // single message.
    state_.openError = QStringLiteral("Unexpected XML tag. Expecting <SetupFile>");
    frame.Router().Execute(ID_FILE_OPEN);
    EXPECT_EQ(state_.opened, std::vector<QString>{"/data/bench 2.dat"});
    ASSERT_EQ(dialogs_.messages.size(), 1U);
    EXPECT_EQ(dialogs_.messages[0].text, "Unexpected XML tag. Expecting <SetupFile>");
}

TEST_F(HovlekMainFrame, CopyGridPutsTheCurrentTabsGridAsTabSeparatedText) {
    CMainFrame& frame = MakeFrame();
    // The active view is reached through its grid host interface, so the test needs no knowledge
    // of the view's own class.
    auto* host = dynamic_cast<program_core::GridViewHost*>(frame.RightPane()->GetActiveView());
    ASSERT_NE(host, nullptr);
    window_classes::CGridListCtrl* grid = host->GetGridCtrl();
    for (int column = 0; column < 2; ++column) {
        window_classes::GridColumn header;
        header.text = QString::number(column);
        grid->InsertColumn(column, header);
    }
    grid->InsertItem(0, QStringLiteral("COM3 - 1 - 12345"));
    grid->SetItemText(0, 1, QStringLiteral(" 1  MUX"));
    // An empty first cell must still produce its tab, or the second column's text would move into
    // the first.
    grid->InsertItem(1, QString());
    grid->SetItemText(1, 1, QStringLiteral(" 2"));
    // A known old text makes sure that a copy that does nothing is noticed.
    QApplication::clipboard()->setText("old");
    frame.Router().Execute(ID_EDIT_COPY);
    // Cells are joined by a tab and every row ends with a newline, the last one too. Leading
    // spaces are kept, and the column headers "0" and "1" are left out.
    EXPECT_EQ(QApplication::clipboard()->text(), "COM3 - 1 - 12345\t 1  MUX\n\t 2\n");
}

TEST_F(HovlekMainFrame, QuickReferenceOfTheCellColoursIsCreatedOnce) {
    CMainFrame& frame = MakeFrame();
    EXPECT_EQ(frame.ColoursDialog(), nullptr);
    frame.Router().Execute(ID_QUICK_REF_COLOURS);
    auto* colours = frame.ColoursDialog();
    ASSERT_NE(colours, nullptr);
    EXPECT_TRUE(colours->isVisible());
    // Hiding keeps the object alive, so the second command must show the same dialog again instead
    // of creating another.
    colours->hide();
    frame.Router().Execute(ID_QUICK_REF_COLOURS);
    EXPECT_EQ(frame.ColoursDialog(), colours);
    EXPECT_TRUE(colours->isVisible());
}

} // namespace
} // namespace tq::second_setup_program::testing
