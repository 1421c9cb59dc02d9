// The second program's menus, tool bar and accelerators as the user meets them.

#include "frame_fixture.h"

#include "second_setup_program/frame_ids.h"
#include "second_setup_program/frame_tables.h"

#include "window_classes/image_list.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <map>

namespace tq::second_setup_program::testing {
namespace {

using namespace frame_ids;

// "Menu/Sub/Text=id" for every command, "Menu/-" for every separator.
void Flatten(const QMenu& menu, const QString& path, QStringList& out) {
    // Walks depth first, so a submenu's commands appear at the place where the submenu sits.
    // Separators are tested first and carry no id.
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            out << path + QStringLiteral("/-");
        } else if (action->menu() != nullptr) {
            // The submenu's own text becomes part of the path and gets no line of its own:
            // "&Options" with "&Columns" inside it yields "&Options/&Columns/&Customise=201".
            Flatten(*action->menu(), path + QLatin1Char('/') + action->text(), out);
        } else {
            // An action without a number in data() would read as 0 here and so fail the comparison
            // with the expected ids.
            out << QStringLiteral("%1/%2=%3").arg(path, action->text()).arg(action->data().toInt());
        }
    }
}

using HovlekFrameTables = FrameFixture;

TEST_F(HovlekFrameTables, MainMenuHasTheSecondProgramsEntriesInOrder) {
    CMainFrame& frame = MakeFrame();
    QStringList entries;
    // Each entry of the menu bar must own a menu, as its pointer is followed without a check.
    for (QAction* top : frame.menuBar()->actions()) {
        Flatten(*top->menu(), top->text(), entries);
    }
    const QStringList expected{
        "&File/&New\tCtrl+N=205",
        "&File/&Open...\tCtrl+O=207",
        "&File/&Save\tCtrl+S=115",
        "&File/Save &As...=116",
        "&File/-",
        "&File/E&xit=57665",
        "&Edit/&Copy grid\tCtrl+C=57634",
        "&View/&Toolbar=59392",
        "&View/&Status Bar=59393",
        "&View/-",
        "&View/Message Log=209",
        "&Ports/&Add=200",
        "&Ports/-",
        "&Ports/&Rescan all=111",
        "&Data/&Send Changed Params=108",
        "&Data/-",
        "&Data/Reset &OVL Indicators=110",
        "&Data/-",
        "&Data/Update &Transducer IDs=109",
        "&Options/&Columns/&Customise=201",
        "&Options/&Columns/Factory &Default=203",
        "&Options/Port &Settings=32877",
        "&Help/Quick Reference/Cell Colours=119",
        "&Help/-",
        "&Help/&Help Topics=57667",
        "&Help/-",
        "&Help/&About ...=57664",
    };
    // Comparing the whole lists makes a missing, additional, renamed or moved entry fail, and a
    // misplaced separator too.
    EXPECT_EQ(entries, expected);
}

// One expected tool bar entry, in tool bar order. The image is an index into the picture strip;
// separators hold -1, which is not looked up.
struct ButtonCase {
    int id; // 0 separator
    int image;
    const char* kind; // "button", "drop-down", "separator"
};

// The eighteen entries are thirteen buttons and five separators, since Qt counts a separator as an
// action of the tool bar.
TEST_F(HovlekFrameTables, ToolbarHasEighteenButtonsWithTheirPicturesAndStyles) {
    const std::vector<ButtonCase> expected{
        {205, 16, "button"},   {207, 1, "button"},     {115, 2, "button"},   {114, 17, "button"},
        {0, -1, "separator"},  {113, 13, "drop-down"}, {109, 12, "button"},  {0, -1, "separator"},
        {110, 4, "button"},    {0, -1, "separator"},   {111, 3, "button"},   {204, 20, "drop-down"},
        {0, -1, "separator"},  {108, 10, "button"},    {0, -1, "separator"}, {119, 18, "button"},
        {57664, 14, "button"}, {57670, 15, "button"},
    };
    CMainFrame& frame = MakeFrame();
    window_classes::CImageList strip;
    // The strip is loaded again here as the reference for the icons, so the test stops if the
    // picture can't be read.
    ASSERT_TRUE(
        strip.Load(window_classes::pictures::kToolbarImages, 16, window_classes::kMagentaKey));
    const QList<QAction*> actions = frame.ToolBar()->actions();
    // A wrong count ends the test, because the loop below indexes the actions by the position in
    // the expected list.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "button " << i);
        QAction* action = actions[static_cast<qsizetype>(i)];
        const ButtonCase& want = expected[i];
        // A separator has no picture, tip or button style to compare.
        if (want.id == 0) {
            EXPECT_TRUE(action->isSeparator());
            continue;
        }
        EXPECT_EQ(action->data().toInt(), want.id);
        // Two null pictures would compare equal below, so the reference must be shown to exist
        // first.
        EXPECT_FALSE(strip.Image(want.image).isNull());
        // The icon is asked for at the strip's own size to avoid scaling, and both sides become
        // QImage because QPixmap has no comparison by content.
        EXPECT_EQ(action->icon().pixmap(strip.ImageSize()).toImage(),
                  strip.Image(want.image).toImage());
        EXPECT_FALSE(action->toolTip().isEmpty());
        auto* button = qobject_cast<QToolButton*>(frame.ToolBar()->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        // MenuButtonPopup is Qt's style with a separate arrow beside the button's body; any other
        // mode counts as a plain button.
        const std::string kind =
            button->popupMode() == QToolButton::MenuButtonPopup ? "drop-down" : "button";
        EXPECT_EQ(kind, want.kind);
        EXPECT_FALSE(action->isCheckable());
    }
    EXPECT_EQ(frame.ToolBar()->allowedAreas(), Qt::TopToolBarArea);
}

