/*
 * Shows items as nodes of a tree and keeps the link between the two in both directions: the node's
 * item data points to the item, and the item's m_hTreeItem points back to the node. AddNode makes
 * both links; lookups, selection and state images then go through NodeOf and ItemOf. The view does
 * not own the items, so RemoveNode and the destructor clear the back pointers before the nodes are
 * gone. Nodes made by AddRootNode get no item and are skipped by the item walks.
 */
#include "setup_program/item_tree_view.h"

#include "window_classes/resources.h"

#include <QKeyEvent>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

namespace tq::setup_program {

namespace {

constexpr int kTreeImageWidth = 16;
constexpr int kStateImageWidth = 13;

// Every node from node down, node first.
template <typename Visit>
void ForEachNode(QTreeWidgetItem* node, const Visit& visit) {
    // The child count is read after the visit, so a visitor must not delete the node it is given.
    visit(node);
    for (int child = 0; child < node->childCount(); ++child) {
        ForEachNode(node->child(child), visit);
    }
}

} // namespace

CItemTreeView::CItemTreeView(window_classes::CDocument* document, QWidget* parent)
    : CTreeCtrlView(document, parent) {
    window_classes::InitResources();
    window_classes::CTreeCtrlEx* tree = GetTreeCtrl();
    tree->setRootIsDecorated(true);
    // Kept in a member, unlike the state images below, because SetOverlayImages later changes this
    // list and sets it again.
    images_.Load(window_classes::pictures::kTreeImages, kTreeImageWidth,
                 window_classes::kMagentaKey);
    tree->SetImageList(images_);
    window_classes::CImageList states;
    states.Load(window_classes::pictures::kStateImages, kStateImageWidth, Qt::white);
    tree->SetStateImageList(states);
    // The state box means "shown in the grids": toggling it with the space bar would show or
    // hide nothing and leave the tree contradicting the grids.
    tree->installEventFilter(this);
}

CItemTreeView::~CItemTreeView() {
    // The items outlive the tree; none may keep a node that goes with it.
    for (QTreeWidgetItemIterator it(GetTreeCtrl()); *it != nullptr; ++it) {
        if (CBaseItem* item = ItemOf(*it)) {
            item->m_hTreeItem = nullptr;
        }
    }
}

CBaseItem* CItemTreeView::GetSelectedItem() const {
    return ItemOf(GetTreeCtrl()->currentItem());
}

// Null, or an item with no node, leaves nothing current and nothing selected.
void CItemTreeView::SelectItem(CBaseItem* item) {
    QTreeWidgetItem* node = item != nullptr ? NodeOf(*item) : nullptr;
    GetTreeCtrl()->setCurrentItem(node);
    if (node == nullptr) {
        GetTreeCtrl()->clearSelection();
    }
}

void CItemTreeView::SetStateImage(CBaseItem& item, int image) {
    if (QTreeWidgetItem* node = NodeOf(item)) {
        GetTreeCtrl()->SetItemStateImage(node, image);
    }
}

// 0 stands for an item without a node, the same value AddNode takes as "no state image".
int CItemTreeView::GetStateImage(const CBaseItem& item) const {
    QTreeWidgetItem* node = NodeOf(item);
    return node != nullptr ? GetTreeCtrl()->GetItemStateImage(node) : 0;
}

std::size_t CItemTreeView::NodeCount() const {
    std::size_t count = 0;
    for (QTreeWidgetItemIterator it(GetTreeCtrl()); *it != nullptr; ++it) {
        count += ItemOf(*it) != nullptr ? 1 : 0;
    }
    return count;
}

// The cast holds only while m_hTreeItem is null or the QTreeWidgetItem that AddNode stored.
QTreeWidgetItem* CItemTreeView::NodeOf(const CBaseItem& item) {
    return static_cast<QTreeWidgetItem*>(const_cast<void*>(item.m_hTreeItem));
}

// The tree is found through the node itself, so a null node or one that belongs to no tree gives
// null.
CBaseItem* CItemTreeView::ItemOf(const QTreeWidgetItem* node) {
    auto* tree =
        node != nullptr ? qobject_cast<window_classes::CTreeCtrlEx*>(node->treeWidget()) : nullptr;
    return tree != nullptr ? static_cast<CBaseItem*>(tree->GetItemData(node)) : nullptr;
}

int CItemTreeView::ImageOf(const QTreeWidgetItem* node) {
    auto* tree =
        node != nullptr ? qobject_cast<window_classes::CTreeCtrlEx*>(node->treeWidget()) : nullptr;
    return tree != nullptr ? tree->GetItemImageIndex(node) : -1;
}

// Overlays are numbered from 1 in list order: {7, 9} makes image 7 overlay 1 and image 9 overlay
// 2. The list is handed to the tree again once all of them are set.
void CItemTreeView::SetOverlayImages(std::initializer_list<int> overlayImages) {
    int overlay = 1;
    for (const int image : overlayImages) {
        images_.SetOverlayImage(image, overlay++);
    }
    GetTreeCtrl()->SetImageList(images_);
}

QTreeWidgetItem* CItemTreeView::AddRootNode(const QString& text, int image) {
    return GetTreeCtrl()->InsertItem(text, image);
}

// Both sides keep plain pointers, so an item that dies before the view must first go through
// RemoveNode, or its node would point to freed memory.
QTreeWidgetItem* CItemTreeView::AddNode(CBaseItem& item, QTreeWidgetItem* parent,
                                        const QString& text, int image, int stateImage) {
    window_classes::CTreeCtrlEx* tree = GetTreeCtrl();
    QTreeWidgetItem* node = tree->InsertItem(text, image, parent);
    tree->SetItemData(node, &item);
    if (stateImage != 0) {
        tree->SetItemStateImage(node, stateImage);
    }
    item.m_hTreeItem = node;
    return node;
}

void CItemTreeView::RemoveNode(CBaseItem& item) {
    QTreeWidgetItem* node = NodeOf(item);
    if (node == nullptr) {
        return;
    }
    // Deleting a node deletes its whole subtree, so the items below it must lose their pointers
    // too, and before the delete while the nodes can still be walked.
    ForEachNode(node, [](QTreeWidgetItem* below) {
        if (CBaseItem* belowItem = ItemOf(below)) {
            belowItem->m_hTreeItem = nullptr;
        }
    });
    delete node;
}

bool CItemTreeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GetTreeCtrl() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // True ends the key press here, so the tree never handles it; other events go on to the
        // base class.
        return true;
    }
    return CTreeCtrlView::eventFilter(watched, event);
}

} // namespace tq::setup_program
