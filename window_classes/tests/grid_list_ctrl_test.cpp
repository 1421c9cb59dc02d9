/*
 * Drives a grid list control with simulated keys, clicks and scroll bar actions, then checks what
 * it reports, stores and paints. Cells and label edits are named by list index, while the arrow
 * keys walk display positions; the two numberings agree until a header section is moved. F2 or a
 * repeated click asks for an edit, which arrives in the recorded begins list. Layout and painting
 * happen in the event loop, so events are processed before visibility or pixels are read.
 */
#include "grid_test_support.h"

#include "window_classes/flat_header_ctrl.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

using testing::GridWindow;
using testing::LabelEdit;
using testing::RecordingGrid;

struct ArrowCase {
    const char* name;
    std::vector<Qt::Key> keys;
    int current; // display position after the keys
};

TEST(GridListCtrlTest, ArrowKeysMoveTheCurrentColumn) {
    // The grid has four columns, so positions run from 0 to 3 and -1 means none. Six Rights give
    // 0, 1, 2, 3, 3, 3. Three Rights and a Left give 0, 1, 2, 1.
    const ArrowCase cases[] = {
        {"none at start", {}, -1},
        {"left with none changes nothing", {Qt::Key_Left}, -1},
        {"right from none gives the first", {Qt::Key_Right}, 0},
        {"left from the first gives none", {Qt::Key_Right, Qt::Key_Left}, -1},
        {"a further left changes nothing", {Qt::Key_Right, Qt::Key_Left, Qt::Key_Left}, -1},
        {"right stops at the last",
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right},
         3},
        {"left from the last", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}, 1},
    };
    for (const ArrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, because the current column stays with the grid and would
        // carry over into the next case.
        GridWindow<> w;
        w.grid->SetFocusedRow(2);
        for (Qt::Key key : c.keys)
            w.Key(key);
        EXPECT_EQ(w.grid->GetCurrentColumn(), c.current);
        EXPECT_EQ(w.grid->GetFocusedRow(), 2); // the arrows never move the row
    }
}

TEST(GridListCtrlTest, ArrowKeysFollowTheDisplayOrderAfterAReorder) {
    GridWindow<> w;
    w.grid->SetFocusedRow(0);
    // The user drags the last column to the front.
    w.grid->horizontalHeader()->moveSection(3, 0);
    // The order array holds list indices by display position, and GetColumnDisplayPos is the
    // reverse lookup: list index 3 now stands at position 0.
    EXPECT_EQ(w.grid->GetColumnOrderArray(), (QList<int>{3, 0, 1, 2}));
    EXPECT_EQ(w.grid->GetColumnDisplayPos(3), 0);

    // The first Right reaches display position 0, where list index 3 now stands; the second
    // reaches position 1, list index 0. The two F2 presses therefore report columns 3 and 0.
    w.Key(Qt::Key_Right);
    EXPECT_EQ(w.grid->GetCurrentColumn(), 0);
    w.Key(Qt::Key_F2);
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_F2);
    // F2 names list indices, in display order.
    EXPECT_EQ(w.grid->begins,
              (std::vector<LabelEdit>{{0, 3, QString("r0c3")}, {0, 0, QString("r0c0")}}));

    // A click still names the clicked cell's list index.
    w.Click(1, 2);
    // In the order 3, 0, 1, 2 the cell with list index 2 stands at display position 3, and 3 is
    // what both column getters give.
    EXPECT_EQ(w.grid->GetCurrentColumn(), 3);
    EXPECT_EQ(w.grid->GetLastClickedColumn(), 3);
    EXPECT_EQ(w.grid->GetLastClickedRow(), 1);
}

