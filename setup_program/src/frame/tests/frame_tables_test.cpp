// The main frame's menus, tool bar and accelerators as the user meets them.

#include "frame_fixture.h"

#include "frame/frame_ids.h"
#include "frame/frame_tables.h"

#include "window_classes/image_list.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace tq::setup_program::frame::testing {
namespace {

// "Menu/Sub/Text=id" for every command, "Menu/-" for every separator.
void Flatten(const QMenu& menu, const QString& path, QStringList& out) {
    // Walks depth first, so the entries come out in the order the user reads them. A separator has
    // no command and is tested for first, or it would be written as an entry with number 0. A
    // sub-menu adds no line of its own and only lengthens the path, as in
    // "&Options/&Columns/&Customise=202".
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            out << path + QStringLiteral("/-");
        } else if (action->menu() != nullptr) {
            Flatten(*action->menu(), path + QLatin1Char('/') + action->text(), out);
        } else {
            out << QStringLiteral("%1/%2=%3").arg(path, action->text()).arg(action->data().toInt());
        }
    }
}

using FrameTables = FrameFixture;

// Compares the whole menu as one list, so a missing, extra or moved entry fails, and so does a
// changed text, shortcut label or number. The numbers are literals, so renumbering a constant in
// frame_ids.h is noticed here too.
TEST_F(FrameTables, MainMenuHasTheProgramsEntriesInOrder) {
    CMainFrame& frame = MakeFrame();
    QStringList entries;
    // Relies on each top-level entry being a pop-up, as menu() is null for a plain command.
    for (QAction* top : frame.menuBar()->actions()) {
        Flatten(*top->menu(), top->text(), entries);
    }
    const QStringList expected{
        "&File/&New\tCtrl+N=205",
        "&File/&Open...\tCtrl+O=206",
        "&File/&Save\tCtrl+S=123",
        "&File/Save &As...=124",
        "&File/-",
        "&File/E&xit=57665",
        "&Edit/&Copy grid\tCtrl+C=57634",
        "&View/&Toolbar=59392",
        "&View/&Status Bar=59393",
        "&View/-",
        "&View/Message Log=207",
        "&Ports/&Add=200",
        "&Ports/-",
        "&Ports/&Rescan all=116",
        "&Ports/-",
        "&Ports/Set Amps Display &Contrast=5012",
        "&Data/&Send Changed Params=111",
        "&Data/-",
        "&Data/&Monitoring=118",
        "&Data/Reset &Peak Hold Bars=114",
        "&Data/Reset &OVL Indicators=115",
        "&Data/-",
        "&Data/Update &Transducer IDs=112",
        "&Options/&Columns/&Customise=202",
        "&Options/&Columns/Factory &Default=203",
        "&Options/&MRT=32865",
        "&Help/Quick Reference/Cell Colours=127",
        "&Help/Quick Reference/OVL Indicators=128",
        "&Help/-",
        "&Help/&Help Topics=57667",
        "&Help/-",
        "&Help/&About ...=57664",
    };
    EXPECT_EQ(entries, expected);
}

// One expected place on the tool bar. For a separator only the separator flag is compared; its
// image of -1 and its kind merely fill the row.
struct ButtonCase {
    int id; // 0 separator
    int image;
    const char* kind; // "button", "drop-down", "check", "separator"
};

// Checks the tool bar by position. Place 8, counted from 0, is {118, 6, "check"}: the monitoring
// button with its off picture, because a new fake document does not report monitoring as on for
// all.
TEST_F(FrameTables, ToolbarHasTwentyNineButtonsWithTheirPicturesAndStyles) {
    const std::vector<ButtonCase> expected{
        {205, 16, "button"},   {206, 1, "button"},     {123, 2, "button"},  {122, 17, "button"},
        {0, -1, "separator"},  {119, 13, "drop-down"}, {112, 12, "button"}, {0, -1, "separator"},
        {118, 6, "check"},     {114, 5, "button"},     {115, 4, "button"},  {0, -1, "separator"},
        {116, 3, "button"},    {204, 20, "drop-down"}, {117, 8, "check"},   {0, -1, "separator"},
        {111, 10, "button"},   {0, -1, "separator"},   {210, 21, "button"}, {217, 25, "button"},
        {0, -1, "separator"},  {211, 22, "button"},    {212, 23, "button"}, {213, 24, "button"},
        {0, -1, "separator"},  {127, 18, "button"},    {128, 19, "button"}, {57664, 14, "button"},
        {57670, 15, "button"},
    };
    CMainFrame& frame = MakeFrame();
    window_classes::CImageList strip;
    // The expected pictures are cut from the same strip by index, so a button with a neighbour's
    // picture fails.
    ASSERT_TRUE(
        strip.Load(window_classes::pictures::kToolbarImages, 16, window_classes::kMagentaKey));
    const QList<QAction*> actions = frame.ToolBar()->actions();
    // Stops the test on a different count, since the loop uses the positions of expected to index
    // the actions.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "button " << i);
        QAction* action = actions[static_cast<qsizetype>(i)];
        const ButtonCase& want = expected[i];
        if (want.id == 0) {
            EXPECT_TRUE(action->isSeparator());
            continue;
        }
        EXPECT_EQ(action->data().toInt(), want.id);
        // Both sides are turned into QImage because that type compares by content, which QIcon and
        // QPixmap do not offer.
        EXPECT_EQ(action->icon().pixmap(strip.ImageSize()).toImage(),
                  strip.Image(want.image).toImage());
        auto* button = qobject_cast<QToolButton*>(frame.ToolBar()->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        // The split button with its own menu arrow is recognised first, then a checkable action;
        // whatever is left counts as a plain button.
        const std::string kind = button->popupMode() == QToolButton::MenuButtonPopup ? "drop-down"
                                 : action->isCheckable()                             ? "check"
                                                                                     : "button";
        EXPECT_EQ(kind, want.kind);
    }
    EXPECT_EQ(frame.ToolBar()->allowedAreas(), Qt::TopToolBarArea);
    EXPECT_EQ(frame.toolBarArea(frame.ToolBar()), Qt::TopToolBarArea);
}

