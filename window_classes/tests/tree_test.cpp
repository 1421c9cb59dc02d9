/*
 * Tests a tree control with pictures, check boxes and item data, then the view around it that runs
 * drags and popup menus. The drag tests share one window with two trees, a table and a label.
 * Mouse events go to the source tree's viewport even when the point lies over another widget, and
 * a recording subclass notes which drop hook ran. A drag starts with StartDrag and ends with
 * MoveAndDrop, which releases the button.
 */
#include "mouse.h"

#include "window_classes/command_router.h"
#include "window_classes/tree_ctrl_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

// State 0 is a node without a box, 1 an unchecked box and 2 a checked one. Checking or toggling a
// node in state 0 leaves it at 0 and still returns true; the call returns false for a null node.
TEST(TreeCtrlExTest, SetCheckModes) {
    struct Case {
        const char* name;
        int state;
        int mode;
        int expected;
    };
    const Case cases[] = {
        {"check an unchecked box", 1, kCheck, 2},
        {"check a checked box", 2, kCheck, 2},
        {"uncheck a checked box", 2, kUncheck, 1},
        {"uncheck an unchecked box", 1, kUncheck, 1},
        {"toggle an unchecked box", 1, kToggleCheck, 2},
        {"toggle a checked box", 2, kToggleCheck, 1},
        {"check without a box", 0, kCheck, 0},
        {"toggle without a box", 0, kToggleCheck, 0},
    };
    CTreeCtrlEx tree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new node with its state set explicitly, so no case depends on the
        // result of the one before.
        QTreeWidgetItem* item = tree.InsertItem("1234", 1);
        tree.SetItemStateImage(item, c.state);
        EXPECT_TRUE(tree.SetCheck(item, c.mode));
        EXPECT_EQ(tree.GetItemStateImage(item), c.expected);
    }
    EXPECT_FALSE(tree.SetCheck(nullptr, kCheck));
}

