/*
 * Tests how commands and document updates find their receivers. The router asks the view, the
 * frame and the application in that order, and a popup owner passed to Execute comes before them.
 * Bound actions, menus and panes take their enabled, checked, image and text state from the update
 * handlers: on binding an action, on UpdateCommandUI, before a menu shows and after a triggered
 * command. The document test covers how views join, leave and are notified.
 */
#include "window_classes/command_router.h"
#include "window_classes/document.h"
#include "window_classes/status_bar_ex.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

// Stores the arguments of each OnUpdate call in order of arrival, so a test can check both who was
// notified and how often. The pointers are kept as given, so the objects behind them have to live
// until the checks.
struct RecordingView : CView {
    using CView::CView;
    void OnUpdate(CView* sender, int hint, CObject* object) override {
        updates.push_back({sender, hint, object});
    }
    struct Update {
        CView* sender;
        int hint;
        CObject* object;
    };
    std::vector<Update> updates;
};

TEST(DocumentTest, UpdateAllViewsReachesEveryViewButTheSenderInOrder) {
    CDocument document;
    std::vector<RecordingView*> order;
    // Constructing a view with the document adds it to the document's list, and deleting it takes
    // it out again. That is why the views are deleted while the document still exists.
    auto* first = new RecordingView(&document);
    auto* second = new RecordingView(&document);
    auto* third = new RecordingView(&document);
    EXPECT_EQ(document.GetViews(), (std::vector<CView*>{first, second, third}));
    CObject item;
    int refreshed = 0;
    // The hook runs once for the whole update, not once per view: two views are notified below,
    // yet the counter ends at 1.
    document.SetAfterUpdateHook([&] { ++refreshed; });
    document.UpdateAllViews(second, 4, &item);
    ASSERT_EQ(first->updates.size(), 1u);
    EXPECT_EQ(first->updates[0].sender, second);
    EXPECT_EQ(first->updates[0].hint, 4);
    EXPECT_EQ(first->updates[0].object, &item);
    EXPECT_TRUE(second->updates.empty());
    EXPECT_EQ(third->updates.size(), 1u);
    EXPECT_EQ(refreshed, 1);
    // All three views have the requested type; the earliest one in the list is returned.
    EXPECT_EQ(document.FindView<RecordingView>(), first);

    delete second;
    EXPECT_EQ(document.GetViews(), (std::vector<CView*>{first, third}));
    delete first;
    delete third;
}

class RouterTest : public ::testing::Test {
protected:
    // The order of this list is the order of precedence: a handler in the view hides one for the
    // same id in the frame or the application.
    RouterTest() : router_([this] { return std::vector<CCmdTarget*>{&view_, &frame_, &app_}; }) {}

    CCmdTarget view_;
    CCmdTarget frame_;
    CCmdTarget app_;
    // Declared after the targets, so it is destroyed before the objects its route points to.
    CommandRouter router_;
};

TEST_F(RouterTest, ACommandGoesToTheFirstTargetThatHandlesIt) {
    std::vector<std::string> calls;
    frame_.OnCommand(205, [&] { calls.push_back("frame 205"); });
    app_.OnCommand(205, [&] { calls.push_back("app 205"); });
    app_.OnCommand(57664, [&] { calls.push_back("app about"); });
    // Both ends of the range belong to it: 16 reaches the view, while 17 finds no handler and
    // Execute returns false.
    view_.OnCommandRange(1, 16, [&](int id) { calls.push_back("view " + std::to_string(id)); });
    CCmdTarget popupOwner;
    popupOwner.OnCommand(3, [&] { calls.push_back("owner 3"); });

    EXPECT_TRUE(router_.Execute(205));
    EXPECT_TRUE(router_.Execute(57664));
    EXPECT_TRUE(router_.Execute(16));
    EXPECT_FALSE(router_.Execute(17));
    EXPECT_TRUE(router_.Execute(3, &popupOwner));
    // The owner handles 3 but not 4, so 4 falls through to the usual route and the view's range
    // takes it.
    EXPECT_TRUE(router_.Execute(4, &popupOwner));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"frame 205", "app about", "view 16", "owner 3", "view 4"}));
}

