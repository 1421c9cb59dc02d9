#pragma once

// What the two in-place editors share when an edit ends.

#include "window_classes/grid_list_ctrl.h"

#include <QKeyEvent>

#include <optional>

namespace tq::window_classes {

// Escape cancels; Escape, Return and Enter end the edit by handing the focus back to the grid.
inline bool EndsEdit(const QKeyEvent& key, bool& cancelled) {
    switch (key.key()) {
    case Qt::Key_Escape:
        cancelled = true;
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

inline void GiveFocusBack(CGridListCtrl* grid) {
    if (grid != nullptr)
        grid->setFocus(Qt::OtherFocusReason);
}

// Hides the editor, hands its result to the grid (before the editor goes) and lets it go.
inline void EndInPlaceEditor(QWidget& editor, CGridListCtrl* grid, int row, int column,
                             const std::optional<QString>& text) {
    editor.hide();
    if (grid != nullptr)
        grid->EndLabelEdit(row, column, text);
    editor.deleteLater();
}

} // namespace tq::window_classes
