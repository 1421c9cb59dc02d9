/*
 * Runs a callback once per Set on a single-shot Qt timer; a Set while it is pending restarts the
 * wait.
 */
#include "setup_program/cic_timer.h"

namespace tq::setup_program {

QtCICTimer::QtCICTimer(std::function<void()> tick) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
}

void QtCICTimer::Set(int periodMs) {
    timer_.start(periodMs);
}

void QtCICTimer::Kill() {
    timer_.stop();
}

} // namespace tq::setup_program