TEST_F(RouterTest, UpdateHandlersDecideAndCommandsWithoutOneAreEnabled) {
    struct Case {
        const char* name;
        int id;
        bool enabled;
    };
    bool monitoring = false;
    frame_.OnCommand(111, [] {});
    frame_.OnCommand(118, [] {});
    view_.OnUpdateCommandUI(118, [&](CCmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(monitoring ? 1 : 0);
        ui.SetImage(monitoring ? 7 : 6);
    });
    frame_.OnUpdateCommandUI(111, [](CCmdUI& ui) { ui.Enable(false); });
    app_.OnCommand(205, [] {});
    // Without an update handler, a command is enabled exactly when some target handles it: 205 is,
    // 57637 is not. For 111 the update handler overrules the existing command handler.
    for (const Case& c : {Case{"update handler disables", 111, false},
                          Case{"command without update handler", 205, true},
                          Case{"no handler at all", 57637, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(router_.Query(c.id).Enabled(), c.enabled);
    }

    QAction monitor;
    std::vector<int> images;
    // Binding already queries the command once, which asks for image 6; the later UpdateCommandUI
    // asks for 7.
    router_.BindAction(118, &monitor, [&](int image) {
        images.push_back(image);
        return QIcon();
    });
    EXPECT_TRUE(monitor.isEnabled());
    EXPECT_FALSE(monitor.isChecked());
    monitoring = true;
    router_.UpdateCommandUI();
    EXPECT_TRUE(monitor.isChecked());
    EXPECT_EQ(images, (std::vector<int>{6, 7}));

    QAction paste;
    router_.BindAction(57637, &paste);
    EXPECT_FALSE(paste.isEnabled());
}

TEST_F(RouterTest, TriggeredActionsRunTheirCommandAndRefreshAfterwards) {
    bool on = false;
    // Makes the command run without changing its state. The second trigger then leaves on at true,
    // and the refresh has to bring the action back to checked.
    bool refused = false;
    frame_.OnCommand(117, [&] {
        if (!refused) {
            on = !on;
        }
    });
    frame_.OnUpdateCommandUI(117, [&](CCmdUI& ui) { ui.SetCheck(on ? 1 : 0); });
    QAction backlight;
    router_.BindAction(117, &backlight);
    backlight.trigger();
    EXPECT_TRUE(on);
    // The action is checked once pending events have run, so the refresh need not happen inside
    // trigger itself.
    QCoreApplication::processEvents();
    EXPECT_TRUE(backlight.isChecked());
    // A check button shows the state the command left, not its own toggle.
    refused = true;
    backlight.trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(backlight.isChecked());
}

TEST_F(RouterTest, MenusRefreshBeforeTheyShow) {
    bool allowed = false;
    frame_.OnCommand(123, [] {});
    frame_.OnUpdateCommandUI(123, [&](CCmdUI& ui) { ui.Enable(allowed); });
    QMenu menu;
    QAction* save = menu.addAction("&Save");
    router_.BindAction(123, save);
    router_.BindMenu(&menu);
    EXPECT_FALSE(save->isEnabled());
    allowed = true;
    // Emitting the signal stands in for opening the menu. The changed flag alone has not touched
    // the action, so it is this refresh that enables it.
    emit menu.aboutToShow();
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(RouterTest, PaneTextsAndDisabledStateFollowTheirUpdateHandler) {
    QMainWindow frame;
    auto* bar = new CStatusBarEx;
    // The window owns the bar from here on, so the test does not delete it.
    frame.setStatusBar(bar);
    // The router addresses a pane by its id, the bar by its position: id 106 is pane 1.
    bar->SetIndicators({{0, ""}, {106, "Transfering..."}});
    bool transferring = false;
    frame_.OnUpdateCommandUI(106, [&](CCmdUI& ui) {
        ui.SetText(transferring ? "Transfering..." : "");
        ui.Enable(transferring);
    });
    router_.BindPane(106, bar);
    router_.UpdateCommandUI();
    EXPECT_EQ(bar->GetPaneText(1), "");
    EXPECT_NE(bar->GetPaneStyle(1) & kPaneDisabled, 0u);
    transferring = true;
    router_.UpdateCommandUI();
    EXPECT_EQ(bar->GetPaneText(1), "Transfering...");
    EXPECT_EQ(bar->GetPaneStyle(1) & kPaneDisabled, 0u);
}

} // namespace
} // namespace tq::window_classes
