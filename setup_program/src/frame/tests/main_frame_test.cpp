// The main frame: enabling rules, command routing, the port drop-downs, the transfer pane,
// copy grid, open, the quick references and the splitter sizes kept in the profile.

#include "frame_fixture.h"

#include "frame/frame_ids.h"
#include "frame/frame_tables.h"

#include "window_classes/grid_list_ctrl.h"
#include "window_classes/quick_ref_dlg.h"
#include "window_classes/status_bar_ex.h"
#include "window_classes/tab_wnd.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace tq::setup_program::frame::testing {
namespace {

using window_classes::CView;

using MainFrame = FrameFixture;

// A document state with the commands it should enable and disable. A command in neither list is
// not checked, so a case names only what its state is about.
struct EnablingCase {
    const char* name;
    std::function<void(FakeFrameDocument&)> state;
    std::vector<int> enabled;
    std::vector<int> disabled;
};

// Each case starts from a fresh document state, runs the router's update and then compares the
// router's answer with the menu entry and the tool bar button.
TEST_F(MainFrame, EnablingRulesFollowTheDocumentsState) {
    // Commands that do not depend on the document's state and must work even before the first
    // scan.
    const std::vector<int> always{
        ID_PORTS_ADD,           ID_FILE_OPEN,        ID_EDIT_COPY, ID_QUICK_REF_COLOURS,
        ID_QUICK_REF_OVERLOADS, ID_ADD_PORTS_BUTTON, ID_HELP,      ID_HELP_FINDER};
    // Commands whose rule asks for the finished scan and nothing else.
    const std::vector<int> scanned{ID_DISPLAY_CONTRAST,      ID_RESCAN_SELECTED,
                                   ID_SEND_CHANGED_PARAMS,   ID_MONITORING,
                                   ID_UPDATE_TRANSDUCER_IDS, ID_TOGGLE_BACKLIGHTS,
                                   ID_PERFORM_MRT,           ID_COPY_MRT_RESULTS};
    // Takes the first list by value, so it can append to its own copy and leave the shared lists
    // unchanged.
    const auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The first case leaves the new document as it is. The queue is empty there, yet starting a
    // calibration stays disabled, because that rule also wants the finished scan.
    const std::vector<EnablingCase> cases{
        {"before the first scan", [](FakeFrameDocument&) {}, always,
         join(scanned, {ID_RESCAN_ALL, ID_PERFORM_CIC, ID_CONTINUE_CIC, ID_CANCEL_CIC,
                        ID_RESET_PEAK_HOLD, ID_RESET_OVERLOADS, ID_SAVE_ALL})},
        {"scan complete",
         [](FakeFrameDocument& d) { d.scanComplete = true; },
         join(join(always, scanned), {ID_RESCAN_ALL, ID_PERFORM_CIC}),
         {ID_CONTINUE_CIC, ID_CANCEL_CIC, ID_RESET_PEAK_HOLD, ID_RESET_OVERLOADS}},
        {"a port being probed",
         [](FakeFrameDocument& d) {
             // One probed port blocks the rescan of all ports, while the rescan of the selected
             // port asks only for the scan.
             d.scanComplete = true;
             d.probing = {3};
         },
         {ID_RESCAN_SELECTED},
         {ID_RESCAN_ALL}},
        {"some amplifiers monitored",
         [](FakeFrameDocument& d) { d.anyMonitoring = true; },
         {ID_RESET_PEAK_HOLD, ID_RESET_OVERLOADS},
         {ID_MONITORING}},
        {"calibration waiting",
         [](FakeFrameDocument& d) {
             // The filled queue rules out a new start; together with the waiting flag it allows
             // both continuing and cancelling.
             d.scanComplete = true;
             d.cicQueueEmpty = false;
             d.cicWaiting = true;
         },
         {ID_CONTINUE_CIC, ID_CANCEL_CIC},
         {ID_PERFORM_CIC}},
        {"calibration queued, not waiting",
         [](FakeFrameDocument& d) {
             // Differs from the case before only in the waiting flag, which takes away continue
             // but must leave cancel enabled.
             d.scanComplete = true;
             d.cicQueueEmpty = false;
         },
         {ID_CANCEL_CIC},
         {ID_PERFORM_CIC, ID_CONTINUE_CIC}},
        {"one file with data sets",
         [](FakeFrameDocument& d) { d.filesWithDataSets = 1; },
         {},
         {ID_SAVE_ALL}},
        {"two files with data sets",
         [](FakeFrameDocument& d) { d.filesWithDataSets = 2; },
         {ID_SAVE_ALL},
         {}},
    };
    CMainFrame& frame = MakeFrame();
    for (const EnablingCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Assigns into the object the frame already refers to, so nothing from the previous case
        // remains and the frame need not be rebuilt.
        state_ = FakeFrameDocument();
        test.state(state_);
        // The actions follow the state only when the router runs its update rules; without this
        // call they would still show the previous case.
        frame.Router().UpdateCommandUI();
        for (const int id : test.enabled) {
            // An answer that holds no value counts as disabled.
            EXPECT_TRUE(frame.Router().Query(id).Enabled().value_or(false)) << id;
            // A command may lack a menu entry or a button: ID_CONTINUE_CIC, for example, stands on
            // the tool bar but not in the menu. The null action is skipped.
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

// Covers both directions of the two check buttons: from the document's state to mark and picture,
// and from the monitoring command back to the document.
TEST_F(MainFrame, CheckButtonsShowTheAllOnStateInMarkAndPicture) {
    CMainFrame& frame = MakeFrame();
    window_classes::CImageList strip;
    ASSERT_TRUE(
        strip.Load(window_classes::pictures::kToolbarImages, 16, window_classes::kMagentaKey));
    const auto picture = [&](int id) {
        return frame.ToolbarAction(id)->icon().pixmap(strip.ImageSize()).toImage();
    };
    state_.scanComplete = true;
    // Goes from on to off, so the second round shows that mark and picture are taken back and were
    // not just left at their starting values.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "all on" : "not all on");
        state_.monitoringAll = on;
        state_.backlightAll = on;
        frame.Router().UpdateCommandUI();
        EXPECT_EQ(frame.ToolbarAction(ID_MONITORING)->isChecked(), on);
        EXPECT_EQ(frame.MenuAction(ID_MONITORING)->isChecked(), on);
        EXPECT_EQ(picture(ID_MONITORING),
                  strip.Image(on ? kMonitoringImageOn : kMonitoringImageOff).toImage());
        EXPECT_EQ(frame.ToolbarAction(ID_TOGGLE_BACKLIGHTS)->isChecked(), on);
        EXPECT_EQ(picture(ID_TOGGLE_BACKLIGHTS),
                  strip.Image(on ? kBacklightImageOn : kBacklightImageOff).toImage());
    }
    // The handler reads the state when it runs, so all on leads to a request for off and the
    // reverse. The test has to change the field between the calls, as the fake only records them.
    state_.monitoringAll = true;
    frame.Router().Execute(ID_MONITORING);
    state_.monitoringAll = false;
    frame.Router().Execute(ID_MONITORING);
    EXPECT_EQ(state_.calls,
              (std::vector<std::string>{"SetMonitoringAll(off)", "SetMonitoringAll(on)"}));
}

// The state stays at its defaults, so the scan is not complete. The calls arrive all the same:
// Execute() carries out a command without asking its enabling rule, which is checked separately
// above.
TEST_F(MainFrame, DeviceCommandsGoToTheDocument) {
    const std::vector<std::pair<int, std::string>> cases{
        {ID_DISPLAY_CONTRAST, "OnDisplayContrast"},
        {ID_RESCAN_ALL, "RescanAllPorts"},
        {ID_RESCAN_SELECTED, "RescanSelectedPort"},
        {ID_SEND_CHANGED_PARAMS, "SendChangedParameters"},
        {ID_RESET_PEAK_HOLD, "ResetPeakHold"},
        {ID_RESET_OVERLOADS, "ResetOverloads"},
        {ID_UPDATE_TRANSDUCER_IDS, "UpdateTransducerIDs"},
        {ID_TOGGLE_BACKLIGHTS, "ToggleBacklights"},
        {ID_PERFORM_MRT, "PerformMRT"},
        {ID_COPY_MRT_RESULTS, "CopyMRTResults"},
        {ID_PERFORM_CIC, "PerformCIC"},
        {ID_CONTINUE_CIC, "ContinueCIC"},
        {ID_CANCEL_CIC, "CancelCIC"},
        {ID_SAVE_ALL, "SaveAllFiles"},
    };
    CMainFrame& frame = MakeFrame();
    for (const auto& [id, call] : cases) {
        // Cleared for each command, so the comparison also fails if a command makes a second call.
        state_.calls.clear();
        EXPECT_TRUE(frame.Router().Execute(id)) << id;
        EXPECT_EQ(state_.calls, std::vector<std::string>{call}) << id;
    }
}

// A view that handles one command and records who carried it out.
class RecordingView : public CPlaceholderView {
public:
    // The log is captured by reference and must be alive whenever a command reaches the view; the
    // name is copied into the handler, since the parameter may be gone by then.
    RecordingView(window_classes::CDocument& document, const QString& name, QWidget* parent,
                  std::vector<QString>& log, std::vector<int> handles)
        : CPlaceholderView(&document, name, parent) {
        for (const int id : handles) {
            OnCommand(id, [&log, name] { log.push_back(name); });
        }
    }
};

// Numbers for this test alone. The first is handled by both trees and shows which one the route
// reaches first; the other two are each handled by a single tree.
constexpr int kBothTrees = 9001;
constexpr int kFileOnly = 9002;
constexpr int kLinkOnly = 9003;

// The route runs through the views that are not active, in the document's order, then the active
// view, the frame and the document. The first target that handles a command ends the search, so
// the log holds one name per command.
TEST_F(MainFrame, CommandsVisitTheOtherViewsBeforeTheActiveOne) {
    std::vector<QString> log;
    FrameViews views;
    views.fileView = [&](window_classes::CDocument& document, QWidget* parent) {
        return new RecordingView(document, "file", parent, log, {kBothTrees, kFileOnly});
    };
    views.linkView = [&](window_classes::CDocument& document, QWidget* parent) {
        return new RecordingView(document, "link", parent, log, {kBothTrees, kLinkOnly});
    };
    CMainFrame& frame = MakeFrame(views);
    // The document lists the file tree at 0 and the port tree at 1, ahead of the grid views.
    auto* fileView = document_.GetViews().at(0);
    auto* linkView = document_.GetViews().at(1);
    struct Case {
        const char* name;
        CView* active;
        int id;
        std::vector<QString> handledBy;
    };
    // With the file view active, the command both trees handle goes to the link view, because the
    // active view comes after the others. ID 9002 still reaches the active file view, as no other
    // view takes it.
    const std::vector<Case> cases{
        {"no active view: document order", nullptr, kBothTrees, {"file"}},
        {"the file view active: the link view first", fileView, kBothTrees, {"link"}},
        {"the link view active: the file view first", linkView, kBothTrees, {"file"}},
        {"only the active view handles it", fileView, kFileOnly, {"file"}},
        {"a view that is not active handles it",
         frame.RightPane()->GetTabWnd()->GetCurrentView()
             ? dynamic_cast<CView*>(frame.RightPane()->GetActiveView())
             : nullptr,
         kLinkOnly,
         {"link"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        log.clear();
        frame.SetActiveView(test.active);
        EXPECT_TRUE(frame.Router().Execute(test.id));
        EXPECT_EQ(log, test.handledBy);
    }
    frame.SetActiveView(fileView);
    const std::vector<window_classes::CCmdTarget*> route = frame.CommandRoute();
    // Two more than the views: the frame and the document. The fixture passes no application
    // object, so the route has no entry after the document.
    ASSERT_EQ(route.size(), document_.GetViews().size() + 2);
    // Counted from the end, where the active view stands directly before the frame.
    EXPECT_EQ(route[route.size() - 3], fileView);
    EXPECT_EQ(route[route.size() - 2], &frame);
    EXPECT_EQ(route.back(), &document_);
}

// The panes form a ring of file tree, port tree and right pane. From the port tree, next leads to
// the right pane and then round to the file tree; previous leads from there back to the right
// pane.
TEST_F(MainFrame, FocusMakesAViewTheActiveOne) {
    CMainFrame& frame = MakeFrame();
    frame.ActivateFrame();
    frame.activateWindow();
    // A view gets the keyboard focus only in the active window, and the active view follows that
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    CView* linkView = document_.GetViews().at(1);
    linkView->setFocus();
    EXPECT_EQ(frame.GetActiveView(), linkView);
    // The splitter keeps its own notion of the active pane, which must agree with the frame's.
    EXPECT_EQ(frame.OuterSplitter()->GetActivePane(), linkView);
    frame.Router().Execute(ID_NEXT_PANE);
    EXPECT_EQ(frame.GetActiveView(), frame.RightPane()->GetActiveView());
    frame.Router().Execute(ID_NEXT_PANE);
    EXPECT_EQ(frame.GetActiveView(), document_.GetViews().at(0));
    frame.Router().Execute(ID_PREV_PANE);
    EXPECT_EQ(frame.GetActiveView(), frame.RightPane()->GetActiveView());
}

// The outer splitter holds the inner one, with the two trees, beside the right pane with the tabs.
// The views are made for all tabs at once, not when a tab is first chosen, hence the 5 in the
// document.
TEST_F(MainFrame, PanesAreTheTwoTreesAndThreeGridTabs) {
    CMainFrame& frame = MakeFrame();
    EXPECT_EQ(frame.OuterSplitter()->count(), 2);
    EXPECT_EQ(frame.OuterSplitter()->widget(0), frame.InnerSplitter());
    EXPECT_EQ(frame.OuterSplitter()->widget(1), frame.RightPane());
    EXPECT_EQ(frame.InnerSplitter()->count(), 2);
    window_classes::CTabWnd* tabs = frame.RightPane()->GetTabWnd();
    ASSERT_EQ(tabs->GetTabCount(), 3);
    EXPECT_EQ(tabs->GetTab(0).caption, "Transducer Setup");
    EXPECT_EQ(tabs->GetTab(1).caption, "Amplifier Setup");
    EXPECT_EQ(tabs->GetTab(2).caption, "Transducer Tests");
    EXPECT_EQ(tabs->GetCurrentTab(), 0);
    EXPECT_EQ(document_.GetViews().size(), 5U);
    EXPECT_EQ(frame.windowTitle(), "Frame Test");
}

// With no stored placement the first window shows the trees beside the grids' columns and the
// whole tool bar, as far as the screen allows; what is stored keeps its form.
TEST_F(MainFrame, TheFirstStartShowsTheTreesTheGridsColumnsAndTheToolBar) {
    CMainFrame& frame = MakeFrame();
    const QList<window_classes::CGridListCtrl*> grids =
        frame.RightPane()->findChildren<window_classes::CGridListCtrl*>();
    ASSERT_EQ(grids.size(), 3);
    // Filled before ActivateFrame(), so that the columns can count towards the first window size.
    // They go into the second grid found, not the first.
    for (int column = 0; column < 4; ++column) {
        grids[1]->InsertColumn(column, {QStringLiteral("Column"), 0, 100});
    }
    frame.ActivateFrame();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(frame.geometry())) << area.width() << "x" << area.height();
    // The wider of two needs: the trees' column beside the grid's columns, or the whole tool bar.
    const int wanted = std::max(kDefaultColumnWidth + grids[1]->ColumnsExtent(),
                                frame.ToolBar()->sizeHint().width());
    // On a narrow screen the window cannot reach the wanted width, so the demand is limited to the
    // screen's width less 40.
    EXPECT_GE(frame.width(), std::min(wanted, area.width() - 40));
    EXPECT_GT(frame.height(), window_classes::kDefaultFrameRect.height());
    frame.close();
    const QString stored = frame.GetProfile().GetProfileString("Window size", "Rect");
    // Reading the stored text and writing it again must give the same text, which shows that the
    // form was kept; its size must be the size the frame closed with.
    EXPECT_EQ(window_classes::FormatPlacementRect(window_classes::ParsePlacementRect(stored)),
              stored);
    EXPECT_EQ(window_classes::ParsePlacementRect(stored).size(), frame.size());
}

// The port number is taken from the digits of the data. The entry without digits becomes 0, COM3
// appears twice and is kept twice, and the order is by number, so 12 comes last although "COM12"
// sorts before "COM3" as text.
TEST_F(MainFrame, PortsComeFromTheRegistrySortedWithDuplicates) {
    SetSerialPorts({{"\\Device\\Serial2", "COM12"},
                    {"\\Device\\Serial0", "COM3"},
                    {"\\Device\\Usb0", "NODIGITS"},
                    {"\\Device\\Serial1", "COM3"},
                    {"\\Device\\Serial3", "COM1"}});
    CMainFrame& frame = MakeFrame();
    EXPECT_EQ(frame.GetSerialPorts(), (std::vector<int>{0, 1, 3, 3, 12}));
    EXPECT_TRUE(dialogs_.messages.empty());
}

// An empty list is a normal state: the menus open without entries and no message box appears.
TEST_F(MainFrame, AMachineWithoutSerialPortsHasEmptyPortMenusAndNoMessage) {
    SetSerialPorts({});
    CMainFrame& frame = MakeFrame();
    EXPECT_TRUE(frame.GetSerialPorts().empty());
    EXPECT_TRUE(dialogs_.messages.empty());
    // The menu is filled by the signal Qt sends before showing it. Emitting it by hand fills the
    // menu without opening a window.
    frame.DropDownMenu(ID_ADD_PORTS_BUTTON)->aboutToShow();
    EXPECT_TRUE(frame.DropDownMenu(ID_ADD_PORTS_BUTTON)->actions().isEmpty());
    EXPECT_TRUE(frame.DropDownEntries(ID_RESCAN_SELECTED).empty());
}

TEST_F(MainFrame, AddDropDownListsAllPortsAndGreysTheActiveOnes) {
    CMainFrame& frame = MakeFrame();
    // Set after the frame was built: the entries are made when the menu opens, so the state at
    // that moment decides which are grey.
    state_.active = {3};
    frame.DropDownMenu(ID_ADD_PORTS_BUTTON)->aboutToShow();
    const QList<QAction*> entries = frame.DropDownMenu(ID_ADD_PORTS_BUTTON)->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), "COM1");
    EXPECT_TRUE(entries[0]->isEnabled());
    EXPECT_EQ(entries[1]->text(), "COM3");
    EXPECT_FALSE(entries[1]->isEnabled());
    // The first entry is COM1 from the fixture's list, so port 1 is what the document must be
    // asked to add.
    entries[0]->trigger();
    EXPECT_EQ(state_.added, std::vector<int>{1});
}

// The list itself is not cut and has 17 entries; the limit applies to the choice.
TEST_F(MainFrame, AddDropDownActsOnlyOnTheFirstSixteenPorts) {
    std::vector<std::pair<std::string, std::string>> ports;
    for (int port = 1; port <= 17; ++port) {
        ports.emplace_back("\\Device\\Serial" + std::to_string(port), "COM" + std::to_string(port));
    }
    SetSerialPorts(ports);
    CMainFrame& frame = MakeFrame();
    ASSERT_EQ(frame.DropDownEntries(ID_ADD_PORTS_BUTTON).size(), 17U);
    // Choices count from 1. With COM1 to COM17 in order, 17 lies beyond the limit and 0 before the
    // first entry, so both are ignored; 16 is the last one accepted and adds COM16.
    frame.OnDropDownChosen(ID_ADD_PORTS_BUTTON, 17);
    frame.OnDropDownChosen(ID_ADD_PORTS_BUTTON, 0);
    frame.OnDropDownChosen(ID_ADD_PORTS_BUTTON, 16);
    EXPECT_EQ(state_.added, std::vector<int>{16});
}

// An inactive port is left out altogether, while an active port that is being probed is listed but
// grey.
TEST_F(MainFrame, RescanDropDownListsOnlyActivePortsAndGreysProbedOnes) {
    SetSerialPorts({{"a", "COM1"}, {"b", "COM3"}, {"c", "COM5"}});
    CMainFrame& frame = MakeFrame();
    state_.active = {3, 5};
    state_.probing = {5};
    frame.DropDownMenu(ID_RESCAN_SELECTED)->aboutToShow();
    const QList<QAction*> entries = frame.DropDownMenu(ID_RESCAN_SELECTED)->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), "COM3");
    // The entry carries its place among the listed ports, not the port number: COM3 is second in
    // the registry but first here, so it has 1. Choosing it must lead back to port 3.
    EXPECT_EQ(entries[0]->data().toInt(), 1);
    EXPECT_TRUE(entries[0]->isEnabled());
    EXPECT_EQ(entries[1]->text(), "COM5");
    EXPECT_EQ(entries[1]->data().toInt(), 2);
    EXPECT_FALSE(entries[1]->isEnabled());
    entries[0]->trigger();
    EXPECT_EQ(state_.rescanned, std::vector<int>{3});
}