// A command's string holds both the status bar prompt and the tool tip. The first checks follow
// the two halves to their places on the actions; the loop then requires a tip for every button,
// skipping the separators with id 0.
TEST_F(FrameTables, ToolTipsAndPromptsComeFromTheCommandsStrings) {
    CMainFrame& frame = MakeFrame();
    EXPECT_EQ(frame.ToolbarAction(ID_ADD_PORTS_BUTTON)->toolTip(), "Add Port(s)");
    EXPECT_EQ(frame.ToolbarAction(ID_ADD_PORTS_BUTTON)->statusTip(),
              "Add new active Zelka port(s)");
    EXPECT_EQ(frame.ToolbarAction(ID_RESCAN_SELECTED)->toolTip(), "Rescan Selected Port");
    EXPECT_EQ(frame.ToolbarAction(ID_RESCAN_SELECTED)->statusTip(),
              "Rescan the selected Zelka port");
    EXPECT_EQ(frame.MenuAction(ID_RESCAN_ALL)->statusTip(), "Rescan all active Zelka ports");
    for (const ToolbarButton& button : ToolbarButtons()) {
        if (button.id != 0) {
            EXPECT_FALSE(PromptTip(CommandPrompt(button.id)).isEmpty()) << button.id;
        }
    }
}

struct KeyCase {
    const char* name;
    QKeyCombination keys;
    const char* call; // what the document was asked, empty for nothing
};

// Presses each key in two rounds, first with the commands disabled and then enabled. A key must
// reach the document only in the second round, and a key whose command has no handler in neither.
TEST_F(FrameTables, AcceleratorsReachTheirCommandsWhileTheyAreEnabled) {
    const std::vector<KeyCase> cases{
        {"F5 sends changed parameters", Qt::Key_F5, "SendChangedParameters"},
        {"F7 continues the calibration", Qt::Key_F7, "ContinueCIC"},
        {"F8 cancels the calibration", Qt::Key_F8, "CancelCIC"},
        {"Ctrl+V has no handler", Qt::CTRL | Qt::Key_V, ""},
        {"Ctrl+Z has no handler", Qt::CTRL | Qt::Key_Z, ""},
        {"Shift+Delete has no handler", Qt::SHIFT | Qt::Key_Delete, ""},
    };
    CMainFrame& frame = MakeFrame();
    frame.ActivateFrame();
    frame.activateWindow();
    // Shortcuts act only in the active window, so the key presses have to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    for (const bool enabled : {false, true}) {
        // All three states are needed: F5 asks for the finished scan, F7 also for the waiting
        // flag, and F8 for a queue that is not empty.
        state_.scanComplete = enabled;
        state_.cicWaiting = enabled;
        state_.cicQueueEmpty = !enabled;
        for (const KeyCase& key : cases) {
            SCOPED_TRACE(std::string(key.name) + (enabled ? " (enabled)" : " (disabled)"));
            state_.calls.clear();
            QTest::keyClick(&frame, key.keys.key(), key.keys.keyboardModifiers());
            // An empty call text means that nothing may arrive, even while enabled.
            const std::vector<std::string> want = enabled && *key.call != '\0'
                                                      ? std::vector<std::string>{key.call}
                                                      : std::vector<std::string>{};
            EXPECT_EQ(state_.calls, want);
        }
    }
}

// Gathers the keys by command. The lists are compared in table order, so Ctrl+C has to stand
// before Ctrl+Ins for the copy command, but the order between commands does not matter because the
// map sorts by number. A key bound to a further command also fails, as the maps must be equal.
TEST_F(FrameTables, AcceleratorTableBindsEveryKeyOfTheProgram) {
    std::map<int, QStringList> keys;
    for (const Accelerator& accelerator : Accelerators()) {
        keys[accelerator.id] << accelerator.keys.toString();
    }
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
        {ID_CONTINUE_CIC, {"F7"}},
        {ID_CANCEL_CIC, {"F8"}},
    };
    EXPECT_EQ(keys, expected);
}

} // namespace
} // namespace tq::setup_program::frame::testing