TEST(GridListCtrlTest, ScrollBarsShowOnlyWhenTheCellsDoNotFit) {
    // GridWindow makes the window 4 * 100 + 80 = 480 pixels wide and 240 high, which leaves room
    // for every column and all five rows.
    GridWindow<> w(4, 5, 100);
    QApplication::processEvents();
    EXPECT_FALSE(w.grid->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(w.grid->verticalScrollBar()->isVisible());
    // The columns still need 400 pixels, so 250 is too narrow, and at a height of 80 shared with
    // the line edit the five rows no longer fit.
    w.window.resize(250, 80);
    QApplication::processEvents();
    EXPECT_TRUE(w.grid->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(w.grid->verticalScrollBar()->isVisible());
}

TEST(GridListCtrlTest, RightArrowScrollsTheCurrentColumnIntoView) {
    // Twelve columns of 120 pixels take 1440 pixels, far more than the 400 the window gets below.
    GridWindow<> w(12, 3, 120);
    w.window.resize(400, 240);
    QApplication::processEvents();
    w.grid->SetFocusedRow(0);
    // The first Right goes from none to column 0, so twelve presses end on column 11.
    for (int i = 0; i < 12; ++i)
        w.Key(Qt::Key_Right);
    EXPECT_EQ(w.grid->GetCurrentColumn(), 11);
    const QRect cell = w.grid->GetCellRect(0, 11);
    EXPECT_GE(cell.left(), 0);
    EXPECT_LE(cell.left(), w.grid->viewport()->width());
    // Column 11 starts 11 * 120 = 1320 pixels into the content, so it can be in view only if the
    // grid has scrolled.
    EXPECT_GT(w.grid->horizontalScrollBar()->value(), 0);
}

TEST(GridListCtrlTest, F2WithoutACurrentColumnSendsNothing) {
    GridWindow<> w;
    w.grid->SetFocusedRow(1);
    w.Key(Qt::Key_F2);
    // A focused row is not enough: the current column is still -1, so there is no cell to name.
    // Two Rights then lead to column 1, and F2 reports it.
    EXPECT_TRUE(w.grid->begins.empty());
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_F2);
    EXPECT_EQ(w.grid->begins, (std::vector<LabelEdit>{{1, 1, QString("r1c1")}}));
}

TEST(GridListCtrlTest, TheSecondClickOnTheCurrentCellStartsEditing) {
    GridWindow<> w;
    w.Click(2, 1);
    EXPECT_TRUE(w.grid->begins.empty()) << "the first click only selects";
    EXPECT_EQ(w.grid->GetFocusedRow(), 2);
    EXPECT_EQ(w.grid->GetCurrentColumn(), 1);
    // The click selects the whole row, although the current column is tracked for a single cell.
    EXPECT_TRUE(w.grid->selectionModel()->isRowSelected(2, {}));

    QTest::qWait(QApplication::doubleClickInterval() + 50); // two clicks, not a double click
    w.Click(2, 1);
    EXPECT_EQ(w.grid->begins, (std::vector<LabelEdit>{{2, 1, QString("r2c1")}}));

    // Another column of the focused row becomes current first.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    w.Click(2, 2);
    // Still one entry: column 2 was not current when the click came, so the click only moved the
    // current column there.
    EXPECT_EQ(w.grid->begins.size(), 1u);
    EXPECT_EQ(w.grid->GetCurrentColumn(), 2);

    // A click beside the columns clears the current column.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QRect last = w.grid->GetCellRect(0, 3);
    // The window is 80 pixels wider than its columns, so a point 10 pixels past the last one still
    // lies in the viewport but hits no cell.
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {},
                      QPoint(last.right() + 10, last.center().y()));
    EXPECT_EQ(w.grid->GetCurrentColumn(), -1);
}

TEST(GridListCtrlTest, InColumnZeroOnlyTheLabelStartsEditing) {
    GridWindow<> w;
    QList<QPixmap> images;
    for (int i = 0; i < 3; ++i) {
        QPixmap image(16, 16);
        image.fill(Qt::blue);
        images << image;
    }
    w.grid->SetImageList(images);
    w.grid->SetSubItemImage(1, 0, 2);
    // The offset counts from the cell's left edge: 4 pixels in falls on the 16-pixel image, 40
    // pixels in is well past it.
    w.Click(1, 0, {4, 0}); // on the image
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    w.Click(1, 0, {4, 0});
    // The second click met a cell that was already current, so it is the position on the image
    // that holds the edit back.
    EXPECT_TRUE(w.grid->begins.empty());
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // One click is enough here, because the clicks on the image have already made this cell
    // current.
    w.Click(1, 0, {40, 0}); // on the label
    EXPECT_EQ(w.grid->begins, (std::vector<LabelEdit>{{1, 0, QString("r1c0")}}));
}