// The ports are added in the order of the dialog's rows. The expected {10, 2} fits the order of
// the texts, where "COM10" comes before "COM2"; the active port 3 is not offered for ticking.
TEST_F(MainFrame, PortSelectionAddsTheChosenPortsInTheListsOrder) {
    SetSerialPorts({{"a", "COM2"}, {"b", "COM10"}, {"c", "COM3"}});
    CMainFrame& frame = MakeFrame();
    state_.active = {3};
    // The command below stays inside the dialog's modal loop until the dialog closes. The timer is
    // therefore queued first and runs within that loop, where it finds the dialog and works it.
    QTimer::singleShot(0, [] {
        auto* dialog =
            qobject_cast<window_classes::CPortSelectionDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QListWidget* list = dialog->CheckList();
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            // Skips rows that a user could not tick either, such as the port that is already
            // active.
            if (item->flags() & Qt::ItemIsEnabled) {
                item->setCheckState(Qt::Checked);
            }
        }
        dialog->accept();
    });
    frame.Router().Execute(ID_PORTS_ADD);
    EXPECT_EQ(state_.added, (std::vector<int>{10, 2}));

    state_.added.clear();
    // Closing the dialog instead of accepting it must add nothing, whatever ports it offered.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    frame.OnPortsAdd();
    EXPECT_TRUE(state_.added.empty());
}

