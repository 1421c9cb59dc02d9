#pragma once

// CTreeCtrlEx: a tree whose items carry an image index (the node's kind), an overlay, a state
// image (0 no check box, 1 unchecked, 2 checked), a drop highlight and an item pointer.
// Labels are not editable. The space bar toggles the check box of the selected item.

#include "window_classes/image_list.h"

#include <QPersistentModelIndex>
#include <QTreeWidget>

namespace tq::window_classes {

inline constexpr int kTreeControlId = 102;

enum CheckMode { kCheck = 0, kUncheck = 1, kToggleCheck = 2 };

class CTreeCtrlEx : public QTreeWidget {
    Q_OBJECT

public:
    explicit CTreeCtrlEx(QWidget* parent = nullptr);

    void SetImageList(const CImageList& images);
    void SetStateImageList(const CImageList& images);

    // A new item, last child of parent (null: a top-level item).
    QTreeWidgetItem* InsertItem(const QString& text, int image, QTreeWidgetItem* parent = nullptr);

    int GetItemImageIndex(const QTreeWidgetItem* item) const;
    void SetItemImage(QTreeWidgetItem* item, int image);
    int GetItemOverlay(const QTreeWidgetItem* item) const;
    void SetItemOverlay(QTreeWidgetItem* item, int overlay);
    int GetItemStateImage(const QTreeWidgetItem* item) const;
    void SetItemStateImage(QTreeWidgetItem* item, int state);
    void* GetItemData(const QTreeWidgetItem* item) const;
    void SetItemData(QTreeWidgetItem* item, void* data);

    // Mode 0 checks, 1 unchecks, 2 toggles. An item without a check box, or already in the
    // asked state, stays as it is. False only for a null item.
    bool SetCheck(QTreeWidgetItem* item, int mode);

    // The drop highlight (one item at most, null for none).
    void SelectDropTarget(QTreeWidgetItem* item);
    QTreeWidgetItem* GetDropHilightItem() const;

    // Items by model index and back (null or invalid for none).
    QModelIndex IndexOf(QTreeWidgetItem* item) const {
        return item != nullptr ? indexFromItem(item) : QModelIndex();
    }
    QTreeWidgetItem* ItemOf(const QModelIndex& index) const {
        return index.isValid() ? itemFromIndex(index) : nullptr;
    }

    // The item at a point of the viewport, null for none.
    QTreeWidgetItem* HitTest(const QPoint& viewportPoint) const { return itemAt(viewportPoint); }

signals:
    // The left button was pressed on item and the cursor moved past the drag distance.
    void beginDrag(QTreeWidgetItem* item, const QPoint& globalPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Refresh(QTreeWidgetItem* item);

    CImageList images_;
    CImageList stateImages_;
    // Indices, not item pointers: an item may be deleted meanwhile.
    QPersistentModelIndex dropHighlight_;
    QPersistentModelIndex pressedItem_;
    QPoint pressPoint_;
};

} // namespace tq::window_classes