TEST(GridListCtrlTest, StoredTextsImagesAndData) {
    GridWindow<> w(3, 2);
    EXPECT_EQ(w.grid->GetItemText(1, 2), "r1c2");
    // No image list has been set, yet index 7 is accepted and read back: the number is stored
    // without being checked against the images.
    EXPECT_TRUE(w.grid->SetSubItemImage(1, 2, 7));
    EXPECT_EQ(w.grid->GetSubItemImage(1, 2), 7);
    EXPECT_EQ(w.grid->GetItemText(1, 2), "r1c2") << "setting an image keeps the text";
    // Row 2 is one past the two rows and column 3 one past the three columns. The setters refuse
    // with false and do not grow the grid.
    EXPECT_FALSE(w.grid->SetItemText(2, 0, "x"));
    EXPECT_FALSE(w.grid->SetSubItemImage(0, 3, 1));
    EXPECT_TRUE(w.grid->SetItemData(0, 42));
    EXPECT_EQ(w.grid->GetItemData(0), 42);

    // A column inserted between others shows at its list index and shifts the cells.
    EXPECT_EQ(w.grid->InsertColumn(1, {"New", kColumnFormatRight, 60, -1, 0}), 1);
    EXPECT_EQ(w.grid->GetColumnCount(), 4);
    EXPECT_EQ(w.grid->GetColumnDisplayPos(1), 1);
    EXPECT_EQ(w.grid->GetItemText(1, 1), "");
    // The former column 2 is now column 3 and has taken its text and its image index along; the
    // new column starts with empty texts.
    EXPECT_EQ(w.grid->GetItemText(1, 3), "r1c2");
    EXPECT_EQ(w.grid->GetSubItemImage(1, 3), 7);
    EXPECT_EQ(w.grid->GetColumnWidth(1), 60);
    EXPECT_EQ(w.grid->GetColumn(1)->format, kColumnFormatRight);

    // Deleting all rows keeps the columns, their widths and their display order.
    w.grid->horizontalHeader()->moveSection(3, 0);
    w.grid->DeleteAllItems();
    EXPECT_EQ(w.grid->GetItemCount(), 0);
    EXPECT_EQ(w.grid->GetColumnOrderArray(), (QList<int>{3, 0, 1, 2}));
    EXPECT_EQ(w.grid->GetColumnWidth(1), 60);
    EXPECT_TRUE(w.grid->SetColumnOrderArray({0, 1, 2, 3}));
    // Index 1 appears twice and 2 is absent, so this is not an ordering of the four columns and is
    // refused.
    EXPECT_FALSE(w.grid->SetColumnOrderArray({0, 1, 1, 3}));
}

// Colours the cells of column 1 and draws column 2 itself.
class ColouredGrid : public RecordingGrid {
public:
    using RecordingGrid::RecordingGrid;

protected:
    // Sets a colour in both branches, so the colour of a cell does not depend on which cell was
    // handled before it.
    void SelectCellColours(int, int column) override {
        SetCellBackgroundColour(column == 1 ? QColor(255, 255, 0)
                                            : palette().color(QPalette::Base));
    }
    // Returning true says the cell has been painted here; false leaves the painting to the grid.
    // The fill covers the whole rectangle, yet the test below still expects grid lines on such
    // cells.
    bool DrawCustomCell(int, int column, QPainter& painter, const QRect& cell) override {
        if (column != 2)
            return false;
        painter.fillRect(cell, QColor(0, 0, 255));
        return true;
    }
};