TEST_F(MainFrame, TransferPaneShowsTheTransferringFlag) {
    CMainFrame& frame = MakeFrame();
    window_classes::CStatusBarEx* bar = frame.StatusBar();
    ASSERT_EQ(bar->GetPaneCount(), 4);
    EXPECT_EQ(bar->GetItemID(3), ID_INDICATOR_TRANSFER);
    // The pane is looked up by its command number, so the checks below do not depend on its place.
    const int pane = bar->CommandToIndex(ID_INDICATOR_TRANSFER);
    for (const bool transferring : {true, false}) {
        frame.SetTransferring(transferring);
        // SetTransferring() only requests an update; running it here makes the pane current before
        // it is read.
        frame.Router().UpdateCommandUI();
        EXPECT_EQ(bar->GetPaneText(pane), transferring ? "Transfering..." : "");
        EXPECT_EQ(bar->GetPaneInfoEx(pane)->icon, transferring ? 1 : 0);
        // The pane must not turn disabled when its text goes away.
        EXPECT_FALSE(bar->GetPaneStyle(pane) & window_classes::kPaneDisabled);
    }
    frame.SetMessageText("Working...");
    EXPECT_EQ(bar->GetPaneText(0), "Working...");
}

// A prompt covers the message pane but does not replace the message. A message set meanwhile is
// remembered and appears once the pointer has left.
TEST_F(MainFrame, PromptsStandInTheMessagePaneWhileThePointerIsOnACommand) {
    CMainFrame& frame = MakeFrame();
    frame.SetMessageText("Ready");
    // Qt sends this event when the pointer enters a command, and one with an empty text when it
    // leaves. Sending both by hand avoids moving a real pointer.
    QStatusTipEvent over(frame.ToolbarAction(ID_ADD_PORTS_BUTTON)->statusTip());
    QApplication::sendEvent(&frame, &over);
    EXPECT_EQ(frame.StatusBar()->GetPaneText(0), "Add new active Zelka port(s)");
    frame.SetMessageText("Working...");
    EXPECT_EQ(frame.StatusBar()->GetPaneText(0), "Add new active Zelka port(s)");
    QStatusTipEvent away{QString()};
    QApplication::sendEvent(&frame, &away);
    EXPECT_EQ(frame.StatusBar()->GetPaneText(0), "Working...");
}

