/*
 * Colours the grid's cells and paints the two columns that show meters instead of text.
 * SelectCellColours turns a parameter's state into a background colour, while DrawCustomCell picks
 * a painter by column code and returns true only when it has drawn the cell's content itself. Both
 * painters work on rectangles with exclusive right and bottom edges and take levels and overload
 * flags from the channel. Painting the peak meter also changes the channel, because it raises the
 * stored peak hold.
 */
#include "setup_program/amp_grid_list_ctrl.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace tq::setup_program {
namespace {

// A rectangle by its edges, right and bottom outside it, as the drawing rules count.
struct Edges {
    int left;
    int top;
    int right;
    int bottom;

    static Edges Of(const QRect& rect) {
        // QRect::right() is left + width - 1, so the edge is computed from the width: left 2 and
        // width 10 give 12 here, where right() would give 11.
        return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    }
    int Width() const { return right - left; }
    // Edges that have crossed in a narrow cell become an empty rectangle, which paints nothing.
    QRect Rect() const { return {left, top, std::max(0, right - left), std::max(0, bottom - top)}; }
};

void Fill(QPainter& painter, const Edges& edges, const QColor& colour) {
    painter.fillRect(edges.Rect(), colour);
}

// A black frame of one pixel inside the rectangle.
void Frame(QPainter& painter, const Edges& edges) {
    if (edges.right - edges.left < 1 || edges.bottom - edges.top < 1)
        return;
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    // drawRect covers one pixel more than the rectangle's width and height, hence the - 1: edges 0
    // to 10 pass a width of 9 and fill pixels 0 to 9.
    painter.drawRect(
        QRect(edges.left, edges.top, edges.right - edges.left - 1, edges.bottom - edges.top - 1));
}

void FillPolygon(QPainter& painter, const QPolygon& corners) {
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::black);
    painter.drawPolygon(corners);
}

} // namespace

// In a data set only the OK and changed states turn light grey; sending, error, invalidated and
// out of bounds keep their own colours. Black marks a state that has no case here.
QColor CAmpGridListCtrl::StateColour(int state, bool dataSet) const {
    switch (state) {
    case PARAMETER_OK:
        return dataSet ? lightGrey_ : windowColour_;
    case PARAMETER_CHANGED:
        return dataSet ? lightGrey_ : yellow_;
    case PARAMETER_SENDING:
        return green_;
    case PARAMETER_ERROR:
        return red_;
    case PARAMETER_INVALIDATED:
        return yellow_;
    case PARAMETER_OUT_OF_BOUNDS:
        return lightRed_;
    case CELL_STATE_OFFLINE:
        return grey_;
    case CELL_STATE_DATA_SET:
        return lightGrey_;
    default:
        return Qt::black;
    }
}

QColor CAmpGridListCtrl::DrawnBackground(const CCondAmp& amplifier) const {
    return amplifier.m_nKind == ITEM_OFFLINE ? grey_ : windowColour_;
}

void CAmpGridListCtrl::SelectCellColours(int row, int column) {
    const CAmpChan* channel = ChannelAt(row);
    const int code = GetColumnCode(column);
    // The code is checked before GetCellState is asked for it. A row without a channel, or a
    // column without a valid code, gets the plain window colour.
    if (channel == nullptr || code < 0 || code >= kGridColumnCount) {
        SetCellBackgroundColour(windowColour_);
        return;
    }
    SetCellBackgroundColour(
        StateColour(channel->GetCellState(code), AmplifierOf(*channel).m_nKind == ITEM_DATA_SET));
}

bool CAmpGridListCtrl::DrawCustomCell(int row, int column, QPainter& painter, const QRect& cell) {
    CAmpChan* channel = ChannelAt(row);
    if (channel == nullptr)
        return false;
    if (AmplifierOf(*channel).m_nKind == ITEM_DATA_SET) {
        painter.fillRect(cell, lightGrey_);
        // The background is already painted, but false is returned because no meter was drawn:
        // data sets show neither levels nor overloads.
        return false;
    }
    switch (GetColumnCode(column)) {
    case kColPeakLevel:
        DrawPeakMeter(*channel, painter, cell);
        return true;
    case kColOverload:
        DrawOverloadIndicators(*channel, painter, cell);
        return true;
    default:
        return false;
    }
}