TEST(TreeCtrlExTest, NodesKeepTheirKindDataAndNoLabelEditing) {
    CTreeCtrlEx tree;
    CImageList images;
    ASSERT_TRUE(images.Load(pictures::kTreeImages, 16, kMagentaKey));
    EXPECT_EQ(images.Count(), 36);
    // Image 5 becomes overlay number 1. SetItemOverlay and Composed below take that overlay
    // number, not the image index.
    images.SetOverlayImage(5, 1);
    tree.SetImageList(images);
    // The test compares the address the tree gives back and does not read the value.
    int payload = 0;
    QTreeWidgetItem* root = tree.InsertItem("Active Ports", 6);
    QTreeWidgetItem* port = tree.InsertItem("COM1", 4, root);
    tree.SetItemData(port, &payload);
    tree.SetItemOverlay(port, 1);
    EXPECT_EQ(tree.GetItemImageIndex(root), 6);
    EXPECT_EQ(tree.GetItemImageIndex(port), 4);
    EXPECT_EQ(tree.GetItemImageIndex(nullptr), -1);
    EXPECT_EQ(tree.GetItemData(port), &payload);
    EXPECT_EQ(tree.GetItemOverlay(port), 1);
    EXPECT_EQ(port->parent(), root);
    EXPECT_EQ(tree.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(tree.objectName(), "102");
    EXPECT_NE(images.Composed(4, 1).toImage(), images.Image(4).toImage());
    // The magenta key is transparent.
    EXPECT_EQ(images.Image(11).toImage().pixelColor(0, 0).alpha(), 0);
}

// The key acts on the current node: a checked box goes from 2 to 1, while a node without a box
// stays at 0 and does not gain one.
TEST(TreeCtrlExTest, TheSpaceBarTogglesTheSelectedCheckBox) {
    CTreeCtrlEx tree;
    QTreeWidgetItem* shown = tree.InsertItem("1001", 1);
    QTreeWidgetItem* plain = tree.InsertItem("COM1", 4);
    tree.SetItemStateImage(shown, 2);
    tree.show();
    tree.setCurrentItem(shown);
    QTest::keyClick(&tree, Qt::Key_Space);
    EXPECT_EQ(tree.GetItemStateImage(shown), 1);
    tree.setCurrentItem(plain);
    QTest::keyClick(&tree, Qt::Key_Space);
    EXPECT_EQ(tree.GetItemStateImage(plain), 0);
}

// A tree view that records what a drag did.
class RecordingTreeView : public CTreeCtrlView {
public:
    using CTreeCtrlView::CTreeCtrlView;
    bool allowDrag = true;
    bool highlight = false;
    std::vector<CTreeCtrlEx*> treeDrops;
    std::vector<QAbstractItemView*> listDrops;
    std::vector<QTreeWidgetItem*> dropItems;

protected:
    void OnDropOnTree(CTreeCtrlEx* tree) override {
        treeDrops.push_back(tree);
        // The drop item is read inside the hook, while the drop is being handled, because the
        // tests look at it only after the drag has ended.
        dropItems.push_back(GetDropItem());
    }
    void OnDropOnList(QAbstractItemView* list) override { listDrops.push_back(list); }
    bool CanDragItem(QTreeWidgetItem*) override { return allowDrag; }
    QTreeWidgetItem* GetDropTarget(QTreeWidgetItem* item) override {
        // With highlight on, any node but the dragged one is its own target. Null means that
        // nothing is highlighted.
        return highlight && item != GetDragItem() ? item : nullptr;
    }
};

class TreeDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QHBoxLayout(&window_);
        source_ = new RecordingTreeView(&document_);
        other_ = new RecordingTreeView(&document_);
        grid_ = new QTableView;
        grid_->setModel(&model_);
        nothing_ = new QLabel("nothing");
        // The list type is spelled out because the four pointers have different types, from which
        // no common element type could be deduced. Adding the widgets to the layout makes window_
        // their parent, and so their owner.
        for (QWidget* widget : std::initializer_list<QWidget*>{source_, other_, grid_, nothing_}) {
            layout->addWidget(widget);
        }
        sourceRoot_ = source_->GetTreeCtrl()->InsertItem("Zelka Session", 8);
        sourceFile_ = source_->GetTreeCtrl()->InsertItem("a.zlk", 27, sourceRoot_);
        otherRoot_ = other_->GetTreeCtrl()->InsertItem("Active Ports", 6);
        otherPort_ = other_->GetTreeCtrl()->InsertItem("COM1", 4, otherRoot_);
        // Nodes under a collapsed parent have no visible rectangle, so Centre and StartDrag could
        // not aim at a child without this.
        source_->GetTreeCtrl()->expandAll();
        other_->GetTreeCtrl()->expandAll();
        window_.resize(900, 300);
        window_.show();
        window_.activateWindow();
    }

    static QPoint Centre(CTreeCtrlEx* tree, QTreeWidgetItem* item) {
        // visualItemRect is in viewport coordinates, so the mapping starts from the viewport and
        // not from the tree, whose frame would shift the point.
        return tree->viewport()->mapToGlobal(tree->visualItemRect(item).center());
    }
    static QPoint CentreOf(QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

    // Presses on the source's file node and moves far enough to start the drag.
    void StartDrag() {
        QWidget* viewport = source_->GetTreeCtrl()->viewport();
        const QPoint at = source_->GetTreeCtrl()->visualItemRect(sourceFile_).center();
        testing::Press(viewport, at);
        testing::MoveHeld(viewport, at + QPoint(0, 12));
    }
    // Moves over global points and releases at the last one; events go to the pressed tree.
    void MoveAndDrop(std::initializer_list<QPoint> points) {
        // Points are mapped into the source viewport even when they lie over another widget, so
        // local coordinates may be negative or beyond its size. The list must not be empty, since
        // the release uses its last point.
        QWidget* viewport = source_->GetTreeCtrl()->viewport();
        QPoint last;
        for (const QPoint& point : points) {
            testing::MoveHeld(viewport, viewport->mapFromGlobal(point));
            last = point;
        }
        testing::Release(viewport, viewport->mapFromGlobal(last));
    }

    // Declared before window_ and so destroyed after it: the views are children of window_ and
    // were given a pointer to this document.
    CDocument document_;
    QWidget window_;
    QStandardItemModel model_{3, 2};
    RecordingTreeView* source_ = nullptr;
    RecordingTreeView* other_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* nothing_ = nullptr;
    QTreeWidgetItem* sourceRoot_ = nullptr;
    QTreeWidgetItem* sourceFile_ = nullptr;
    QTreeWidgetItem* otherRoot_ = nullptr;
    QTreeWidgetItem* otherPort_ = nullptr;
};

