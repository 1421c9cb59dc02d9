/*
 * Fits cell texts to a width and paints the overload cell. The cell is painted in layers,
 * background, box, latch corner, frame and text, and each covers the one before, so their order
 * matters. The text is shortened with the painter's current font before it is drawn.
 */
#include "second_setup_program/hovlek_grid_cells.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

namespace tq::second_setup_program {

// The two flags combine as bits: 1 gives "Signal", 2 "Transd." and 3 "TV/S"; zero or another value
// gives an empty text.
QString OverloadText(int overload) {
    switch (overload) {
    case rv40data::OVERLOAD_SIGNAL:
        return QStringLiteral("Signal");
    case rv40data::OVERLOAD_VOLTAGE:
        return QStringLiteral("Transd.");
    case rv40data::OVERLOAD_SIGNAL | rv40data::OVERLOAD_VOLTAGE:
        return QStringLiteral("TV/S");
    default:
        return {};
    }
}

QString EllipsisText(const QFontMetrics& metrics, const QString& text, int width) {
    QString shown = text;
    bool dropped = false;
    // Keeps 8 pixels free: at width 60 the text is cut until it measures 52 or less.
    while (!shown.isEmpty() && metrics.horizontalAdvance(shown) > width - 8) {
        shown.chop(1);
        dropped = true;
    }
    if (!dropped)
        return shown;
    // A cut text gives up one more character for the dots, so "OVER" left of a longer word becomes
    // "OVE...".
    if (!shown.isEmpty())
        shown.chop(1);
    return shown + QStringLiteral("...");
}

void DrawTextEllipsis(QPainter& painter, const QString& text, const QRect& rect, int width,
                      int alignment) {
    const QString shown = EllipsisText(painter.fontMetrics(), text, width);
    const QRect area(rect.left() + 2, rect.top(), width - 4, rect.height());
    const Qt::Alignment horizontal = alignment == 0   ? Qt::AlignLeft
                                     : alignment == 2 ? Qt::AlignHCenter
                                                      : Qt::AlignRight;
    painter.drawText(area, static_cast<int>(horizontal | Qt::AlignVCenter | Qt::TextSingleLine),
                     shown);
}

void DrawOverloadCell(QPainter& painter, const QRect& cell, bool offline, int overload, int latch,
                      const QColor& window) {
    painter.save();
    painter.fillRect(cell, offline ? kOfflineGrey : window);
    // Edges as the drawing rules count them: right and bottom lie outside.
    const int left = cell.left() + 1;
    // An 80 x 20 cell at 0,0 gives left 1, right 79 and bottom 19, so the box covers columns 1 to
    // 78 and column 79 keeps the background.
    const int right = cell.left() + cell.width() - 1;
    const int top = cell.top();
    const int bottom = cell.top() + cell.height() - 1;
    const QRect inner(left, top, std::max(0, right - left), std::max(0, bottom - top));
    if (inner.width() > 0 && inner.height() > 0) {
        painter.fillRect(inner, overload != 0 ? kOverloadRed : kOverloadCyan);
        painter.setPen(QPen(Qt::black, 0));
        if (latch != 0) {
            painter.setBrush(Qt::black);
            painter.drawPolygon(
                QPolygon({QPoint(left, bottom - 1), QPoint(left + (right - left) / 4, top),
                          QPoint(left, top)}));
        }
        painter.setBrush(Qt::NoBrush);
        // A pen-drawn rectangle reaches one pixel further than its size, hence the shrink that
        // keeps the frame on the box.
        painter.drawRect(inner.adjusted(0, 0, -1, -1));
        if (overload != 0 || latch != 0) {
            painter.setPen(Qt::black);
            DrawTextEllipsis(painter, OverloadText(overload), inner, inner.width(), 2);
        }
    }
    painter.restore();
}

} // namespace tq::second_setup_program