TEST_F(MainFrame, CopyGridWritesColumnsInIndexOrderWhateverTheDisplayOrder) {
    CMainFrame& frame = MakeFrame();
    auto* host = dynamic_cast<GridViewHost*>(frame.RightPane()->GetActiveView());
    ASSERT_NE(host, nullptr);
    window_classes::CGridListCtrl* grid = host->GetGridCtrl();
    // A grid without columns and rows is copied as an empty text, so the old content must
    // disappear rather than stay.
    QApplication::clipboard()->setText("old");
    frame.Router().Execute(ID_EDIT_COPY);
    EXPECT_EQ(QApplication::clipboard()->text(), "");
    for (int column = 0; column < 3; ++column) {
        window_classes::GridColumn header;
        header.text = QString::number(column);
        grid->InsertColumn(column, header);
    }
    const QStringList cells{"a", "b", "c", "d", "e", "f"};
    for (int row = 0; row < 2; ++row) {
        // The six cells fill two rows of three: row 1 starts at cells[3], which is "d".
        grid->InsertItem(row, cells[row * 3]);
        grid->SetItemText(row, 1, cells[row * 3 + 1]);
        grid->SetItemText(row, 2, cells[row * 3 + 2]);
    }
    // Shows column 2 first. The copied text must still begin with column 0, with tabs between the
    // cells and a line feed after each row, the last one included.
    grid->SetColumnOrderArray({2, 0, 1});
    frame.Router().Execute(ID_EDIT_COPY);
    EXPECT_EQ(QApplication::clipboard()->text(), "a\tb\tc\nd\te\tf\n");
}

