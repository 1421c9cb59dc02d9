/*
 * Draws a flat table header, keeps column widths within limits held per column, and lets the user
 * drag a column to a new place. Width limits sit in itemsEx_ by logical index and are applied by
 * ClampWidth whenever a section is resized. A left press on an item's body arms a drag,
 * mouseMoveEvent starts it, UpdateDrag tracks the drop position, and EndDrag moves the section.
 * Drop positions are gaps in visual order, while items are logical indexes, so the two must be
 * converted before they are compared.
 */
#include "window_classes/flat_header_ctrl.h"

#include "window_classes/draw_3d.h"
#include "window_classes/sys_colors.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyle>

namespace tq::window_classes {

// --- CFHDragWnd ---------------------------------------------------------------------------

CFHDragWnd::CFHDragWnd(CFlatHeaderCtrl* header, int item)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
      header_(header), item_(item) {
    // close() also deletes the window, so the header ends a drag with close() and not with delete.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setEnabled(false);
    setFont(header->font());
    setPalette(header->palette());
}

CFHDragWnd* CFHDragWnd::Create(const QRect& screenRect, CFlatHeaderCtrl* header, int item) {
    auto* window = new CFHDragWnd(header, item);
    window->setGeometry(screenRect);
    window->show();
    return window;
}

void CFHDragWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const SysColors colours = SysColors::From(palette());
    painter.fillRect(rect(), colours.face);
    Draw3dRect(painter, rect(), colours.highlight, colours.shadow);
    if (header_ != nullptr) {
        // The one-pixel inset keeps the item's background from painting over the frame.
        header_->DrawItem(painter, rect().adjusted(1, 1, -1, -1), item_, false);
    }
}

// --- CFlatHeaderCtrl ----------------------------------------------------------------------

CFlatHeaderCtrl::CFlatHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Qt's own section dragging stays off because the mouse handlers here run the drag and EndDrag
    // calls moveSection.
    setSectionsMovable(false);
    setSectionsClickable(true);
    setHighlightSections(false);
    setMouseTracking(true);
    connect(this, &QHeaderView::sectionResized, this, &CFlatHeaderCtrl::ClampWidth);
}

CFlatHeaderCtrl::~CFlatHeaderCtrl() {
    // The drag window has no parent, so nothing else would take it down if the header dies in the
    // middle of a drag.
    if (dragWindow_ != nullptr) {
        dragWindow_->close();
    }
}

void CFlatHeaderCtrl::setModel(QAbstractItemModel* newModel) {
    if (model() != nullptr) {
        // Without this, the lambdas connected below would keep editing itemsEx_ when the old model
        // changes.
        disconnect(model(), nullptr, this, nullptr);
    }
    // The base class must take the model first, since count() below has to give the new number of
    // columns.
    QHeaderView::setModel(newModel);
    itemsEx_.assign(static_cast<std::size_t>(count()), HdItemEx{});
    if (newModel == nullptr) {
        return;
    }
    // The limits follow their items when columns come and go in the middle.
    connect(newModel, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid()) {
                    SyncItemEx();
                    const auto at =
                        std::min<std::size_t>(static_cast<std::size_t>(first), itemsEx_.size());
                    // New columns get default limits and later ones shift along. With limits A, B,
                    // C and columns 1 to 2 inserted, the list becomes A, default, default, B, C.
                    itemsEx_.insert(itemsEx_.begin() + static_cast<std::ptrdiff_t>(at),
                                    static_cast<std::size_t>(last - first + 1), HdItemEx{});
                }
            });
    connect(newModel, &QAbstractItemModel::columnsRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid() && static_cast<std::size_t>(last) < itemsEx_.size()) {
                    itemsEx_.erase(itemsEx_.begin() + first, itemsEx_.begin() + last + 1);
                }
            });
    connect(newModel, &QAbstractItemModel::modelReset, this,
            [this] { itemsEx_.assign(static_cast<std::size_t>(count()), HdItemEx{}); });
}

// This only trims. A list that is too short can stay so, because GetItemEx reads a missing entry
// as defaults and SetItemEx grows the list before writing.
void CFlatHeaderCtrl::SyncItemEx() {
    // Columns inserted before any model signal reached us (or a model of our own kind that
    // resets) still get their default limits.
    if (itemsEx_.size() > static_cast<std::size_t>(count())) {
        itemsEx_.resize(static_cast<std::size_t>(count()));
    }
}

