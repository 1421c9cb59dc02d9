#pragma once

// Mouse events with explicit button state, sent straight to a widget (QTest's move carries
// no buttons on every Qt version).

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace tq::window_classes::testing {

inline void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& pos,
                      Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons buttons = Qt::LeftButton) {
    const QPointF local(pos);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Press(QWidget* widget, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(widget, QEvent::MouseButtonPress, pos, button, button);
}

inline void MoveHeld(QWidget* widget, const QPoint& pos) {
    SendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
}

inline void Release(QWidget* widget, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(widget, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

} // namespace tq::window_classes::testing
