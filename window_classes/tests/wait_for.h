#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace tq::window_classes::testing {

// Processes events until done() or a generous bound passes.
template <typename Done>
bool WaitFor(Done done) {
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

} // namespace tq::window_classes::testing
