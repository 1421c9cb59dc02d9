// The grid's colours and drawn cells, sampled from the painted grid.

#include "grid_fixture.h"

#include <algorithm>

namespace tq::setup_program::testing {
namespace {

// Checks colours by painting the amplifier grid into an image and reading single pixels. SetUp
// shows three amplifiers and makes the second offline and the third a data set, so that one
// painting holds rows of different kinds. The tests change a channel's state, level or overload
// flags and then paint again. Painting the peak meter also changes the model, because it raises
// the hold to the level, so the number of paintings matters there and samples that belong together
// come from one image.
class GridDrawingTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        Show({0, 1, 2});
        AmpItem(1).m_nKind = ITEM_OFFLINE;
        AmpItem(2).m_nKind = ITEM_DATA_SET;
        // The colour of a plain cell comes from the palette, so the tests hold under a light or a
        // dark theme.
        window = ampGrid->GetListCtrl().palette().color(QPalette::Base);
        Painted(*ampGrid); // shown once, so that each grab below is one drawing
    }
    // A pixel of the painted amplifier grid.
    QColor Pixel(const QPoint& point) { return Painted(*ampGrid).pixelColor(point); }
    // Inside a text cell, clear of its text and its grid lines.
    QColor Background(int row, int code) {
        return Pixel(Cell(*ampGrid, row, code).topLeft() + QPoint(1, 1));
    }
    // Each amplifier takes four rows, one for each channel: amplifier 2 starts at row 8.
    static int RowOf(std::size_t amp) { return static_cast<int>(amp) * 4; }

    QColor window;
};

TEST_F(GridDrawingTest, BackgroundByStateAndKind) {
    struct ColourCase {
        const char* name;
        std::size_t amp;
        int state;
        QColor colour;
    };
    const QColor lightGrey(215, 215, 215);
    // A data set turns the ok and changed colours to light grey, but sending, failed, invalidated
    // and out of range keep the colours they have elsewhere. State 8 has no colour of its own and
    // paints black.
    const ColourCase cases[] = {
        {"ok", 0, PARAMETER_OK, window},
        {"changed", 0, PARAMETER_CHANGED, QColor(255, 255, 0)},
        {"sending", 0, PARAMETER_SENDING, QColor(0, 255, 0)},
        {"failed", 0, PARAMETER_ERROR, QColor(255, 0, 0)},
        {"invalidated", 0, PARAMETER_INVALIDATED, QColor(255, 255, 0)},
        {"out of range", 0, PARAMETER_OUT_OF_BOUNDS, QColor(255, 128, 128)},
        {"offline", 1, CELL_STATE_OFFLINE, QColor(128, 128, 128)},
        {"data set state", 0, CELL_STATE_DATA_SET, lightGrey},
        {"no state", 0, 8, QColor(0, 0, 0)},
        {"data set ok", 2, PARAMETER_OK, lightGrey},
        {"data set changed", 2, PARAMETER_CHANGED, lightGrey},
        {"data set sending", 2, PARAMETER_SENDING, QColor(0, 255, 0)},
        {"data set failed", 2, PARAMETER_ERROR, QColor(255, 0, 0)},
        {"data set invalidated", 2, PARAMETER_INVALIDATED, QColor(255, 255, 0)},
        {"data set out of range", 2, PARAMETER_OUT_OF_BOUNDS, QColor(255, 128, 128)},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Channel index 1 is the second row of its amplifier, so for amplifier 2 the pixel is read
        // in row 8 + 1 = 9.
        ChanItem(c.amp, 1).SetCellState(kColPolarity, c.state);
        EXPECT_EQ(Background(RowOf(c.amp) + 1, kColPolarity), c.colour);
    }
    // Each cell takes the state of its own column.
    ChanItem(0, 2).SetCellState(kColHighPass, PARAMETER_CHANGED);
    EXPECT_EQ(Background(2, kColHighPass), QColor(255, 255, 0));
    EXPECT_EQ(Background(2, kColLowPass), window);
}

