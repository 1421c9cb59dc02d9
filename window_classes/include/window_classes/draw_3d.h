#pragma once

// Frame drawing the window classes share.

#include <QColor>
#include <QRect>

class QPainter;

namespace tq::window_classes {

// A one-pixel 3D rectangle: topLeft on the top and left edges, bottomRight on the others.
void Draw3dRect(QPainter& painter, const QRect& rect, const QColor& topLeft,
                const QColor& bottomRight);

} // namespace tq::window_classes