// Returns false and leaves item untouched when the index is outside 0 to count() - 1.
bool CFlatHeaderCtrl::GetItemEx(int index, HdItemEx& item) const {
    if (index < 0 || index >= count()) {
        return false;
    }
    item = static_cast<std::size_t>(index) < itemsEx_.size()
               ? itemsEx_[static_cast<std::size_t>(index)]
               : HdItemEx{};
    return true;
}

bool CFlatHeaderCtrl::SetItemEx(int index, const HdItemEx& item) {
    if (index < 0 || index >= count()) {
        return false;
    }
    if (itemsEx_.size() < static_cast<std::size_t>(count())) {
        itemsEx_.resize(static_cast<std::size_t>(count()));
    }
    itemsEx_[static_cast<std::size_t>(index)] = item;
    // Passing the current size as the new one applies the limits at once, without waiting for the
    // next resize.
    ClampWidth(index, sectionSize(index), sectionSize(index));
    return true;
}

// Equal limits leave no room to resize, so the mouse handlers treat the divider of such an item as
// dead.
bool CFlatHeaderCtrl::IsFixed(int item) const {
    HdItemEx limits;
    return GetItemEx(item, limits) && limits.minWidth == limits.maxWidth;
}

// A negative maximum, or one below the minimum, is ignored. With limits 40 and 100, a size of 120
// becomes 100 and 20 becomes 40. resizeSection emits sectionResized and so enters here again, but
// the width then fits and the recursion ends.
void CFlatHeaderCtrl::ClampWidth(int item, int, int newSize) {
    HdItemEx limits;
    if (!GetItemEx(item, limits)) {
        return;
    }
    int width = std::max(newSize, limits.minWidth);
    if (limits.maxWidth >= 0 && limits.maxWidth >= limits.minWidth) {
        width = std::min(width, limits.maxWidth);
    }
    if (width != newSize) {
        resizeSection(item, width);
    }
}

// Tells a divider from an item's body and names the item whose right edge the divider is. With a
// margin of 4 and a section from 100 to 150, x = 146 hits its own divider, x = 103 the divider of
// the item visually before it, and x = 104 the body.
CFlatHeaderCtrl::HitTest CFlatHeaderCtrl::HitTestAt(int x) const {
    const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int item = logicalIndexAt(x);
    if (item < 0) {
        // Just right of the last item is still its divider.
        const int last = logicalIndex(count() - 1);
        if (last >= 0 && x - (sectionViewportPosition(last) + sectionSize(last)) <= margin) {
            return {Hit::Divider, last};
        }
        return {};
    }
    const int left = sectionViewportPosition(item);
    const int right = left + sectionSize(item);
    if (right - x <= margin) {
        return {Hit::Divider, item};
    }
    const int visual = visualIndex(item);
    // The first visual item has nothing to its left to resize, so its left edge counts as body.
    if (x - left < margin && visual > 0) {
        return {Hit::Divider, logicalIndex(visual - 1)};
    }
    return {Hit::Body, item};
}

// Returns a gap in visual order, from 0 before the first item to count() after the last. For
// visual item 2 at 100 with width 50 the middle is 125, so x = 125 gives gap 2 and x = 126 gives
// gap 3.
int CFlatHeaderCtrl::DropPositionAt(int x) const {
    const int item = logicalIndexAt(x);
    if (item < 0) {
        return x < 0 ? 0 : count();
    }
    const int middle = sectionViewportPosition(item) + sectionSize(item) / 2;
    return visualIndex(item) + (x > middle ? 1 : 0);
}

int CFlatHeaderCtrl::SetHotDivider(const QPoint& point) {
    return SetHotDivider(DropPositionAt(point.x()));
}

int CFlatHeaderCtrl::SetHotDivider(int position) {
    // The position is stored unchecked. paintEvent draws the marker during a drag and takes a
    // negative position as no marker.
    dropPosition_ = position;
    viewport()->update();
    return dropPosition_;
}

