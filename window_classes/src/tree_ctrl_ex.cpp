/*
 * Extends a tree widget with image numbers, overlays, state images, check boxes and drop
 * highlighting. The numbers are stored in the items under private data roles, and Refresh turns
 * them into the one icon an item can have, so the setters for them end in a Refresh. Drop
 * highlighting takes another path: a role on the item that the delegate reads while painting. The
 * mouse handlers only detect the start of a drag and announce it with beginDrag; the receiver does
 * the rest.
 */
#include "window_classes/tree_ctrl_ex.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace tq::window_classes {

namespace {

// Starts above Qt::UserRole, the range Qt leaves to applications, so these values do not clash
// with Qt's own item data.
enum Role {
    kImageRole = Qt::UserRole + 100,
    kOverlayRole,
    kStateRole,
    kDataRole,
    kDropHighlightRole,
};

constexpr int kImageSize = 16;
constexpr int kStateSize = 13;

// Draws a drop-highlighted item as selected.
class TreeDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Works on a copy, so the item looks selected without any change to the real selection.
        QStyleOptionViewItem shown = option;
        if (index.data(kDropHighlightRole).toBool()) {
            shown.state |= QStyle::State_Selected | QStyle::State_Active;
        }
        QStyledItemDelegate::paint(painter, shown, index);
    }
};

} // namespace

CTreeCtrlEx::CTreeCtrlEx(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QString::number(kTreeControlId));
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new TreeDelegate(this));
    setIconSize(QSize(kImageSize, kImageSize));
}

void CTreeCtrlEx::SetImageList(const CImageList& images) {
    images_ = images;
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        Refresh(*it);
    }
}

void CTreeCtrlEx::SetStateImageList(const CImageList& images) {
    stateImages_ = images;
    // The icon becomes 13 + 16 = 29 wide to hold state box and image side by side; with the old
    // size Qt would scale the joined picture down.
    setIconSize(QSize(kStateSize + kImageSize, kImageSize));
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        Refresh(*it);
    }
}

QTreeWidgetItem* CTreeCtrlEx::InsertItem(const QString& text, int image, QTreeWidgetItem* parent) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    // Stored before Refresh, which reads these values back from the item.
    item->setData(0, kImageRole, image);
    item->setData(0, kOverlayRole, 0);
    item->setData(0, kStateRole, 0);
    if (parent != nullptr) {
        parent->addChild(item);
    } else {
        addTopLevelItem(item);
    }
    Refresh(item);
    return item;
}

// Rebuilds the icon from the stored numbers and the current image lists. Without state images the
// icon is the composed image alone.
void CTreeCtrlEx::Refresh(QTreeWidgetItem* item) {
    const QPixmap image = images_.Composed(GetItemImageIndex(item), GetItemOverlay(item));
    if (stateImages_.Count() == 0) {
        item->setIcon(0, image.isNull() ? QIcon() : QIcon(image));
        return;
    }
    // The state box sits left of the image, as a part of the item's picture.
    QPixmap both(kStateSize + kImageSize, kImageSize);
    // A new pixmap has undefined contents, so it must be cleared before drawing.
    both.fill(Qt::transparent);
    QPainter painter(&both);
    const QPixmap state = stateImages_.Image(GetItemStateImage(item));
    // State 0 means no box. Its space stays empty, which keeps the images of all items in line.
    if (!state.isNull() && GetItemStateImage(item) > 0) {
        // Centres the box vertically: a 13 high picture starts at (16 - 13) / 2 = 1.
        painter.drawPixmap(0, (kImageSize - state.height()) / 2, state);
    }
    if (!image.isNull()) {
        painter.drawPixmap(kStateSize, 0, image);
    }
    // The painter must let go of the pixmap before it is copied into an icon.
    painter.end();
    item->setIcon(0, QIcon(both));
}

int CTreeCtrlEx::GetItemImageIndex(const QTreeWidgetItem* item) const {
    return item != nullptr ? item->data(0, kImageRole).toInt() : -1;
}

void CTreeCtrlEx::SetItemImage(QTreeWidgetItem* item, int image) {
    if (item != nullptr) {
        item->setData(0, kImageRole, image);
        Refresh(item);
    }
}

