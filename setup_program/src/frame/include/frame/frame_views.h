#pragma once

// The panes' views. The frame creates each through a factory; a view not given is a
// placeholder that only shows its name (its pane is laid out and routed all the same).

#include "window_classes/document.h"

#include <QString>

#include <functional>

namespace tq::window_classes {
class CGridListCtrl;
}

namespace tq::setup_program::frame {

// A view that shows a grid; copy grid takes the grid of the current tab's view.
class GridViewHost {
public:
    virtual ~GridViewHost() = default;
    virtual window_classes::CGridListCtrl* GetGridCtrl() const = 0;
};

using ViewFactory =
    std::function<window_classes::CView*(window_classes::CDocument& document, QWidget* parent)>;

struct FrameViews {
    ViewFactory fileView;
    ViewFactory linkView;
    ViewFactory transducerSetup;
    ViewFactory ampSetup;
    ViewFactory testSetup;
};

// The captions of the right pane's tabs, in order.
inline const QString kTransducerSetupTab = QStringLiteral("Transducer Setup");
inline const QString kAmpSetupTab = QStringLiteral("Amplifier Setup");
inline const QString kTestSetupTab = QStringLiteral("Transducer Tests");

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

} // namespace tq::setup_program::frame