// Shared by paintSection and the drag window, so the dragged copy looks like the header item. It
// paints within rect and leaves the separators to paintSection.
void CFlatHeaderCtrl::DrawItem(QPainter& painter, const QRect& rect, int item, bool pressed) const {
    if (model() == nullptr) {
        return;
    }
    const SysColors colours = SysColors::From(palette());
    QColor background = colours.face;
    QColor text = colours.buttonText;
    if (pressed) {
        std::swap(background, text);
    }
    painter.fillRect(rect, background);
    QRect area = rect.adjusted(kHeaderSpacing, 0, -kHeaderSpacing, 0);
    const Qt::Alignment alignment =
        Qt::Alignment(model()->headerData(item, orientation(), Qt::TextAlignmentRole).toInt());
    const QVariant decoration = model()->headerData(item, orientation(), Qt::DecorationRole);
    QPixmap image;
    if (decoration.canConvert<QIcon>()) {
        image = decoration.value<QIcon>().pixmap(16, 16);
    } else if (decoration.canConvert<QPixmap>()) {
        image = decoration.value<QPixmap>();
    }
    // An image as wide as the area or wider is dropped, and the label then keeps the full width.
    if (!image.isNull() && area.width() > image.width()) {
        painter.drawPixmap(area.left(), area.top() + (area.height() - image.height()) / 2, image);
        area.setLeft(area.left() + image.width() + kHeaderSpacing);
    }
    const QString label = model()->headerData(item, orientation(), Qt::DisplayRole).toString();
    painter.setPen(text);
    painter.setFont(font());
    const QString shown = painter.fontMetrics().elidedText(label, Qt::ElideRight, area.width());
    // A model that gives no horizontal alignment gets left-aligned text. Its vertical flags are
    // masked out, since the label is centred vertically in any case.
    const Qt::Alignment horizontal = (alignment & Qt::AlignHorizontal_Mask) != 0
                                         ? alignment & Qt::AlignHorizontal_Mask
                                         : Qt::AlignLeft;
    painter.drawText(area, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

void CFlatHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The pressed look ends once the drag starts, although pressedOnBody_ stays set until EndDrag.
    const bool pressed = pressedOnBody_ && !dragging_ && logicalIndex == pressedItem_;
    DrawItem(*painter, rect, logicalIndex, pressed);
    const SysColors colours = SysColors::From(palette());
    // The separator is a shadow line beside a highlight line: with rect.right() at 99 they fall on
    // x = 98 and 99. The last visual item has none, as the frame from paintEvent closes it.
    if (visualIndex(logicalIndex) < count() - 1) {
        painter->fillRect(QRect(rect.right() - 1, rect.top() + 2, 1, rect.height() - 4),
                          colours.shadow);
        painter->fillRect(QRect(rect.right(), rect.top() + 2, 1, rect.height() - 4),
                          colours.highlight);
    }
}

void CFlatHeaderCtrl::paintEvent(QPaintEvent* event) {
    {
        // This painter must be gone before the base class opens its own, because a widget can have
        // just one active painter at a time. The block ends its life in time.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), SysColors::From(palette()).face);
    }
    QHeaderView::paintEvent(event);
    QPainter painter(viewport());
    const SysColors colours = SysColors::From(palette());
    // The frame surrounds the columns and not the empty space after them: a length of 300 scrolled
    // by 50 in a viewport of 400 gives a width of 250.
    const int width = std::min(length() - offset(), viewport()->width());
    if (width > 0) {
        Draw3dRect(painter, QRect(0, 0, width, viewport()->height()), colours.highlight,
                   colours.shadow);
    }
    if (!dragging_ || dropPosition_ < 0 || count() == 0) {
        return;
    }
    // Gap count() has no item to its right, so the marker goes to the right edge of the last one.
    const int x = dropPosition_ < count() ? sectionViewportPosition(logicalIndex(dropPosition_))
                                          : sectionViewportPosition(logicalIndex(count() - 1)) +
                                                sectionSize(logicalIndex(count() - 1));
    const int bottom = viewport()->height() - 1;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDropMarkerColour);
    painter.drawPolygon(QPolygon({QPoint(x - 4, 0), QPoint(x + 4, 0), QPoint(x, 4)}));
    painter.drawPolygon(
        QPolygon({QPoint(x - 4, bottom), QPoint(x + 4, bottom), QPoint(x, bottom - 4)}));
}

void CFlatHeaderCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const HitTest hit = HitTestAt(pos.x());
    if (event->button() == Qt::RightButton) {
        // A press outside the items is reported as count(), which is no valid index, so receivers
        // must check for it.
        emit rightButtonPressed(hit.item >= 0 ? hit.item : count(),
                                event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    emit leftButtonPressed(hit.item >= 0 ? hit.item : count(), event->globalPosition().toPoint());
    pressPoint_ = pos;
    pressedItem_ = hit.item;
    // Body presses are the ones that can become a drag; mouseMoveEvent tests this flag.
    pressedOnBody_ = hit.hit == Hit::Body;
    if (pressedOnBody_) {
        viewport()->update();
    }
    if (hit.hit == Hit::Divider) {
        // The base class does not see this press, so it cannot begin resizing a fixed column.
        if (IsFixed(hit.item)) {
            event->accept();
            return;
        }
        tracking_ = true;
    }
    QHeaderView::mousePressEvent(event);
}

void CFlatHeaderCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const HitTest hit = HitTestAt(pos.x());
    hotItem_ = hit.item;
    hotResizable_ = hit.hit == Hit::Divider && !IsFixed(hit.item);
    if (hit.hit == Hit::Divider && !hotResizable_ && !tracking_) {
        setCursor(Qt::ArrowCursor);
    } else {
        unsetCursor();
    }
    // Moves after a body press are kept from the base class, even when dragging is disabled or the
    // pointer has not gone far enough yet.
    if ((event->buttons() & Qt::LeftButton) == 0 || !pressedOnBody_) {
        QHeaderView::mouseMoveEvent(event);
        return;
    }
    if (!dragging_) {
        if (!dragDropEnabled_ ||
            (pos - pressPoint_).manhattanLength() < QApplication::startDragDistance()) {
            return;
        }
        // beginDrag is an optional veto. Refusal disarms the press, so the question is not asked
        // again on further moves until a new press.
        if (beginDrag && !beginDrag(pressedItem_)) {
            pressedOnBody_ = false;
            viewport()->update();
            return;
        }
        dragItem_ = pressedItem_;
        // The window starts exactly over the item; UpdateDrag then centres it on the pointer.
        const QRect itemRect(sectionViewportPosition(dragItem_), 0, sectionSize(dragItem_),
                             viewport()->height());
        dragWindow_ = CFHDragWnd::Create(
            QRect(viewport()->mapToGlobal(itemRect.topLeft()), itemRect.size()), this, dragItem_);
        dragging_ = true;
        // The grab keeps moves and the release coming here when the pointer leaves the header.
        // EndDrag must release it.
        grabMouse();
    }
    UpdateDrag(pos);
}

void CFlatHeaderCtrl::UpdateDrag(const QPoint& pos) {
    if (dragWindow_ != nullptr) {
        const QPoint global = viewport()->mapToGlobal(pos);
        dragWindow_->move(global - QPoint(dragWindow_->width() / 2, dragWindow_->height() / 2));
    }
    int position = DropPositionAt(pos.x());
    const int own = visualIndex(dragItem_);
    // Both gaps next to the dragged item would leave it where it is, so they count as no drop. For
    // an item at visual index 2 these are gaps 2 and 3.
    if (position == own || position == own + 1) {
        position = -1;
    }
    if (position != dropPosition_) {
        dropPosition_ = position;
        viewport()->update();
    }
}

void CFlatHeaderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    tracking_ = false;
    if (event->button() != Qt::LeftButton || !dragging_) {
        const bool wasPressed = pressedOnBody_;
        pressedOnBody_ = false;
        if (wasPressed) {
            viewport()->update();
        }
        QHeaderView::mouseReleaseEvent(event);
        return;
    }
    // The button may come up at a point that no move event reported, so the drop position is
    // worked out once more.
    UpdateDrag(event->position().toPoint());
    EndDrag(event->globalPosition().toPoint());
    event->accept();
}

void CFlatHeaderCtrl::EndDrag(const QPoint& globalPos) {
    // Item and drop position are copied because the fields are reset before the section is moved.
    const int item = dragItem_;
    const int drop = dropPosition_;
    // endDrag is asked even when there is no drop position, so it must accept -1. Its answer can
    // block the move but not the cleanup below.
    const bool allowed = !endDrag || endDrag(item, drop);
    releaseMouse();
    if (dragWindow_ != nullptr) {
        dragWindow_->close();
    }
    dragWindow_ = nullptr;
    dragging_ = false;
    dropPosition_ = -1;
    dragItem_ = -1;
    pressedOnBody_ = false;
    if (allowed && drop >= 0) {
        const int from = visualIndex(item);
        // The column lands before the drop position; the others keep their order.
        moveSection(from, drop > from ? drop - 1 : drop);
        // The signal carries the visual index the column had before the move.
        emit columnMoveCompleted(from, globalPos);
    }
    viewport()->update();
}

void CFlatHeaderCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    const HitTest hit = HitTestAt(event->position().toPoint().x());
    // The base class would report a double click on the handle, which views commonly answer by
    // fitting the width, so it is swallowed for fixed columns.
    if (hit.hit == Hit::Divider && IsFixed(hit.item)) {
        event->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

} // namespace tq::window_classes