TEST_F(MainFrame, OpenLoadsTheChosenFileAndShowsWhyItCouldNot) {
    CMainFrame& frame = MakeFrame();
    // No path is prepared, so the dialog acts as cancelled: the document is not asked, but the
    // request with its filter and suffix is recorded.
    frame.Router().Execute(ID_FILE_OPEN); // cancelled
    EXPECT_TRUE(state_.opened.empty());
    ASSERT_EQ(dialogs_.fileRequests.size(), 1U);
    EXPECT_EQ(dialogs_.fileRequests[0].filter, "Zelka (*.zlk)");
    EXPECT_EQ(dialogs_.fileRequests[0].defaultSuffix, "zlk");

    // Blanks, the number sign and the per cent sign have to reach the document unchanged.
    dialogs_.paths = {"/data/my setups/bench #1 100%.zlk"};
    // The document's own text is what the message box has to show.
    state_.openError = QStringLiteral("The file is not a setup file");
    frame.Router().Execute(ID_FILE_OPEN);
    EXPECT_EQ(state_.opened, std::vector<QString>{"/data/my setups/bench #1 100%.zlk"});
    ASSERT_EQ(dialogs_.messages.size(), 1U);
    EXPECT_EQ(dialogs_.messages[0].text, "The file is not a setup file");
}

