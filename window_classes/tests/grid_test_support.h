/*
 * Builds a filled grid ready for input and turns its virtual label edit hooks into lists a test
 * can compare. GridWindow creates the columns and rows, activates the window and focuses the grid;
 * after that, keys go to the grid and clicks to its viewport. A QApplication must exist before a
 * GridWindow is made.
 */
#pragma once

// A grid in an active window of its own, recording the label edit notifications.

#include "window_classes/grid_list_ctrl.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace tq::window_classes::testing {

struct LabelEdit {
    int row;
    int column;
    // No value means that the edit ended without a text to write; an empty string is a text like
    // any other.
    std::optional<QString> text;
    bool operator==(const LabelEdit&) const = default;
};

// Lets gtest print the entries when two lists differ, with a missing text told apart from an empty
// one.
inline std::ostream& operator<<(std::ostream& out, const LabelEdit& edit) {
    return out << "(" << edit.row << ", " << edit.column << ", "
               << (edit.text ? edit.text->toStdString() : std::string("<none>")) << ")";
}

class RecordingGrid : public CGridListCtrl {
public:
    using CGridListCtrl::CGridListCtrl;

    std::vector<LabelEdit> begins;
    std::vector<LabelEdit> ends;

protected:
    void OnBeginLabelEdit(int row, int column, const QString& text) override {
        begins.push_back({row, column, text});
    }
    void OnEndLabelEdit(int row, int column, const std::optional<QString>& text) override {
        ends.push_back({row, column, text});
    }
};

// A window with the grid and a line edit that can take the focus away from it.
template <class Grid = RecordingGrid>
class GridWindow {
public:
    explicit GridWindow(int columns = 4, int rows = 5, int width = 100) {
        auto* layout = new QVBoxLayout(&window);
        grid = new Grid(&window);
        other = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(other);
        for (int column = 0; column < columns; ++column)
            grid->InsertColumn(column, {QStringLiteral("Col %1").arg(column), 0, width, -1, 0});
        for (int row = 0; row < rows; ++row) {
            // The row is created with its column 0 text, and the loop fills the rest, so row 1,
            // column 2 reads "r1c2".
            grid->InsertItem(row, QStringLiteral("r%1c0").arg(row));
            for (int column = 1; column < columns; ++column)
                grid->SetItemText(row, column, QStringLiteral("r%1c%2").arg(row).arg(column));
        }
        window.resize(columns * width + 80, 240);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window. This is EXPECT because gtest's fatal assertions
        // cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
        QApplication::processEvents();
    }

    void Key(Qt::Key key) { QTest::keyClick(grid, key); }
    // The horizontal offset counts from the cell's left edge, the vertical one from its middle.
    void Click(int row, int column, QPoint offset = {8, 0}) {
        const QRect cell = grid->GetCellRect(row, column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          QPoint(cell.left() + offset.x(), cell.center().y() + offset.y()));
    }

    QWidget window;
    // Both children belong to the window, which deletes them.
    Grid* grid = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace tq::window_classes::testing
