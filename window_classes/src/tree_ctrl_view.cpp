/*
 * Hosts a tree in a document view and carries out dragging of its items by hand, without Qt's drag
 * and drop. The tree's beginDrag signal starts BeginDrag, which shows a floating picture and grabs
 * the mouse. Moves and the release then arrive either at the view's own mouse handlers or through
 * the event filter on the tree's viewport, and both routes lead to DragMove and Drop. Derived
 * views shape the result by overriding the hooks at the end. The view also shows popup menus from
 * a supplied provider.
 */
#include "window_classes/tree_ctrl_view.h"

#include "window_classes/command_router.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tq::window_classes {

namespace {

// The picture is placed up and left by this much, so the pointer lies inside it.
const QPoint kHotSpot(8, 8);

// The floating picture of a dragged item: its image and text.
class DragImageWnd final : public QWidget {
public:
    DragImageWnd(const QIcon& icon, const QSize& iconSize, const QString& text, const QFont& font)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
          picture_(icon.pixmap(iconSize)), text_(text) {
        // close() also deletes the window, so nobody has to delete it separately.
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFont(font);
        const QFontMetrics metrics(font);
        // The gap of 4 matches the text offset in paintEvent; change both together.
        resize(picture_.width() + 4 + metrics.horizontalAdvance(text_) + 2,
               std::max(picture_.height(), metrics.height()) + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(0.7);
        painter.drawPixmap(0, (height() - picture_.height()) / 2, picture_);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(picture_.width() + 4, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QPixmap picture_;
    QString text_;
};

// Tree views are item views as well, so they have to be ruled out explicitly.
bool IsListControl(const QWidget* widget) {
    return qobject_cast<const QAbstractItemView*>(widget) != nullptr &&
           qobject_cast<const QTreeView*>(widget) == nullptr;
}

} // namespace

CTreeCtrlView::CTreeCtrlView(CDocument* document, QWidget* parent)
    : CView(document, parent), tree_(new CTreeCtrlEx(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    connect(tree_, &CTreeCtrlEx::beginDrag, this, &CTreeCtrlView::BeginDrag);
    // While dragging, the moves and the release may still go to the tree that was pressed.
    tree_->viewport()->installEventFilter(this);
}

CTreeCtrlView::~CTreeCtrlView() {
    // The picture has no parent widget and would otherwise outlive the view.
    if (dragImage_ != nullptr) {
        dragImage_->close();
    }
}

void CTreeCtrlView::SetMenuSupport(MenuProvider provider, CommandRouter* router) {
    menus_ = std::move(provider);
    router_ = router;
}

// Returns the chosen command id, or 0 when there is no provider, no menu or no choice.
int CTreeCtrlView::ShowPopupMenu(int menuId) {
    if (!menus_) {
        return 0;
    }
    const std::unique_ptr<QMenu> menu = menus_(menuId);
    if (menu == nullptr) {
        return 0;
    }
    QMenu* popup = menu.get();
    // The first entry with a submenu supplies the popup; without one the menu itself is shown. The
    // outer menu must stay alive meanwhile, as the popup may belong to it.
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr) {
            popup = action->menu();
            break;
        }
    }
    // With a router, tracking the menu is left to it. Without one, the id is read from the
    // action's data and executed here.
    if (router_ != nullptr) {
        return router_->TrackPopupMenu(*popup, QCursor::pos(), this);
    }
    QAction* chosen = popup->exec(QCursor::pos());
    if (chosen == nullptr || !chosen->data().isValid()) {
        return 0;
    }
    ExecuteCommand(chosen->data().toInt());
    return chosen->data().toInt();
}

QTreeWidgetItem* CTreeCtrlView::GetDragItem() const {
    return tree_->ItemOf(dragItem_);
}

QTreeWidgetItem* CTreeCtrlView::GetDropItem() const {
    return dropTree_ != nullptr ? dropTree_->ItemOf(dropItem_) : nullptr;
}

// Returns the tree or list under the point, or null. Windows of other programs are not known here.
QWidget* CTreeCtrlView::DropWindowAt(const QPoint& globalPos) {
    QWidget* top = nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        // Windows transparent for input are skipped, as the drag picture lies right under the
        // pointer and would hide the real target.
        if (!candidate->isVisible() ||
            candidate->windowFlags().testFlag(Qt::WindowTransparentForInput) ||
            !candidate->geometry().contains(globalPos)) {
            continue;
        }
        // Of overlapping windows the active one is in front.
        if (top == nullptr || candidate->isActiveWindow()) {
            top = candidate;
        }
    }
    if (top == nullptr) {
        return nullptr;
    }
    QWidget* widget = top->childAt(top->mapFromGlobal(globalPos));
    // childAt finds the innermost widget, often a viewport, so the search climbs until it meets
    // the tree or list around it.
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (qobject_cast<CTreeCtrlEx*>(widget) != nullptr || IsListControl(widget)) {
            return widget;
        }
    }
    return nullptr;
}

