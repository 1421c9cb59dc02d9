// The tree base both program trees share: nodes that carry items, state images, selection.

#include "setup_program/item_tree_view.h"

#include <QKeyEvent>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <memory>

namespace tq::setup_program::testing {
namespace {

// The items of a small tree: an owner and two items below it. They outlive the tree.
struct Items {
    // Declared as plain members, so the tree must not delete them; it just links its nodes to
    // them.
    CZelkaFile owner;
    CCondAmp first;
    CCondAmp second;
};

// A tree of one root, the owner and the two items below it.
class ThreeNodeTree final : public CItemTreeView {
public:
    // The order of the calls matters: NodeOf(owner) is the parent of the two lower nodes, so the
    // owner must have its node first.
    ThreeNodeTree(window_classes::CDocument* document, Items& items)
        : CItemTreeView(document), owner(items.owner), first(items.first), second(items.second) {
        // The root gets a text and an image but no item, which is why selecting it later yields a
        // null item.
        root = AddRootNode(QStringLiteral("Root"), 8);
        AddNode(owner, root, QStringLiteral("owner"), 27);
        AddNode(first, NodeOf(owner), QStringLiteral("1"), 7, kStateNotShown);
        AddNode(second, NodeOf(owner), QStringLiteral("2"), 7, kStateNotShown);
    }
    using CItemTreeView::RemoveNode;

    QTreeWidgetItem* root = nullptr;
    CZelkaFile& owner;
    CCondAmp& first;
    CCondAmp& second;
};

// Members are destroyed in reverse order, so the tree goes before the items and the document it
// refers to.
class ItemTreeViewTest : public ::testing::Test {
protected:
    window_classes::CDocument doc;
    Items items;
    std::unique_ptr<ThreeNodeTree> tree = std::make_unique<ThreeNodeTree>(&doc, items);
};

TEST_F(ItemTreeViewTest, NodesCarryTheirItems) {
    // The root is not counted: one owner and two items make three.
    EXPECT_EQ(tree->NodeCount(), 3u);
    QTreeWidgetItem* node = CItemTreeView::NodeOf(tree->first);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), "1");
    EXPECT_EQ(node->parent(), CItemTreeView::NodeOf(tree->owner));
    EXPECT_EQ(CItemTreeView::ItemOf(node), &tree->first);
    EXPECT_EQ(CItemTreeView::ImageOf(node), 7);
    EXPECT_EQ(CItemTreeView::ItemOf(tree->root), nullptr);
    // A null node is allowed and gives -1, which cannot be mistaken for an image index.
    EXPECT_EQ(CItemTreeView::ImageOf(nullptr), -1);
}

TEST_F(ItemTreeViewTest, SelectionIsTheSelectedNodesItem) {
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);
    tree->SelectItem(&tree->second);
    EXPECT_EQ(tree->GetSelectedItem(), &tree->second);
    // The root is the current node here, yet it carries no item, so the selected item is null just
    // as with no selection.
    tree->GetTreeCtrl()->setCurrentItem(tree->root);
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);
    tree->SelectItem(&tree->first);
    tree->SelectItem(nullptr);
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);
}

TEST_F(ItemTreeViewTest, StateImagesFollowTheDocument) {
    tree->SetStateImage(tree->first, kStateShown);
    EXPECT_EQ(tree->GetStateImage(tree->first), kStateShown);
    EXPECT_EQ(tree->GetStateImage(tree->second), kStateNotShown);
    // The owner was added without a state, which reads as 0 and differs from kStateNotShown.
    EXPECT_EQ(tree->GetStateImage(tree->owner), 0);
    // An item that was never added to the tree has no node. Setting its state is ignored and
    // reading it gives 0.
    CCondAmp withoutNode;
    tree->SetStateImage(withoutNode, kStateShown);
    EXPECT_EQ(tree->GetStateImage(withoutNode), 0);
}

TEST_F(ItemTreeViewTest, TheSpaceBarLeavesTheShownMarkAlone) {
    tree->SelectItem(&tree->first);
    // A Qt item view can toggle a check mark with the space bar. The shown mark belongs to the
    // document, so the key must not change it.
    QTest::keyClick(tree->GetTreeCtrl(), Qt::Key_Space);
    EXPECT_EQ(tree->GetStateImage(tree->first), kStateNotShown);
}

TEST_F(ItemTreeViewTest, RemovingANodeTakesTheNodesBelowIt) {
    // The selected node lies below the one removed, so the selection has to be dropped along with
    // it.
    tree->SelectItem(&tree->second);
    tree->RemoveNode(tree->owner);
    EXPECT_FALSE(tree->HasNode(tree->owner));
    EXPECT_FALSE(tree->HasNode(tree->first));
    EXPECT_FALSE(tree->HasNode(tree->second));
    EXPECT_EQ(tree->NodeCount(), 0u);
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);
    tree->RemoveNode(tree->owner); // a second time changes nothing
    // The root is still there, since removing the owner takes just its own branch.
    EXPECT_EQ(tree->GetTreeCtrl()->topLevelItemCount(), 1);
}

TEST_F(ItemTreeViewTest, ItemsOutlivingTheTreeKeepNoNode) {
    Items outliving;
    { ThreeNodeTree other(&doc, outliving); }
    // The tree's destructor must reset the links in the items, or they would point at deleted
    // nodes.
    EXPECT_EQ(outliving.owner.m_hTreeItem, nullptr);
    EXPECT_EQ(outliving.first.m_hTreeItem, nullptr);
    EXPECT_EQ(outliving.second.m_hTreeItem, nullptr);
}

} // namespace
} // namespace tq::setup_program::testing