// The dialogs do not exist until they are first asked for, and using one does not create the
// other.
TEST_F(MainFrame, QuickReferencesAreCreatedOnceAndShownOnEveryUse) {
    CMainFrame& frame = MakeFrame();
    EXPECT_EQ(frame.ColoursDialog(), nullptr);
    frame.Router().Execute(ID_QUICK_REF_COLOURS);
    auto* colours = frame.ColoursDialog();
    ASSERT_NE(colours, nullptr);
    EXPECT_TRUE(colours->isVisible());
    // Hidden by hand, so that the second use has to show it again; the equal pointer then proves
    // that no second dialog was made.
    colours->hide();
    frame.Router().Execute(ID_QUICK_REF_COLOURS);
    EXPECT_EQ(frame.ColoursDialog(), colours);
    EXPECT_TRUE(colours->isVisible());
    EXPECT_EQ(frame.OverloadsDialog(), nullptr);
    frame.Router().Execute(ID_QUICK_REF_OVERLOADS);
    ASSERT_NE(frame.OverloadsDialog(), nullptr);
    EXPECT_TRUE(frame.OverloadsDialog()->isVisible());
}

// Runs two frames in turn over the same profile: the first starts with the defaults and stores
// changed sizes on closing, the second has to start with those.
TEST_F(MainFrame, SplitterSizesHaveDefaultsAndAreKeptInTheProfile) {
    const window_classes::Profile profile(kTestKey, kTestTitle);
    {
        CMainFrame& frame = MakeFrame();
        frame.ActivateFrame();
        // The default row height is half the space below the menu bar, less 40; with 600 left, for
        // example, it would be 260.
        const int clientHeight = frame.height() - frame.menuBar()->height();
        EXPECT_EQ(frame.OuterSplitter()->sizes().value(0), kDefaultColumnWidth);
        EXPECT_EQ(frame.InnerSplitter()->sizes().value(0), clientHeight / 2 - 40);
        // The two sizes passed to setSizes() must fill the splitter exactly. Otherwise Qt spreads
        // the difference over both panes, and 210 and 130 would not stay as set.
        const auto total = [](const QSplitter* splitter) {
            const QList<int> sizes = splitter->sizes();
            return sizes.value(0) + sizes.value(1);
        };
        frame.OuterSplitter()->setSizes({210, total(frame.OuterSplitter()) - 210});
        frame.InnerSplitter()->setSizes({130, total(frame.InnerSplitter()) - 130});
        frame.close();
        EXPECT_EQ(state_.calls, std::vector<std::string>{"SaveModifiedFiles"});
    }
    // Read through a separate profile object, so the sizes must really be in the store and not
    // just in the closed frame.
    EXPECT_EQ(profile.GetProfileInt("Splitter", "ColWidth", 0), 210);
    EXPECT_EQ(profile.GetProfileInt("Splitter", "RowHeight", 0), 130);
    CMainFrame& frame = MakeFrame();
    frame.ActivateFrame();
    EXPECT_EQ(frame.OuterSplitter()->sizes().value(0), 210);
    EXPECT_EQ(frame.InnerSplitter()->sizes().value(0), 130);
}