void CTreeCtrlView::BeginDrag(QTreeWidgetItem* item, const QPoint& globalPos) {
    if (item == nullptr || dragging_) {
        return;
    }
    tree_->setCurrentItem(item);
    // Stored before CanDragItem is asked, so an override can already use GetDragItem.
    dragItem_ = QPersistentModelIndex(tree_->IndexOf(item));
    if (!CanDragItem(item)) {
        return;
    }
    if (dragImage_ != nullptr) {
        dragImage_->close();
    }
    auto* image = new DragImageWnd(item->icon(0), tree_->iconSize(), item->text(0), tree_->font());
    image->move(globalPos - kHotSpot);
    image->show();
    dragImage_ = image;
    dragging_ = true;
    dropTree_ = nullptr;
    dropItem_ = QPersistentModelIndex();
    highlightedRow_ = -1;
    // Starting with the source tree keeps the first move inside it from counting as a change of
    // window.
    lastWindow_ = tree_;
    // Sends the mouse events to this view even when the pointer is over another window; Drop
    // releases the grab.
    grabMouse();
}

// Takes the highlight off the tree last hovered and forgets the target. Used when the pointer
// enters another window.
void CTreeCtrlView::ClearHover() {
    if (dropTree_ != nullptr && dropItem_.isValid()) {
        dropTree_->SelectDropTarget(nullptr);
    }
    dropTree_ = nullptr;
    dropItem_ = QPersistentModelIndex();
    // List rows are never highlighted during a drag, so there is no row to clear.
    highlightedRow_ = -1;
}

void CTreeCtrlView::DragMove(const QPoint& globalPos) {
    if (!dragging_) {
        return;
    }
    if (dragImage_ != nullptr) {
        dragImage_->move(globalPos - kHotSpot);
    }
    QWidget* window = DropWindowAt(globalPos);
    // Must run before dropTree_ is replaced, or the highlight would stay behind in the old tree.
    if (window != lastWindow_) {
        ClearHover();
    }
    lastWindow_ = window;
    if (auto* tree = qobject_cast<CTreeCtrlEx*>(window)) {
        QTreeWidgetItem* item = tree->HitTest(tree->viewport()->mapFromGlobal(globalPos));
        dropTree_ = tree;
        // Remembers the item under the pointer itself, while the highlight goes to the item
        // GetDropTarget picks, which may be a different one or none.
        dropItem_ = QPersistentModelIndex(tree->IndexOf(item));
        tree->SelectDropTarget(GetDropTarget(item));
    } else if (window != nullptr) {
        window->update();
    }
}

void CTreeCtrlView::Drop(const QPoint& globalPos) {
    if (!dragging_) {
        return;
    }
    if (dragImage_ != nullptr) {
        dragImage_->close();
    }
    dragImage_ = nullptr;
    releaseMouse();
    // Ended before the hooks run, so a second release or a late move does nothing, and a hook may
    // open a dialog without the mouse being held.
    dragging_ = false;
    QWidget* window = DropWindowAt(globalPos);
    // The drag item and the last hovered item are still set here, so the hooks can read them with
    // GetDragItem and GetDropItem.
    if (auto* tree = qobject_cast<CTreeCtrlEx*>(window)) {
        OnDropOnTree(tree);
    } else if (window != nullptr) {
        // The cast holds because DropWindowAt returns nothing but trees and widgets that passed
        // IsListControl.
        OnDropOnList(static_cast<QAbstractItemView*>(window));
    }
}

void CTreeCtrlView::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        DragMove(event->globalPosition().toPoint());
    }
    CView::mouseMoveEvent(event);
}

void CTreeCtrlView::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        Drop(event->globalPosition().toPoint());
    }
    CView::mouseReleaseEvent(event);
}

// Returning true keeps the tree from handling these events too, so it does not change its
// selection during a drag.
bool CTreeCtrlView::eventFilter(QObject* watched, QEvent* event) {
    if (dragging_ && watched == tree_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            DragMove(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Drop(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
    }
    return CView::eventFilter(watched, event);
}

// Empty by default, so a drop has no effect until a derived view overrides the hook.
void CTreeCtrlView::OnDropOnTree(CTreeCtrlEx*) {}

void CTreeCtrlView::OnDropOnList(QAbstractItemView*) {}

// Returning false in an override stops the drag before the picture appears; the item has become
// the current one by then.
bool CTreeCtrlView::CanDragItem(QTreeWidgetItem*) {
    return true;
}

// Null means no highlight, so a derived view must return an item to mark it as a target.
QTreeWidgetItem* CTreeCtrlView::GetDropTarget(QTreeWidgetItem*) {
    return nullptr;
}

} // namespace tq::window_classes
