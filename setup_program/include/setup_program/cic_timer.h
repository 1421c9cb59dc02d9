#pragma once

// The timer of the charge-injection calibration: each setting gives at most one tick, and a
// new setting replaces the running one. The tick continues the procedure.

#include <QTimer>

#include <functional>

namespace tq::setup_program {

class CICTimer {
public:
    virtual ~CICTimer() = default;
    virtual void Set(int periodMs) = 0;
    virtual void Kill() = 0;
};

// The program's timer, on the user-interface thread's event loop.
class QtCICTimer final : public CICTimer {
public:
    explicit QtCICTimer(std::function<void()> tick);
    void Set(int periodMs) override;
    void Kill() override;

private:
    QTimer timer_;
};

} // namespace tq::setup_program