// Where the peak meter's parts lie in a cell.
struct MeterGeometry {
    // Repeats the drawing's integer arithmetic, so both must change together. For a cell at 0 and
    // 60 wide: left 2, right 58, w 56, m 1, so the bar runs from 2 to 58 - 3 - 1 - 8 = 46 and the
    // box from 50 to 58. The marker width is raised from 1 to 3.
    explicit MeterGeometry(const QRect& cell) {
        const int left = cell.left() + 2;
        // Left plus width lies one past QRect::right(), so right and bottom are edges just outside
        // the last pixel of the part.
        const int right = cell.left() + cell.width() - 2;
        top = cell.top() + 2;
        bottom = cell.top() + cell.height() - 2;
        const int w = right - left;
        const int m = 3 * w / 100;
        barLeft = left;
        barRight = right - (w / 8 - 4) - m - 8;
        markerWidth = std::clamp(m, 3, 12);
        boxLeft = barRight + 4;
        boxRight = right;
    }
    // Left edge of the marker at a percentage. Taking off the marker's width keeps it inside the
    // bar at 100: with the bar from 2 to 46 and a marker of 3, At(50) is 2 + 41 * 50 / 100 = 22
    // and At(100) is 43.
    int At(int percent) const {
        return barLeft + (barRight - barLeft - markerWidth) * percent / 100;
    }
    int Middle() const { return (top + bottom) / 2; }

    int top, bottom, barLeft, barRight, markerWidth, boxLeft, boxRight;
};

TEST_F(GridDrawingTest, PeakMeterBarAndHoldMarker) {
    CAmpChan& channel = ChanItem(0, 0);
    const MeterGeometry meter(Cell(*ampGrid, 0, kColPeakLevel));
    const int y = meter.Middle();

    channel.m_nPeakLevel = 50;
    channel.m_nPeakHold = 0;
    // One image serves the three samples below. A second painting would already show the hold at
    // 50 instead of 0.
    QImage painted = Painted(*ampGrid);
    EXPECT_EQ(painted.pixelColor(meter.At(25), y), kMeterBlue); // below the level, left half
    EXPECT_EQ(painted.pixelColor(meter.At(75), y), window);     // above the level
    EXPECT_EQ(painted.pixelColor(meter.barLeft + 1, y), QColor(Qt::black)); // hold at 0
    EXPECT_EQ(channel.m_nPeakHold, 50); // the level became the hold

    channel.m_nPeakLevel = 100;
    // A hold below the level lasts for one painting only, which is why the marker is looked for at
    // 40 in this image and at 100 in the next.
    channel.m_nPeakHold = 40;
    painted = Painted(*ampGrid);
    // Just left of where a marker at 100 would start, so the sample is the bar's own colour.
    const QColor nearRight = painted.pixelColor(meter.At(100) - 2, y);
    EXPECT_GT(nearRight.red(), 200) << "the bar runs into red";
    EXPECT_LT(nearRight.green(), 60);
    const int marker40 = meter.At(40) + meter.markerWidth / 2;
    EXPECT_EQ(painted.pixelColor(marker40, y), QColor(Qt::black));
    // The next drawing shows the hold at the level.
    painted = Painted(*ampGrid);
    EXPECT_NE(painted.pixelColor(marker40, y), QColor(Qt::black));
    EXPECT_EQ(painted.pixelColor(meter.At(100) + meter.markerWidth / 2, y), QColor(Qt::black));
}

// Indicator 4 is drawn beside the peak meter. The lower right corner shows its current state and
// the upper left corner the latch, which stays black after the state goes back to 0.
TEST_F(GridDrawingTest, SignalOverloadBoxWithLatchMark) {
    CAmpChan& channel = ChanItem(0, 0);
    const MeterGeometry meter(Cell(*ampGrid, 0, kColPeakLevel));
    const QPoint lowerRight(meter.boxRight - 3, meter.bottom - 3);
    const QPoint upperLeft(meter.boxLeft + 2, meter.top + 2);

    EXPECT_EQ(Pixel(lowerRight), kIndicatorCyan);
    EXPECT_EQ(Pixel(upperLeft), kIndicatorCyan);
    channel.SetOverload(4, 1);
    EXPECT_EQ(Pixel(lowerRight), kIndicatorRed);
    EXPECT_EQ(Pixel(upperLeft), QColor(Qt::black));
    channel.SetOverload(4, 0); // latched, no longer current
    EXPECT_EQ(Pixel(lowerRight), kIndicatorCyan);
    EXPECT_EQ(Pixel(upperLeft), QColor(Qt::black));
}