int CTreeCtrlEx::GetItemOverlay(const QTreeWidgetItem* item) const {
    return item != nullptr ? item->data(0, kOverlayRole).toInt() : 0;
}

void CTreeCtrlEx::SetItemOverlay(QTreeWidgetItem* item, int overlay) {
    if (item != nullptr) {
        item->setData(0, kOverlayRole, overlay);
        Refresh(item);
    }
}

int CTreeCtrlEx::GetItemStateImage(const QTreeWidgetItem* item) const {
    return item != nullptr ? item->data(0, kStateRole).toInt() : 0;
}

void CTreeCtrlEx::SetItemStateImage(QTreeWidgetItem* item, int state) {
    if (item != nullptr) {
        item->setData(0, kStateRole, state);
        Refresh(item);
    }
}

void* CTreeCtrlEx::GetItemData(const QTreeWidgetItem* item) const {
    return item != nullptr ? item->data(0, kDataRole).value<void*>() : nullptr;
}

void CTreeCtrlEx::SetItemData(QTreeWidgetItem* item, void* data) {
    if (item != nullptr) {
        item->setData(0, kDataRole, QVariant::fromValue(data));
    }
}

// State 1 is unchecked and 2 is checked. An item in state 0 has no check box and is left alone,
// which still counts as success; only a null item gives false.
bool CTreeCtrlEx::SetCheck(QTreeWidgetItem* item, int mode) {
    if (item == nullptr) {
        return false;
    }
    const int state = GetItemStateImage(item);
    if (state == 0) {
        return true;
    }
    int wanted = state;
    switch (mode) {
    case kCheck:
        wanted = 2;
        break;
    case kUncheck:
        wanted = 1;
        break;
    case kToggleCheck:
        // Toggling turns 2 into 1 and any other state into 2.
        wanted = state == 2 ? 1 : 2;
        break;
    default:
        break;
    }
    if (wanted != state) {
        SetItemStateImage(item, wanted);
    }
    return true;
}

QTreeWidgetItem* CTreeCtrlEx::GetDropHilightItem() const {
    return ItemOf(dropHighlight_);
}

// Moves the highlight, so at most one item has it; null just removes it.
void CTreeCtrlEx::SelectDropTarget(QTreeWidgetItem* item) {
    QTreeWidgetItem* previous = GetDropHilightItem();
    if (item == previous) {
        return;
    }
    if (previous != nullptr) {
        previous->setData(0, kDropHighlightRole, QVariant());
    }
    // A persistent index follows the item when rows move and becomes invalid when the item is
    // removed, where a plain pointer would dangle.
    dropHighlight_ = QPersistentModelIndex(IndexOf(item));
    if (item != nullptr) {
        item->setData(0, kDropHighlightRole, true);
    }
}

void CTreeCtrlEx::keyPressEvent(QKeyEvent* event) {
    // Space with no modifier is used up here and never reaches the base class, even when the
    // current item has no check box.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        SetCheck(currentItem(), kToggleCheck);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CTreeCtrlEx::mousePressEvent(QMouseEvent* event) {
    QTreeWidget::mousePressEvent(event);
    // Another button, or a press on empty space, leaves an invalid index, which keeps
    // mouseMoveEvent from starting a drag.
    pressedItem_ = event->button() == Qt::LeftButton
                       ? QPersistentModelIndex(indexAt(event->position().toPoint()))
                       : QPersistentModelIndex();
    pressPoint_ = event->position().toPoint();
}

void CTreeCtrlEx::mouseMoveEvent(QMouseEvent* event) {
    // A drag begins once the pointer has moved the platform's drag distance, counted as horizontal
    // plus vertical pixels: with a distance of 10, a move by (6, 4) is enough.
    if ((event->buttons() & Qt::LeftButton) != 0 && pressedItem_.isValid() &&
        (event->position().toPoint() - pressPoint_).manhattanLength() >=
            QApplication::startDragDistance()) {
        QTreeWidgetItem* item = ItemOf(pressedItem_);
        // Cleared before the signal, so one press starts at most one drag.
        pressedItem_ = QPersistentModelIndex();
        emit beginDrag(item, event->globalPosition().toPoint());
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

} // namespace tq::window_classes
