#pragma once

// What the end-to-end tests of the document share (the program's environment, with the
// servers registered in a private home and a QApplication, is set up by end_to_end_test.cpp
// for the whole test program).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

namespace tq::setup_program {

// Runs the event loop until done() holds, for at most a minute.
inline bool RunUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace tq::setup_program