TEST(GridListCtrlTest, CellsAreDrawnWithTheirColoursLinesAndNoSelectionColour) {
    GridWindow<ColouredGrid> w(3, 3, 80);
    w.grid->SetFocusedRow(1); // selected, and the grid has the focus
    w.Key(Qt::Key_Right);     // column 0 is current
    QApplication::processEvents();
    // GetCellRect gives viewport coordinates, and the grab covers the viewport, so the rectangles
    // can be used directly to look up pixels.
    const QImage shot = w.grid->viewport()->grab().toImage();
    const QColor face = w.grid->palette().color(QPalette::Button);
    const QColor base = w.grid->palette().color(QPalette::Base);

    const QRect yellow = w.grid->GetCellRect(1, 1);
    EXPECT_EQ(shot.pixelColor(yellow.center()), QColor(255, 255, 0))
        << "a selected row keeps its cell colours";
    // QRect's bottom() and right() are the last pixels inside the rectangle, so the grid lines lie
    // within the cell itself.
    EXPECT_EQ(shot.pixelColor(yellow.center().x(), yellow.bottom()), face) << "bottom grid line";
    EXPECT_EQ(shot.pixelColor(yellow.right(), yellow.center().y()), face) << "right grid line";
    const QRect custom = w.grid->GetCellRect(0, 2);
    EXPECT_EQ(shot.pixelColor(custom.center()), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(custom.center().x(), custom.bottom()), face)
        << "custom cells get grid lines too";
    // The current cell of the highlighted row has a frame one pixel inside.
    const QRect current = w.grid->GetCellRect(1, 0);
    EXPECT_EQ(shot.pixelColor(current.center().x(), current.top() + 1), face);
    const QRect other = w.grid->GetCellRect(2, 0);
    // The same spot in a row without the highlight shows the plain base colour, which ties the
    // frame to the current cell.
    EXPECT_EQ(shot.pixelColor(other.center().x(), other.top() + 1), base);
    // Below the rows and right of the columns: the face colour.
    const QRect lastRow = w.grid->GetCellRect(2, 2);
    EXPECT_EQ(shot.pixelColor(10, lastRow.bottom() + 10), face);
    // The 80 spare pixels of the window leave a strip beside the columns; the assertion makes sure
    // the pixel read next lies inside the image.
    ASSERT_LT(lastRow.right() + 3, shot.width());
    EXPECT_EQ(shot.pixelColor(lastRow.right() + 3, lastRow.center().y()), face);
}

TEST(GridListCtrlTest, UsingAScrollBarGivesTheGridTheFocus) {
    GridWindow<> w(3, 40);
    // GridWindow leaves the focus in the grid, so it must first be moved away for the check to
    // mean anything. Forty rows do not fit, which gives the scroll bar a page to step.
    w.other->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(w.grid->hasFocus());
    w.grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_TRUE(w.grid->hasFocus());
}

} // namespace
} // namespace tq::window_classes

namespace tq::window_classes {
namespace {

class CreationGrid : public CGridListCtrl {
public:
    int created = 0;

protected:
    // A call from the base class constructor could not reach this override, since the derived part
    // does not exist yet. The count therefore shows a call made after construction.
    void OnGridCreated() override { ++created; }
};

TEST(GridListCtrlTest, CreationEndsWithTheHookAndTheFlatHeader) {
    CreationGrid grid;
    EXPECT_NE(grid.GetHeaderCtrl(), nullptr);
    EXPECT_EQ(grid.horizontalHeader(), grid.GetHeaderCtrl());
    EXPECT_TRUE(grid.GetHeaderCtrl()->IsDragDropEnabled());
    grid.show();
    QApplication::processEvents();
    // Hiding and showing again must not run the hook a second time; the count stays 1.
    grid.hide();
    grid.show();
    EXPECT_EQ(grid.created, 1);
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    // The view's built-in editors are switched off, so that keys and clicks cannot open one beside
    // the grid's own in-place editors.
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
}

} // namespace
} // namespace tq::window_classes
