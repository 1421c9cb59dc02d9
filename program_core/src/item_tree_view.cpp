/*
 * Shows items as tree nodes and keeps a link in both directions: the node's data points to the
 * item and the item's m_hTreeItem points to the node. AddNode sets both sides; RemoveNode and the
 * destructor clear the item's side before the node goes, so that no item is left with a dangling
 * node. The view does not own the items. A right click passes through OnContextMenu to
 * OpensMenuAt, BuildMenu and MenuPosition, and the chosen id is then run through the router or by
 * the view itself.
 */
#include "program_core/item_tree_view.h"

#include "window_classes/command_router.h"
#include "window_classes/resources.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

namespace tq::program_core {

namespace {

constexpr int kTreeImageWidth = 16;
constexpr int kStateImageWidth = 13;

// Every node from node down, node first.
template <typename Visit>
void ForEachNode(QTreeWidgetItem* node, const Visit& visit) {
    visit(node);
    // The child count is read again on each pass, so visit must not add or delete nodes.
    for (int child = 0; child < node->childCount(); ++child) {
        ForEachNode(node->child(child), visit);
    }
}

} // namespace

// The entries sit in a titled submenu, and the returned menu is the holder that owns it. It has to
// live as long as the popup is in use. An entry without text becomes a separator.
std::unique_ptr<QMenu> MakeMenu(const QString& title, std::span<const MenuEntry> entries) {
    auto menu = std::make_unique<QMenu>();
    QMenu* popup = menu->addMenu(title);
    for (const MenuEntry& entry : entries) {
        if (entry.text == nullptr) {
            popup->addSeparator();
        } else {
            AddMenuEntry(*popup, QString::fromUtf8(entry.text), entry.id);
        }
    }
    return menu;
}

QAction* AddMenuEntry(QMenu& menu, const QString& text, int id) {
    QAction* action = menu.addAction(text);
    // The id travels as the action's data, where ApplyStates and OnContextMenu read it.
    action->setData(id);
    return action;
}

bool IsAncestor(const QTreeWidgetItem* ancestor, const QTreeWidgetItem* node) {
    // The search starts at the parent, so a node is not its own ancestor. A null node or a null
    // ancestor gives false.
    for (const QTreeWidgetItem* up = node != nullptr ? node->parent() : nullptr; up != nullptr;
         up = up->parent()) {
        if (up == ancestor) {
            return true;
        }
    }
    return false;
}

QString CanonicalPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // Qt returns an empty canonical path for a file that does not exist. The absolute path is then
    // cleaned instead, which removes "." and ".." but does not resolve links.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

CItemTreeView::CItemTreeView(window_classes::CDocument* document, QWidget* parent)
    : CTreeCtrlView(document, parent) {
    window_classes::InitResources();
    window_classes::CTreeCtrlEx* tree = GetTreeCtrl();
    tree->setRootIsDecorated(true);
    // A node wider than the column scrolls into view rather than losing the end of its text
    // (a serial cut to "10000..." names no amplifier).
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    images_.Load(window_classes::pictures::kTreeImages, kTreeImageWidth,
                 window_classes::kMagentaKey);
    tree->SetImageList(images_);
    window_classes::CImageList states;
    states.Load(window_classes::pictures::kStateImages, kStateImageWidth, Qt::white);
    tree->SetStateImageList(states);
    // The state box means "shown in the grids": toggling it with the space bar would show or
    // hide nothing and leave the tree contradicting the grids.
    tree->installEventFilter(this);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this point in viewport coordinates, so it is mapped through the
    // viewport and not through the tree. OnContextMenu maps it back the same way.
    connect(tree, &QWidget::customContextMenuRequested, this,
            [this, tree](const QPoint& at) { OnContextMenu(tree->viewport()->mapToGlobal(at)); });
}

CItemTreeView::~CItemTreeView() {
    // The items outlive the tree; none may keep a node that goes with it.
    for (QTreeWidgetItemIterator it(GetTreeCtrl()); *it != nullptr; ++it) {
        // Nodes made by AddRootNode carry no item and are passed over.
        if (CBaseItem* item = ItemOf(*it)) {
            item->m_hTreeItem = nullptr;
        }
    }
}

void CItemTreeView::SetCommandRouter(window_classes::CommandRouter* router) {
    router_ = router;
}

// Null when no node is current or the current node carries no item.
CBaseItem* CItemTreeView::GetSelectedItem() const {
    return ItemOf(GetTreeCtrl()->currentItem());
}

void CItemTreeView::SelectItem(CBaseItem* item) {
    QTreeWidgetItem* node = item != nullptr ? NodeOf(*item) : nullptr;
    GetTreeCtrl()->setCurrentItem(node);
    // Current node and selection are separate things in Qt, so the selection is cleared explicitly
    // when there is no node to go to.
    if (node == nullptr) {
        GetTreeCtrl()->clearSelection();
    }
}

void CItemTreeView::SetStateImage(CBaseItem& item, int image) {
    if (QTreeWidgetItem* node = NodeOf(item)) {
        GetTreeCtrl()->SetItemStateImage(node, image);
    }
}

int CItemTreeView::GetStateImage(const CBaseItem& item) const {
    QTreeWidgetItem* node = NodeOf(item);
    // An item without a node reports 0, the same value that AddNode takes to mean no state image.
    return node != nullptr ? GetTreeCtrl()->GetItemStateImage(node) : 0;
}

std::size_t CItemTreeView::NodeCount() const {
    std::size_t count = 0;
    for (QTreeWidgetItemIterator it(GetTreeCtrl()); *it != nullptr; ++it) {
        // Counts nodes that carry an item, so the headings from AddRootNode are left out.
        count += ItemOf(*it) != nullptr ? 1 : 0;
    }
    return count;
}

QTreeWidgetItem* CItemTreeView::NodeOf(const CBaseItem& item) {
    // m_hTreeItem is an untyped pointer, and this cast relies on nothing but tree nodes being
    // stored in it.
    return static_cast<QTreeWidgetItem*>(const_cast<void*>(item.m_hTreeItem));
}

CBaseItem* CItemTreeView::ItemOf(const QTreeWidgetItem* node) {
    // The tree is found from the node, so this also works for nodes of another CTreeCtrlEx. A node
    // that is in no tree gives null.
    auto* tree =
        node != nullptr ? qobject_cast<window_classes::CTreeCtrlEx*>(node->treeWidget()) : nullptr;
    return tree != nullptr ? static_cast<CBaseItem*>(tree->GetItemData(node)) : nullptr;
}

int CItemTreeView::ImageOf(const QTreeWidgetItem* node) {
    auto* tree =
        node != nullptr ? qobject_cast<window_classes::CTreeCtrlEx*>(node->treeWidget()) : nullptr;
    return tree != nullptr ? tree->GetItemImageIndex(node) : -1;
}

void CItemTreeView::AddImages(const std::vector<QPixmap>& images) {
    for (const QPixmap& image : images) {
        images_.Add(image);
    }
    // The list is handed to the tree again after the change. New images go behind the loaded ones,
    // so indexes already in use keep their meaning.
    GetTreeCtrl()->SetImageList(images_);
}

void CItemTreeView::SetOverlayImages(std::initializer_list<int> overlayImages) {
    // Overlays are numbered from 1 in the order given: {1, 9} makes image 1 overlay 1 and image 9
    // overlay 2.
    int overlay = 1;
    for (const int image : overlayImages) {
        images_.SetOverlayImage(image, overlay++);
    }
    GetTreeCtrl()->SetImageList(images_);
}

QTreeWidgetItem* CItemTreeView::AddRootNode(const QString& text, int image) {
    return GetTreeCtrl()->InsertItem(text, image);
}

QTreeWidgetItem* CItemTreeView::AddNode(CBaseItem& item, QTreeWidgetItem* parent,
                                        const QString& text, int image, int stateImage) {
    window_classes::CTreeCtrlEx* tree = GetTreeCtrl();
    QTreeWidgetItem* node = tree->InsertItem(text, image, parent);
    // Both directions are linked here. The item is kept by address, so it must not be destroyed
    // while its node remains; RemoveNode comes first.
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
    // Deleting a node deletes its children too, so each item in the branch has to forget its node
    // beforehand. The items themselves live on.
    ForEachNode(node, [](QTreeWidgetItem* below) {
        if (CBaseItem* belowItem = ItemOf(below)) {
            belowItem->m_hTreeItem = nullptr;
        }
    });
    delete node;
}

QTreeWidgetItem* CItemTreeView::OwnNode(const CBaseItem& item) const {
    // An item may have its node in the other tree (a data set's is in the file tree).
    QTreeWidgetItem* node = NodeOf(item);
    return node != nullptr && node->treeWidget() == GetTreeCtrl() ? node : nullptr;
}

// Asks for the state of each command in the menu and, by recursion, in its submenus. Separators
// have no id and are skipped, and a command that nobody answers for keeps the look it has.
void CItemTreeView::ApplyStates(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            ApplyStates(*action->menu());
            continue;
        }
        if (!action->data().isValid()) {
            continue;
        }
        window_classes::CCmdUI ui(action->data().toInt());
        if (!UpdateCommandUI(ui)) {
            continue;
        }
        // A handler that answered without saying enabled or disabled leaves the entry enabled.
        action->setEnabled(ui.Enabled().value_or(true));
        if (ui.Check()) {
            action->setCheckable(true);
            action->setChecked(*ui.Check() != 0);
        }
        if (ui.Text()) {
            action->setText(*ui.Text());
        }
    }
}