TEST_F(GridDrawingTest, OverloadBoxesWithLatchMarks) {
    CAmpChan& channel = ChanItem(0, 1);
    const QRect cell = Cell(*ampGrid, 1, kColOverload);
    const int left = cell.left() + 2;
    // The cell's width less the margin, shared by four boxes. For a cell at 0 and 60 wide, q is 58
    // / 4 = 14 and the boxes span 4 to 15, 17 to 29, 31 to 43 and 45 to 57.
    const int q = (cell.left() + cell.width() - left) / 4;
    const int top = cell.top() + 2;
    const int bottom = cell.top() + cell.height() - 2;
    channel.SetOverload(0, 1); // current and latched
    channel.SetOverload(2, 1);
    channel.SetOverload(2, 0); // latched only
    const QImage painted = Painted(*ampGrid);
    int boxLeft = left + 2;
    int boxRight = left + q - 1;
    for (int indicator = 0; indicator < 4; ++indicator) {
        SCOPED_TRACE(indicator);
        if (indicator > 0) {
            // The new left edge needs the previous right edge, so it is set before boxRight moves
            // on.
            boxLeft = boxRight + 2;
            boxRight += q;
        }
        const QColor fill = painted.pixelColor(boxRight - 3, bottom - 3);
        EXPECT_EQ(fill, indicator == 0 ? kIndicatorRed : kIndicatorCyan);
        const QColor corner = painted.pixelColor(boxLeft + 2, top + 2);
        EXPECT_EQ(corner, indicator == 0 || indicator == 2 ? QColor(Qt::black) : fill);
        // Between the boxes: the background.
        EXPECT_EQ(painted.pixelColor(boxLeft - 1, (top + bottom) / 2), window);
    }
}

TEST_F(GridDrawingTest, OfflineCellsGreyAndDataSetsHaveNoDrawnCells) {
    ChanItem(1, 0).SetOverload(0, 1);
    // Flags and a full level are set on the data set too, so that any meter or box drawn there
    // would show up in the scan below.
    ChanItem(2, 0).SetOverload(0, 1);
    ChanItem(2, 0).m_nPeakLevel = 100;
    const QImage painted = Painted(*ampGrid);
    const QColor grey(128, 128, 128);
    const QColor lightGrey(215, 215, 215);
    for (int code : {int(kColPeakLevel), int(kColOverload)}) {
        SCOPED_TRACE(code);
        const QRect offline = Cell(*ampGrid, RowOf(1), code);
        EXPECT_EQ(painted.pixelColor(offline.topLeft() + QPoint(1, 1)), grey);
        // A data set's row shows no meter and no boxes, only its light grey.
        const QRect dataSet = Cell(*ampGrid, RowOf(2), code);
        // Steps across the middle of the cell, where bar and boxes would lie, and ends before the
        // grid line at the right edge.
        for (int x = dataSet.left(); x < dataSet.right() - 1; x += 3)
            ASSERT_EQ(painted.pixelColor(x, dataSet.center().y()), lightGrey) << x;
    }
    // The offline amplifier's boxes are still drawn on grey.
    const QRect box = Cell(*ampGrid, RowOf(1), kColOverload);
    // The left edge cancels out, leaving the same quarter as in the overload test. At 60 pixels
    // that is 14, so the sample at 12 falls into the first box, which spans 4 to 15.
    const int q = (box.left() + box.width() - box.left() - 2) / 4;
    EXPECT_EQ(painted.pixelColor(box.left() + 2 + q - 4, box.bottom() - 4), kIndicatorRed);
}

} // namespace
} // namespace tq::setup_program::testing
