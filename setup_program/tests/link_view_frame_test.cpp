// The port tree in the main frame: its "Add Port" entries are the frame's port list.

#include "frame_fixture.h"

#include "setup_program/link_view.h"

#include <QAction>
#include <QMenu>

namespace tq::setup_program {
namespace {

class LinkViewInFrameTest : public frame::testing::FrameFixture {};

TEST_F(LinkViewInFrameTest, TheAddPortEntriesAreTheFramesPorts) {
    CTQZelkaVRPLinkView* view = nullptr;
    frame::FrameViews views;
    // The factory stores the view in a local captured by reference. MakeFrame calls it before
    // returning, which the check for null below relies on.
    views.linkView = [&view](window_classes::CDocument& document, QWidget* parent) {
        view = new CTQZelkaVRPLinkView(&document, parent);
        return view;
    };
    MakeFrame(std::move(views));
    ASSERT_NE(view, nullptr);
    // Run before the menu is built, because the menu is requested for the root node.
    view->OnInitialUpdate();
    const std::unique_ptr<QMenu> menu = view->BuildMenu(view->GetRootNode());
    ASSERT_NE(menu, nullptr);
    // The first entry of the root's menu is the submenu of ports.
    QMenu* add = menu->actions().at(0)->menu();
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->actions().size(), 2);
    EXPECT_EQ(add->actions()[0]->text(), "COM1");
    EXPECT_EQ(add->actions()[0]->data().toInt(), 1);
    EXPECT_EQ(add->actions()[1]->text(), "COM3");
    // The data is the place in the port list, counted from 1, not the port number: COM3 comes
    // second and carries 2.
    EXPECT_EQ(add->actions()[1]->data().toInt(), 2);
}

} // namespace
} // namespace tq::setup_program