bool CItemTreeView::OpensMenuAt(QTreeWidgetItem* node, const QPoint& viewportPoint) const {
    const window_classes::CTreeCtrlEx& tree = *GetTreeCtrl();
    const QRect cell = tree.visualItemRect(node);
    // The cell can be wider than the label, so the end of icon and text is worked out. With the
    // cell at 20, an icon of 16 and a text of 50, it is 20 + 16 + 8 + 50 = 94: a click at 94 opens
    // the menu, one at 95 does not.
    const int labelEnd = cell.left() + tree.iconSize().width() + 8 +
                         tree.fontMetrics().horizontalAdvance(node->text(0));
    return cell.contains(viewportPoint) && viewportPoint.x() <= labelEnd;
}

// No menu unless a derived class builds one; OnContextMenu stops on null.
std::unique_ptr<QMenu> CItemTreeView::BuildMenu(QTreeWidgetItem*) {
    return nullptr;
}

QPoint CItemTreeView::MenuPosition(QTreeWidgetItem*, const QMenu&, const QPoint& globalPos) const {
    return globalPos;
}

void CItemTreeView::OnContextMenu(const QPoint& globalPos) {
    window_classes::CTreeCtrlEx* tree = GetTreeCtrl();
    const QPoint at = tree->viewport()->mapFromGlobal(globalPos);
    QTreeWidgetItem* node = tree->HitTest(at);
    if (node == nullptr) {
        return;
    }
    // The node becomes current before the menu is built, so commands that use GetSelectedItem act
    // on the clicked node. This happens even when the click is beside the label and no menu opens.
    tree->setCurrentItem(node);
    if (!OpensMenuAt(node, at)) {
        return;
    }
    tree->SelectDropTarget(nullptr);
    const std::unique_ptr<QMenu> menu = BuildMenu(node);
    if (menu == nullptr) {
        return;
    }
    QMenu& popup = PopupOf(*menu);
    const QPoint shownAt = MenuPosition(node, popup, globalPos);
    if (router_ != nullptr) {
        router_->TrackPopupMenu(popup, shownAt, this);
        return;
    }
    // The popup returns null when it is dismissed, and an action without an id has nothing to run.
    if (QAction* chosen = popup.exec(shownAt); chosen != nullptr && chosen->data().isValid()) {
        ExecuteCommand(chosen->data().toInt());
    }
}

bool CItemTreeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GetTreeCtrl() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // Returning true ends the key press here, before the tree sees it.
        return true;
    }
    return CTreeCtrlView::eventFilter(watched, event);
}

} // namespace tq::program_core