TEST_F(TreeDragTest, AVetoedDragSelectsTheItemAndStartsNothing) {
    source_->allowDrag = false;
    StartDrag();
    EXPECT_FALSE(source_->IsDragging());
    EXPECT_EQ(source_->GetDragImage(), nullptr);
    EXPECT_EQ(source_->GetTreeCtrl()->currentItem(), sourceFile_);
    // Moving on and releasing after a veto must not bring the drag back to life.
    MoveAndDrop({Centre(other_->GetTreeCtrl(), otherPort_)});
    EXPECT_TRUE(source_->treeDrops.empty());
}

TEST_F(TreeDragTest, TheDropGoesToTheWindowUnderTheReleasePoint) {
    struct Case {
        const char* name;
        // Called when the case runs, after StartDrag, so it gives the widget's position at that
        // moment.
        std::function<QPoint()> point;
        CTreeCtrlEx* tree;
        QAbstractItemView* list;
    };
    const Case cases[] = {
        {"another tree", [&] { return Centre(other_->GetTreeCtrl(), otherPort_); },
         other_->GetTreeCtrl(), nullptr},
        {"its own tree", [&] { return Centre(source_->GetTreeCtrl(), sourceRoot_); },
         source_->GetTreeCtrl(), nullptr},
        {"a grid", [&] { return CentreOf(grid_->viewport()); }, nullptr, grid_},
        {"nothing", [&] { return CentreOf(nothing_); }, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One source view serves all the cases, so records of the previous drop must go first.
        source_->treeDrops.clear();
        source_->listDrops.clear();
        source_->dropItems.clear();
        StartDrag();
        ASSERT_TRUE(source_->IsDragging());
        ASSERT_NE(source_->GetDragImage(), nullptr);
        EXPECT_EQ(source_->GetDragItem(), sourceFile_);
        // Crossing the label first shows that the release point decides, not a window passed on
        // the way.
        MoveAndDrop({CentreOf(nothing_), c.point()});
        EXPECT_FALSE(source_->IsDragging());
        EXPECT_EQ(source_->GetDragImage(), nullptr);
        EXPECT_EQ(source_->GetHighlightedListRow(), -1);
        // A drop runs at most one hook: one entry in one of the two records, or none in either
        // when it ends over the label.
        EXPECT_EQ(source_->treeDrops, c.tree != nullptr ? std::vector<CTreeCtrlEx*>{c.tree}
                                                        : std::vector<CTreeCtrlEx*>{});
        EXPECT_EQ(source_->listDrops, c.list != nullptr ? std::vector<QAbstractItemView*>{c.list}
                                                        : std::vector<QAbstractItemView*>{});
    }
}

TEST_F(TreeDragTest, TheDropItemIsTheNodeUnderTheCursorEvenWithoutATarget) {
    StartDrag();
    // highlight is false here, so GetDropTarget returns null for each node, yet the drop item is
    // still the port under the cursor.
    MoveAndDrop({Centre(other_->GetTreeCtrl(), otherPort_)});
    ASSERT_EQ(source_->dropItems.size(), 1u);
    EXPECT_EQ(source_->dropItems[0], otherPort_);
    // The default drop target highlights nothing.
    EXPECT_EQ(other_->GetTreeCtrl()->GetDropHilightItem(), nullptr);
}

TEST_F(TreeDragTest, TheHighlightFollowsTheCursorAndIsClearedWhenLeavingATree) {
    source_->highlight = true;
    CTreeCtrlEx* otherTree = other_->GetTreeCtrl();
    StartDrag();
    QWidget* viewport = source_->GetTreeCtrl()->viewport();
    testing::MoveHeld(viewport, viewport->mapFromGlobal(Centre(otherTree, otherPort_)));
    EXPECT_EQ(otherTree->GetDropHilightItem(), otherPort_);
    testing::MoveHeld(viewport, viewport->mapFromGlobal(Centre(otherTree, otherRoot_)));
    EXPECT_EQ(otherTree->GetDropHilightItem(), otherRoot_);
    testing::MoveHeld(viewport, viewport->mapFromGlobal(CentreOf(grid_->viewport())));
    EXPECT_EQ(otherTree->GetDropHilightItem(), nullptr);
    // Highlights the port again, so that the next move checks a direct step from one tree into
    // another, where the old highlight must go as the new one appears.
    testing::MoveHeld(viewport, viewport->mapFromGlobal(Centre(otherTree, otherPort_)));
    testing::MoveHeld(viewport,
                      viewport->mapFromGlobal(Centre(source_->GetTreeCtrl(), sourceRoot_)));
    EXPECT_EQ(otherTree->GetDropHilightItem(), nullptr);
    EXPECT_EQ(source_->GetTreeCtrl()->GetDropHilightItem(), sourceRoot_);
    // Ends the drag over the label, so no drop on a tree is recorded although nodes were
    // highlighted on the way.
    MoveAndDrop({CentreOf(nothing_)});
    EXPECT_TRUE(source_->treeDrops.empty());
}

// Both targets handle the range 1 to 16, so id 2 shows that the view is asked before the frame. Id
// 3010 has a handler only in the frame and must get through to it.
TEST_F(TreeDragTest, APopupMenuCommandGoesToTheViewFirst) {
    std::vector<std::string> calls;
    CCmdTarget frame;
    frame.OnCommandRange(1, 16, [&](int id) { calls.push_back("frame " + std::to_string(id)); });
    frame.OnCommand(3010, [&] { calls.push_back("frame 3010"); });
    source_->OnCommandRange(1, 16, [&](int id) { calls.push_back("view " + std::to_string(id)); });
    CommandRouter router([&] { return std::vector<CCmdTarget*>{&frame}; });
    std::vector<int> asked;
    source_->SetMenuSupport(
        [&](int menuId) {
            asked.push_back(menuId);
            auto menu = std::make_unique<QMenu>();
            // The entries sit in a submenu of the returned menu, and that submenu is what appears:
            // a single Down key reaches Close. Each command id travels in its action's data.
            QMenu* popup = menu->addMenu("popup");
            for (const auto& [id, text] : {std::pair{3010, "Close"}, std::pair{2, "COM2"}}) {
                popup->addAction(text)->setData(id);
            }
            return menu;
        },
        &router);
    // Choose the entries one after the other from the open menu with the keyboard.
    for (const int presses : {1, 2}) {
        // The timer is armed before ShowPopupMenu because that call returns only when the menu has
        // closed, so the keys must arrive from within it. One Down selects Close with id 3010, two
        // select COM2 with id 2.
        QTimer::singleShot(50, [presses] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            for (int press = 0; press < presses; ++press) {
                QTest::keyClick(popup, Qt::Key_Down);
            }
            QTest::keyClick(popup, Qt::Key_Return);
        });
        source_->ShowPopupMenu(147);
    }
    EXPECT_EQ(asked, (std::vector<int>{147, 147}));
    EXPECT_EQ(calls, (std::vector<std::string>{"frame 3010", "view 2"}));
}

} // namespace
} // namespace tq::window_classes
