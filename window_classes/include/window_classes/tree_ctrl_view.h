#pragma once

// CTreeCtrlView: a document view that owns one CTreeCtrlEx filling it, opens pop-up menus,
// and drags tree items onto any tree or list control of the program (another tree, its own,
// or a grid). The drag is our own (mouse capture, a floating picture, hit-tests of the
// windows under the cursor), not the platform's, so that it behaves the same everywhere and
// can be driven by synthetic mouse events. What a drop means is left to the derived views.

#include "window_classes/document.h"
#include "window_classes/tree_ctrl_ex.h"

#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractItemView;
class QMenu;

namespace tq::window_classes {

class CommandRouter;

class CTreeCtrlView : public CView {
    Q_OBJECT

public:
    explicit CTreeCtrlView(CDocument* document, QWidget* parent = nullptr);
    ~CTreeCtrlView() override;

    CTreeCtrlEx* GetTreeCtrl() const { return tree_; }

    // Pop-up menus: provider builds menu menuId (its first submenu is shown); chosen commands
    // go to this view, then along router's route.
    using MenuProvider = std::function<std::unique_ptr<QMenu>(int menuId)>;
    void SetMenuSupport(MenuProvider provider, CommandRouter* router);
    // Opens the first submenu of menu menuId at the cursor. Returns the command chosen, 0 none.
    int ShowPopupMenu(int menuId);

    bool IsDragging() const { return dragging_; }
    // The item the drag started from; the item under the cursor in the hovered tree.
    QTreeWidgetItem* GetDragItem() const;
    QTreeWidgetItem* GetDropItem() const;
    // The floating picture while dragging, else null.
    QWidget* GetDragImage() const { return dragImage_; }
    int GetHighlightedListRow() const { return highlightedRow_; }

    // The tree or list control under a screen point, null for any other place.
    static QWidget* DropWindowAt(const QPoint& globalPos);

    // Drag steps, as the mouse drives them (also callable by tests).
    void BeginDrag(QTreeWidgetItem* item, const QPoint& globalPos);
    void DragMove(const QPoint& globalPos);
    void Drop(const QPoint& globalPos);

protected:
    // A drag ended over a tree control (possibly this view's own).
    virtual void OnDropOnTree(CTreeCtrlEx* tree);
    // A drag ended over a list control (a grid).
    virtual void OnDropOnList(QAbstractItemView* list);
    // Whether an item may be dragged (by default every one).
    virtual bool CanDragItem(QTreeWidgetItem* item);
    // The item to highlight as drop target for the item under the cursor (in whatever tree
    // is hovered); null for no drop there (the default).
    virtual QTreeWidgetItem* GetDropTarget(QTreeWidgetItem* item);

    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ClearHover();

    CTreeCtrlEx* tree_;
    QPointer<QWidget> dragImage_;
    bool dragging_ = false;
    QPersistentModelIndex dragItem_;
    QPointer<CTreeCtrlEx> dropTree_; // the tree holding the drop item
    QPersistentModelIndex dropItem_;
    int highlightedRow_ = -1;
    QPointer<QWidget> lastWindow_;
    MenuProvider menus_;
    QPointer<CommandRouter> router_;
};

} // namespace tq::window_classes
