/*
 * Tests a table header whose columns are dragged to new places, driven by mouse events on its
 * viewport. While a drag lasts, the header shows a drag window and tracks a drop position, the gap
 * in front of which number the column would land; the release moves the column and clears both.
 * The beginDrag and endDrag callbacks can refuse the start or the move. The remaining tests cover
 * press signals, width limits per item and the hot divider.
 */
#include "mouse.h"

#include "window_classes/flat_header_ctrl.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

using testing::MoveHeld;
using testing::Press;
using testing::Release;

// Each of the four columns starts at this width, so x = 270 lies 70 pixels into the third and
// anything from 400 on is beside the items.
constexpr int kWidth = 100;

class FlatHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        model_.setHorizontalHeaderLabels({"Amp", "Channel", "Sensitivity", "Units"});
        view_.setHorizontalHeader(header_);
        view_.setModel(&model_);
        for (int column = 0; column < 4; ++column) {
            header_->resizeSection(column, kWidth);
        }
        view_.resize(600, 200);
        view_.show();
    }

    QWidget* Viewport() const { return header_->viewport(); }
    int Mid() const { return Viewport()->height() / 2; }

    // Lists the logical columns from left to right: {1, 2, 0, 3} means that column 0 now stands
    // third.
    std::vector<int> Order() const {
        std::vector<int> order;
        for (int visual = 0; visual < header_->count(); ++visual) {
            order.push_back(header_->logicalIndex(visual));
        }
        return order;
    }

    // Presses on the body of a column, drags to x and releases there.
    void Drag(int fromX, int toX) {
        Press(Viewport(), {fromX, Mid()});
        MoveHeld(Viewport(), {fromX + 20, Mid()});
        MoveHeld(Viewport(), {toX, Mid()});
        Release(Viewport(), {toX, Mid()});
    }

    // Declared before the view, so the model outlives it on destruction.
    QStandardItemModel model_{1, 4};
    QTableView view_;
    // SetUp hands it to the view, which owns it from then on; the fixture does not delete it.
    CFlatHeaderCtrl* header_ = new CFlatHeaderCtrl;
};

TEST_F(FlatHeaderTest, DraggingAColumnMovesItBeforeTheDropPosition) {
    struct Case {
        const char* name;
        int toX;
        std::vector<int> order;
        int dropPosition;
    };
    // The half of the column under the mouse decides the gap. At 270 the mouse is in the right
    // half of the third column, which gives gap 3: column 0 leaves its place and lands before
    // column 3. At 120 the gap would be 1, directly behind column 0 itself, so nothing would
    // change and the position reads -1.
    const Case cases[] = {
        {"right half of the third: before the fourth", 2 * kWidth + 70, {1, 2, 0, 3}, 3},
        {"past the last", 4 * kWidth + 50, {1, 2, 3, 0}, 4},
        {"own position", 30, {0, 1, 2, 3}, -1},
        {"the position right after it", kWidth + 20, {0, 1, 2, 3}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the natural order left by the previous case. Going from left to right, each
        // move leaves the places already filled alone.
        for (int visual = 0; visual < 4; ++visual) {
            header_->moveSection(header_->visualIndex(visual), visual);
        }
        QSignalSpy moved(header_, &CFlatHeaderCtrl::columnMoveCompleted);
        Press(Viewport(), {30, Mid()});
        MoveHeld(Viewport(), {50, Mid()});
        MoveHeld(Viewport(), {c.toX, Mid()});
        ASSERT_TRUE(header_->IsDragging());
        ASSERT_NE(header_->DragWindow(), nullptr);
        EXPECT_TRUE(header_->DragWindow()->isVisible());
        EXPECT_EQ(header_->DropPosition(), c.dropPosition);
        Release(Viewport(), {c.toX, Mid()});
        EXPECT_EQ(Order(), c.order);
        EXPECT_FALSE(header_->IsDragging());
        EXPECT_EQ(header_->DragWindow(), nullptr);
        EXPECT_EQ(header_->DropPosition(), -1);
        // A drop without effect sends no signal; a real move sends one, whose first argument is
        // the dragged column.
        ASSERT_EQ(moved.count(), c.dropPosition >= 0 ? 1 : 0);
        if (c.dropPosition >= 0) {
            EXPECT_EQ(moved[0][0].toInt(), 0);
        }
    }
}

TEST_F(FlatHeaderTest, TheListCanForbidTheDragOrCancelTheMove) {
    std::vector<int> asked;
    // Refuses column 1 and allows the others.
    header_->beginDrag = [&](int item) {
        asked.push_back(item);
        return item != 1;
    };
    bool endAnswer = false;
    std::vector<std::pair<int, int>> ended;
    header_->endDrag = [&](int item, int drop) {
        ended.emplace_back(item, drop);
        return endAnswer;
    };
    QSignalSpy moved(header_, &CFlatHeaderCtrl::columnMoveCompleted);

    Press(Viewport(), {kWidth + 30, Mid()});
    MoveHeld(Viewport(), {kWidth + 60, Mid()});
    EXPECT_FALSE(header_->IsDragging());
    EXPECT_EQ(header_->DragWindow(), nullptr);
    MoveHeld(Viewport(), {3 * kWidth + 60, Mid()});
    Release(Viewport(), {3 * kWidth + 60, Mid()});
    // Two moves were made with the button held, but the callback was asked once: a refusal holds
    // until the release, and endDrag is then not called either.
    EXPECT_EQ(asked, std::vector<int>{1});
    EXPECT_TRUE(ended.empty());

    Drag(30, 3 * kWidth + 70);
    // Released at 370, in the right half of the last column, so the drop position is 4. The
    // callback answers false, and the order stays as it was.
    EXPECT_EQ(ended, (std::vector<std::pair<int, int>>{{0, 4}}));
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(header_->DragWindow(), nullptr);

    endAnswer = true;
    Drag(30, 3 * kWidth + 70);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3, 0}));
    // The cancelled move sent no signal; the count comes from the second drag alone.
    EXPECT_EQ(moved.count(), 1);
    header_->SetDragDropEnabled(false);
    // Column 0 now stands last, so this would drag it back to the front if dragging were still
    // enabled.
    Drag(kWidth * 3 + 30, 20);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3, 0}));
}

