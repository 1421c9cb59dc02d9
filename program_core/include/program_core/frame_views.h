#pragma once

// The panes' views of a main frame. The frame creates each through a factory; a view not given
// is a placeholder that only shows its name (its pane is laid out and routed all the same).

#include "window_classes/document.h"

#include <QString>

#include <functional>
#include <vector>

namespace tq::window_classes {
class CGridListCtrl;
}

namespace tq::program_core {

// A view that shows a grid; copy grid takes the grid of the current tab's view.
class GridViewHost {
public:
    virtual ~GridViewHost() = default;
    virtual window_classes::CGridListCtrl* GetGridCtrl() const = 0;
};

using ViewFactory =
    std::function<window_classes::CView*(window_classes::CDocument& document, QWidget* parent)>;

// The panes: two trees on the left, one above the other, and the right pane's tabs in order
// (the first is the active view). A placeholder stands for a view without a factory: the name
// for a tree, an empty grid for a tab.
struct PaneViews {
    struct Tab {
        QString caption;
        ViewFactory view;
    };
    QString fileViewName;
    ViewFactory fileView;
    QString linkViewName;
    ViewFactory linkView;
    std::vector<Tab> tabs;
};

class CPlaceholderView : public window_classes::CView {
    Q_OBJECT

public:
    CPlaceholderView(window_classes::CDocument* document, const QString& name,
                     QWidget* parent = nullptr);
};

// A grid view placeholder: an empty grid.
class CPlaceholderGridView : public window_classes::CView, public GridViewHost {
    Q_OBJECT

public:
    CPlaceholderGridView(window_classes::CDocument* document, const QString& name,
                         QWidget* parent = nullptr);
    window_classes::CGridListCtrl* GetGridCtrl() const override { return grid_; }

private:
    window_classes::CGridListCtrl* grid_ = nullptr;
};

} // namespace tq::program_core