void CAmpGridListCtrl::DrawPeakMeter(CAmpChan& channel, QPainter& painter, const QRect& cell) {
    // The marker shows the hold as it was; a higher level becomes the hold for the next drawing.
    const int hold = channel.m_nPeakHold;
    if (channel.m_nPeakLevel > channel.m_nPeakHold)
        channel.m_nPeakHold = channel.m_nPeakLevel;
    const int level = std::clamp(channel.m_nPeakLevel, 0, 100);
    const QColor background = DrawnBackground(AmplifierOf(channel));

    const Edges whole = Edges::Of(cell);
    Fill(painter, whole, background);
    const Edges inner{whole.left + 2, whole.top + 2, whole.right - 2, whole.bottom - 2};
    const int w = inner.Width();
    const int m = 3 * w / 100;
    // The bar leaves room on its right for a gap of 4 and the overload box. With a cell from 0 to
    // 200, inner runs from 2 to 198, w is 196 and m is 5, so the bar ends at 198 - 20 - 5 - 8 =
    // 165 and the box runs from 169 to 198.
    const Edges bar{inner.left, inner.top, inner.right - (w / 8 - 4) - m - 8, inner.bottom};
    const int b = bar.Width();
    if (b <= 0)
        return;

    Fill(painter, bar, kMeterBlue);
    // The right half runs from the bar's blue to red in at most 250 stripes.
    const Edges half{bar.left + b / 2, bar.top, bar.right, bar.bottom};
    const int hw = half.Width();
    // Stripes are at least 4 pixels wide on average: a half of 82 pixels gets 20 stripes of 4.1.
    // Below 4 pixels n is 0 and the test avoids dividing by it.
    const int n = std::min(250, hw / 4);
    if (n > 0) {
        const float stripe = static_cast<float>(hw) / static_cast<float>(n);
        const float redStep = 250.0f / static_cast<float>(n);
        const float greenStep = -110.0f / static_cast<float>(n);
        const float blueStep = -170.0f / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            const auto f = static_cast<float>(i);
            const QColor colour(static_cast<int>(f * redStep),
                                static_cast<int>(130.0f + f * greenStep),
                                static_cast<int>(250.0f + f * blueStep));
            // A stripe's right edge is computed by the same formula as the next one's left edge,
            // so rounding to whole pixels leaves no gaps.
            Fill(painter,
                 {half.left + static_cast<int>(f * stripe), half.top,
                  half.left + static_cast<int>((f + 1.0f) * stripe), half.bottom},
                 colour);
        }
    }
    Frame(painter, bar);

    const int mw = std::clamp(m, 3, 12);
    // The rest of the bar above the level, inside its frame.
    Fill(painter, {bar.left + (b - mw) * level / 100, bar.top + 1, bar.right - 1, bar.bottom - 1},
         background);
    // Scaling over b - mw keeps the marker's full width inside the bar at 100: with the bar from 2
    // to 165 and mw 5 it starts at 160 and ends at 165. The marker comes last because clearing the
    // bar above the level would erase it.
    const int holdLeft = bar.left + (b - mw) * std::clamp(hold, 0, 100) / 100;
    Fill(painter, {holdLeft, bar.top, holdLeft + mw, bar.bottom}, Qt::black);

    const Edges box{bar.right + 4, inner.top, inner.right, inner.bottom};
    if (box.Width() <= 0)
        return;
    Fill(painter, box, channel.IsOverloadCurrent(4) ? kIndicatorRed : kIndicatorCyan);
    Frame(painter, box);
    if (channel.IsOverloadLatched(4))
        FillPolygon(painter, QPolygon({QPoint(box.left, box.bottom - 1),
                                       QPoint(box.right - 1, box.top), QPoint(box.left, box.top)}));
}

void CAmpGridListCtrl::DrawOverloadIndicators(CAmpChan& channel, QPainter& painter,
                                              const QRect& cell) {
    const Edges whole = Edges::Of(cell);
    const Edges inner{whole.left + 2, whole.top + 2, whole.right, whole.bottom - 2};
    // Each box advances by q. A cell from 0 to 100 gives q = 98 / 4 = 24, so the boxes run 4 to
    // 25, 27 to 49, 51 to 73 and 75 to 97.
    const int q = (whole.right - inner.left) / 4;
    Fill(painter, whole, DrawnBackground(AmplifierOf(channel)));

    Edges box{inner.left + 2, inner.top, inner.left + q - 1, inner.bottom};
    for (int indicator = 0; indicator < 4; ++indicator) {
        if (indicator > 0) {
            const int previousRight = box.right;
            box.left = previousRight + 2;
            box.right = previousRight + q;
        }
        // The loop goes on instead of stopping, because the first box is one pixel narrower than
        // the others: with q at 3 it is empty while the next ones are still one pixel wide.
        if (box.Width() <= 0)
            continue;
        // The fill shows the overload as it is now and the triangle the latched one, so a cyan box
        // with a black corner means an overload that has passed. Indicators 0 to 3 are drawn here;
        // number 4 belongs to the peak meter's box.
        Fill(painter, box, channel.IsOverloadCurrent(indicator) ? kIndicatorRed : kIndicatorCyan);
        Frame(painter, box);
        if (channel.IsOverloadLatched(indicator)) {
            // The latch mark: the upper-left half of the box, below the diagonal's line.
            FillPolygon(painter,
                        QPolygon({QPoint(box.left, box.bottom - 1), QPoint(box.right - 1, box.top),
                                  QPoint(box.left, box.top)}));
        }
    }
}

} // namespace tq::setup_program