TEST_F(FlatHeaderTest, PressesReportTheItemOrTheCountBesideTheItems) {
    QSignalSpy left(header_, &CFlatHeaderCtrl::leftButtonPressed);
    QSignalSpy right(header_, &CFlatHeaderCtrl::rightButtonPressed);
    Press(Viewport(), {kWidth + 30, Mid()});
    Release(Viewport(), {kWidth + 30, Mid()});
    // At 480 the press is beside the items and reports the item count, 4, in place of an index.
    Press(Viewport(), {4 * kWidth + 80, Mid()}, Qt::RightButton);
    Press(Viewport(), {2 * kWidth + 50, Mid()}, Qt::RightButton);
    Press(Viewport(), {4 * kWidth + 80, Mid()});
    Release(Viewport(), {4 * kWidth + 80, Mid()});
    ASSERT_EQ(left.count(), 2);
    EXPECT_EQ(left[0][0].toInt(), 1);
    // The signal carries the position in screen coordinates, not in those of the viewport.
    EXPECT_EQ(left[0][1].toPoint(), Viewport()->mapToGlobal(QPoint(kWidth + 30, Mid())));
    EXPECT_EQ(left[1][0].toInt(), 4);
    ASSERT_EQ(right.count(), 2);
    EXPECT_EQ(right[0][0].toInt(), 4);
    EXPECT_EQ(right[1][0].toInt(), 2);
}

TEST_F(FlatHeaderTest, WidthLimitsFollowTheirItems) {
    // Filled with values that differ from the defaults, so the checks below show that GetItemEx
    // wrote them.
    HdItemEx limits{1, 1};
    EXPECT_TRUE(header_->GetItemEx(3, limits));
    EXPECT_EQ(limits.minWidth, 0);
    EXPECT_EQ(limits.maxWidth, -1);
    EXPECT_FALSE(header_->GetItemEx(4, limits));

    // The limits also bind resizing from code: 10 is raised to 50 and 300 is cut to 200.
    ASSERT_TRUE(header_->SetItemEx(1, {50, 200}));
    header_->resizeSection(1, 10);
    EXPECT_EQ(header_->sectionSize(1), 50);
    header_->resizeSection(1, 300);
    EXPECT_EQ(header_->sectionSize(1), 200);

    // A fixed item's divider does not move.
    ASSERT_TRUE(header_->SetItemEx(2, {kWidth, kWidth}));
    // The last pixel of item 2. Item 1 is 200 wide by now, so item 2 starts at 300 and its divider
    // is at 399.
    const int divider = header_->sectionViewportPosition(2) + kWidth - 1;
    Press(Viewport(), {divider, Mid()});
    MoveHeld(Viewport(), {divider + 40, Mid()});
    Release(Viewport(), {divider + 40, Mid()});
    EXPECT_EQ(header_->sectionSize(2), kWidth);
    EXPECT_FALSE(header_->IsDragging());

    // Limits travel with their column: the insertion shifts those of item 1 to item 2 and gives
    // the new item the defaults, and removing column 0 shifts them back to 1.
    model_.insertColumn(1);
    ASSERT_TRUE(header_->GetItemEx(2, limits));
    EXPECT_EQ(limits.minWidth, 50);
    ASSERT_TRUE(header_->GetItemEx(1, limits));
    EXPECT_EQ(limits.maxWidth, -1);
    model_.removeColumn(0);
    ASSERT_TRUE(header_->GetItemEx(1, limits));
    EXPECT_EQ(limits.minWidth, 50);
}

TEST_F(FlatHeaderTest, TheHotDividerTakesAPointOrAPosition) {
    // A point selects the nearer edge of the column it hits: 120 gives 1 and 180 gives 2. Beyond
    // the last column it is the item count, and -1 clears the divider.
    EXPECT_EQ(header_->SetHotDivider(QPoint(kWidth + 20, Mid())), 1);
    EXPECT_EQ(header_->SetHotDivider(QPoint(kWidth + 80, Mid())), 2);
    EXPECT_EQ(header_->SetHotDivider(QPoint(4 * kWidth + 50, Mid())), 4);
    EXPECT_EQ(header_->SetHotDivider(-1), -1);
    EXPECT_EQ(header_->DropPosition(), -1);
}

} // namespace
} // namespace tq::window_classes
