#pragma once

// CItemTreeView: what the file tree and the port tree share. Their nodes carry the program's
// items (the node's item data is the item, the item's tree node is the node), amplifier and
// data-set nodes show in their state image whether they are shown in the grids, and the item
// of the selected node is what the document's commands act on.

#include "setup_program/items.h"

#include "window_classes/image_list.h"
#include "window_classes/tree_ctrl_view.h"

#include <QString>

#include <cstddef>
#include <initializer_list>

class QTreeWidgetItem;

namespace tq::setup_program {

// State images of an amplifier or data-set node: not shown in the grids, shown.
inline constexpr int kStateNotShown = 1;
inline constexpr int kStateShown = 2;

class CItemTreeView : public window_classes::CTreeCtrlView {
    Q_OBJECT

public:
    // The tree with lines and buttons, the tree pictures (16 pixels wide, magenta key) and
    // the state boxes (13 pixels wide, white key).
    explicit CItemTreeView(window_classes::CDocument* document, QWidget* parent = nullptr);
    ~CItemTreeView() override;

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

protected:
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

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    window_classes::CImageList images_;
};

} // namespace tq::setup_program