TEST_F(HovlekFrameTables, AcceleratorTableBindsEveryKeyOfTheProgram) {
    std::map<int, QStringList> keys;
    // Grouping by id keeps the table's order among the keys of one command, so Ctrl+C must come
    // before Ctrl+Ins. The order between different commands is not checked.
    for (const Accelerator& accelerator : Accelerators()) {
        keys[accelerator.id] << accelerator.keys.toString();
    }
    // No keys for calibration: the second family has none.
    const std::map<int, QStringList> expected{
        {ID_EDIT_COPY, {"Ctrl+C", "Ctrl+Ins"}},
        {ID_FILE_NEW, {"Ctrl+N"}},
        {ID_FILE_OPEN, {"Ctrl+O"}},
        {ID_FILE_SAVE, {"Ctrl+S"}},
        {ID_EDIT_PASTE, {"Ctrl+V", "Shift+Ins"}},
        {ID_EDIT_UNDO, {"Alt+Backspace", "Ctrl+Z"}},
        {ID_EDIT_CUT, {"Shift+Del", "Ctrl+X"}},
        {ID_HELP, {"F1"}},
        {ID_SEND_CHANGED_PARAMS, {"F5"}},
        {ID_NEXT_PANE, {"F6"}},
        {ID_PREV_PANE, {"Shift+F6"}},
    };
    // Equality of the maps also rejects a key bound to a command that is not listed here.
    EXPECT_EQ(keys, expected);
}

// The same two keys are pressed before and after the first scan: F5 must reach the document once
// the scan is complete, and Ctrl+Z must reach it in neither case.
TEST_F(HovlekFrameTables, KeysReachTheirCommandsOnlyWhileTheyAreEnabled) {
    CMainFrame& frame = MakeFrame();
    frame.ActivateFrame();
    frame.activateWindow();
    // Qt delivers shortcuts to the active window, so without this wait the key presses could be
    // lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    for (const bool scanned : {false, true}) {
        SCOPED_TRACE(scanned ? "scan complete" : "before the first scan");
        // The test makes no UpdateCommandUI call between this change and the key press, so F5 has
        // to follow the new state without that help.
        state_.scanComplete = scanned;
        state_.calls.clear();
        QTest::keyClick(&frame, Qt::Key_F5);
        QTest::keyClick(&frame, Qt::Key_Z, Qt::ControlModifier); // no handler
        // Before the scan the list must be empty; afterwards it holds a single call, which also
        // rules out a key that fires twice.
        EXPECT_EQ(state_.calls, scanned ? std::vector<std::string>{"SendChangedParameters"}
                                        : std::vector<std::string>{});
    }
}

TEST_F(HovlekFrameTables, PromptsNameTheSecondFamily) {
    CMainFrame& frame = MakeFrame();
    EXPECT_EQ(frame.ToolbarAction(ID_ADD_PORTS_BUTTON)->toolTip(), "Add Port(s)");
    EXPECT_EQ(frame.ToolbarAction(ID_ADD_PORTS_BUTTON)->statusTip(), "Add new active Rv40 port(s)");
    EXPECT_EQ(frame.ToolbarAction(ID_RESCAN_SELECTED)->toolTip(), "Rescan Selected Port");
    // This prompt is read from the menu entry, the others from tool bar buttons.
    EXPECT_EQ(frame.MenuAction(ID_PORT_SETTINGS)->statusTip(),
              "Set the most amplifiers powered on per port");
    EXPECT_EQ(frame.ToolbarAction(ID_HELP)->toolTip(), "Help");
}

struct PaneCase {
    int pending;
    const char* text;
    int icon;
};

// The number appears from two operations upwards: 1 gives "Working...", 2 gives "Working. [2]".
// Zero and negative counts give an empty text and icon 0, so a count below zero would not show on
// the pane.
TEST(PendingPane, TextsAndIconsByCount) {
    const std::vector<PaneCase> cases{
        {-2, "", 0},
        {0, "", 0},
        {1, "Working...", 1},
        {2, "Working. [2]", 1},
        {3, "Working. [3]", 1},
        {123, "Working. [123]", 1},
    };
    for (const PaneCase& test : cases) {
        EXPECT_EQ(PendingPaneText(test.pending), test.text) << test.pending;
        EXPECT_EQ(PendingPaneIcon(test.pending), test.icon) << test.pending;
    }
}

} // namespace
} // namespace tq::second_setup_program::testing