// The document's answer decides: false leaves the window open and visible, true lets the same
// window close at the next attempt.
TEST_F(MainFrame, ClosingAsksTheDocumentAndACancelKeepsTheFrameOpen) {
    CMainFrame& frame = MakeFrame();
    frame.ActivateFrame();
    state_.mayClose = false;
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(state_.calls, std::vector<std::string>{"SaveModifiedFiles"});
    state_.mayClose = true;
    EXPECT_TRUE(frame.close());
    EXPECT_FALSE(frame.isVisible());
}

// Each command switches its bar to the opposite state, so running the tool bar command twice
// brings the bar back.
TEST_F(MainFrame, ToolbarAndStatusBarSwitchesShowAndHideTheBars) {
    CMainFrame& frame = MakeFrame();
    frame.ActivateFrame();
    frame.Router().Execute(ID_VIEW_TOOLBAR);
    // The check mark in the menu follows at the next update, not with the command itself.
    frame.Router().UpdateCommandUI();
    EXPECT_TRUE(frame.ToolBar()->isHidden());
    EXPECT_FALSE(frame.MenuAction(ID_VIEW_TOOLBAR)->isChecked());
    frame.Router().Execute(ID_VIEW_STATUS_BAR);
    frame.Router().UpdateCommandUI();
    EXPECT_TRUE(frame.StatusBar()->isHidden());
    frame.Router().Execute(ID_VIEW_TOOLBAR);
    frame.Router().UpdateCommandUI();
    EXPECT_FALSE(frame.ToolBar()->isHidden());
    EXPECT_TRUE(frame.MenuAction(ID_VIEW_TOOLBAR)->isChecked());
}

} // namespace
} // namespace tq::setup_program::frame::testing
