/*
 * Provides two simple views, one showing its name and one holding a grid, which the main frame
 * puts into panes that have no factory.
 */
#include "program_core/frame_views.h"

#include "window_classes/grid_list_ctrl.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tq::program_core {

CPlaceholderView::CPlaceholderView(window_classes::CDocument* document, const QString& name,
                                   QWidget* parent)
    : CView(document, parent) {
    setObjectName(name);
    // A plain widget refuses the focus by default, and stepping through the panes by key sets it
    // here.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(name, this);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Base);
    label->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(label);
}

CPlaceholderGridView::CPlaceholderGridView(window_classes::CDocument* document, const QString& name,
                                           QWidget* parent)
    : CView(document, parent), grid_(new window_classes::CGridListCtrl(this)) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    // Focus given to the view goes on to the grid, so keys reach it.
    setFocusProxy(grid_);
}

} // namespace tq::program_core
