#pragma once

// CItemTreeView: what the file trees and port trees of both programs share. Their nodes carry
// the program's items (the node's item data is the item, the item's tree node is the node),
// amplifier and data-set nodes show in their state image whether they are shown in the grids,
// and the item of the selected node is what the document's commands act on.

#include "program_core/items.h"

#include "window_classes/command_router.h"
#include "window_classes/image_list.h"
#include "window_classes/tree_ctrl_view.h"

#include <QPointer>
#include <QString>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

class QMenu;
class QTreeWidgetItem;

namespace tq::program_core {

// State images of an amplifier or data-set node: not shown in the grids, shown.
inline constexpr int kStateNotShown = 1;
inline constexpr int kStateShown = 2;

// One entry of a menu resource: its text and command; a null text is a separator.
struct MenuEntry {
    const char* text;
    int id;
};

// A menu resource: a bar whose first submenu is the pop-up with the entries.
std::unique_ptr<QMenu> MakeMenu(const QString& title, std::span<const MenuEntry> entries);
// Adds an entry that carries its command as data.
QAction* AddMenuEntry(QMenu& menu, const QString& text, int id);
// Whether one node lies below another.
bool IsAncestor(const QTreeWidgetItem* ancestor, const QTreeWidgetItem* node);
// The path an open file is compared by: the file it names, where it exists.
QString CanonicalPath(const QString& path);

class CItemTreeView : public window_classes::CTreeCtrlView {
    Q_OBJECT

public:
    // The tree with lines and buttons, the tree pictures (16 pixels wide, magenta key) and
    // the state boxes (13 pixels wide, white key).
    explicit CItemTreeView(window_classes::CDocument* document, QWidget* parent = nullptr);
    ~CItemTreeView() override;

    // The route the chosen pop-up commands take after this view.
    void SetCommandRouter(window_classes::CommandRouter* router);
    window_classes::CommandRouter* GetCommandRouter() const { return router_; }

    // The item of the selected node; null for none or a node without an item (a root).
    CBaseItem* GetSelectedItem() const;
    // Selects the item's node; null clears the selection.
    void SelectItem(CBaseItem* item);

    void SetStateImage(CBaseItem& item, int image);
    int GetStateImage(const CBaseItem& item) const;
    bool HasNode(const CBaseItem& item) const { return item.m_hTreeItem != nullptr; }
    // The nodes that carry an item (roots do not).
    std::size_t NodeCount() const;

    // The node of an item of this tree, null for none.
    static QTreeWidgetItem* NodeOf(const CBaseItem& item);
    // The item of a node of any item tree, null for none.
    static CBaseItem* ItemOf(const QTreeWidgetItem* node);
    // The node's kind: its image, -1 for none.
    static int ImageOf(const QTreeWidgetItem* node);

    // The pop-up of a node (none where the node has none), its entries as now.
    virtual std::unique_ptr<QMenu> BuildMenu(QTreeWidgetItem* node);
    // The right button at a screen point: selects the node there and opens its pop-up.
    void OnContextMenu(const QPoint& globalPos);

protected:
    // Pictures of the program's own after the shared strip's, from its count on.
    void AddImages(const std::vector<QPixmap>& images);
    // Overlay number n (from 1) shows overlayImages[n - 1] over a node's image.
    void SetOverlayImages(std::initializer_list<int> overlayImages);
    // A node without an item (a root) as the last top-level node.
    QTreeWidgetItem* AddRootNode(const QString& text, int image);
    // A node for item as the last child of parent (null: top level); it becomes the item's
    // tree node.
    QTreeWidgetItem* AddNode(CBaseItem& item, QTreeWidgetItem* parent, const QString& text,
                             int image, int stateImage = 0);
    // Deletes the item's node with the nodes below it; their items lose their tree nodes.
    void RemoveNode(CBaseItem& item);
    // The node's own item when the node is in this tree.
    QTreeWidgetItem* OwnNode(const CBaseItem& item) const;

    // Enables and checks the entries of a menu (and its submenus) as the update handlers say.
    void ApplyStates(QMenu& menu);
    // Whether a point of the tree's viewport opens the node's menu: on its state box, picture
    // or label.
    virtual bool OpensMenuAt(QTreeWidgetItem* node, const QPoint& viewportPoint) const;
    // The pop-up of what BuildMenu made (a menu resource shows its first submenu).
    virtual QMenu& PopupOf(QMenu& menu) const { return menu; }
    // Where the node's pop-up opens for a right click at globalPos.
    virtual QPoint MenuPosition(QTreeWidgetItem* node, const QMenu& menu,
                                const QPoint& globalPos) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    window_classes::CImageList images_;
    QPointer<window_classes::CommandRouter> router_;
};

} // namespace tq::program_core
