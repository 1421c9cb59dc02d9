#pragma once

// CFlatHeaderCtrl: a flat-drawn list header with its own column drag and drop (the list may
// veto the start and the end of a drag) and per-column width limits. Qt's own section moving
// stays off: it has no veto before a move.
//
// Item numbers are logical indices (the list's column numbers); positions are visual indices
// (the display order).

#include <QHeaderView>
#include <QPointer>

#include <functional>
#include <vector>

namespace tq::window_classes {

// Width limits of one item; {0, -1} when inserted, which leaves it freely resizable. An item
// whose minimum equals its maximum is fixed: its divider cannot be dragged.
struct HdItemEx {
    int minWidth = 0;
    int maxWidth = -1;
};

class CFlatHeaderCtrl;

// CFHDragWnd: the floating picture of the dragged column; frees itself when closed.
class CFHDragWnd : public QWidget {
    Q_OBJECT

public:
    // A top-most tool window over screenRect showing item of header.
    static CFHDragWnd* Create(const QRect& screenRect, CFlatHeaderCtrl* header, int item);
    int Item() const { return item_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CFHDragWnd(CFlatHeaderCtrl* header, int item);
    QPointer<CFlatHeaderCtrl> header_;
    int item_;
};

class CFlatHeaderCtrl : public QHeaderView {
    Q_OBJECT

public:
    explicit CFlatHeaderCtrl(QWidget* parent = nullptr);
    ~CFlatHeaderCtrl() override;

    void setModel(QAbstractItemModel* model) override;

    // The list's answers to a column drag (the begin and end drag notifications). beginDrag
    // returns false to forbid the drag; endDrag returns false to cancel the reordering.
    std::function<bool(int item)> beginDrag;
    std::function<bool(int item, int dropPosition)> endDrag;

    // Whether columns may be dragged (the header's drag-and-drop style).
    void SetDragDropEnabled(bool enabled) { dragDropEnabled_ = enabled; }
    bool IsDragDropEnabled() const { return dragDropEnabled_; }

    bool GetItemEx(int index, HdItemEx& item) const;
    bool SetItemEx(int index, const HdItemEx& item);

    // The hot divider: the drop position for a point (the position of the item under it, plus
    // one right of its middle), or a position as it is. Repaints; returns the drop position.
    int SetHotDivider(const QPoint& point);
    int SetHotDivider(int position);

    int DropPosition() const { return dropPosition_; }
    bool IsDragging() const { return dragging_; }
    CFHDragWnd* DragWindow() const { return dragWindow_; }
    int HotItem() const { return hotItem_; }
    bool HotItemResizable() const { return hotResizable_; }

    // Draws item into rect as the header shows it (also used by the drag window).
    void DrawItem(QPainter& painter, const QRect& rect, int item, bool pressed) const;

signals:
    // Every left button press, and a right button press on or beside the items: the item
    // (the item count beside them) and the screen position.
    void leftButtonPressed(int item, const QPoint& globalPos);
    void rightButtonPressed(int item, const QPoint& globalPos);
    // After a completed column move: the moved column's former display position.
    void columnMoveCompleted(int formerPosition, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    enum class Hit { Nowhere, Body, Divider };
    struct HitTest {
        Hit hit = Hit::Nowhere;
        int item = -1; // for a divider: the item left of it
    };
    HitTest HitTestAt(int x) const;
    bool IsFixed(int item) const;
    int DropPositionAt(int x) const;
    void UpdateDrag(const QPoint& pos);
    void EndDrag(const QPoint& globalPos);
    void SyncItemEx();
    void ClampWidth(int item, int oldSize, int newSize);

    std::vector<HdItemEx> itemsEx_;
    bool dragDropEnabled_ = true;
    int hotItem_ = -1;
    bool hotResizable_ = false;
    int pressedItem_ = -1;
    bool pressedOnBody_ = false;
    bool tracking_ = false;
    QPoint pressPoint_;
    bool dragging_ = false;
    int dragItem_ = -1;
    int dropPosition_ = -1;
    QPointer<CFHDragWnd> dragWindow_;
};

inline constexpr int kHeaderSpacing = 6;
inline const QColor kDropMarkerColour{255, 0, 0};

} // namespace tq::window_classes
