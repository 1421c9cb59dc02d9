/*
 * Draws a one-pixel frame inside a rectangle, in two colours.
 */
#include "window_classes/draw_3d.h"

#include <QPainter>

namespace tq::window_classes {

void Draw3dRect(QPainter& painter, const QRect& rect, const QColor& topLeft,
                const QColor& bottomRight) {
    if (rect.isEmpty()) {
        return;
    }
    // The topLeft lines stop one pixel short: in a 10 by 5 rectangle they cover 9 and 4 pixels,
    // leaving the shared corners to bottomRight.
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), topLeft);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), topLeft);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
}

} // namespace tq::window_classes
