#pragma once

// What the user-interface benchmarks measure: the longest gap between two ticks of a 1 ms
// timer on the user-interface thread (the longest stall), and percentiles of latencies.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace tq::test_support {

inline std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class UiHeartbeat : public QObject {
public:
    UiHeartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const std::int64_t now = NowNs();
            if (lastTick_ != 0)
                longestGap_ = std::max(longestGap_, now - lastTick_);
            lastTick_ = now;
        });
    }
    void Start() {
        longestGap_ = 0;
        lastTick_ = 0;
        timer_.start();
    }
    void Stop() { timer_.stop(); }
    double LongestGapMs() const { return static_cast<double>(longestGap_) / 1e6; }

private:
    QTimer timer_;
    std::int64_t lastTick_ = 0;
    std::int64_t longestGap_ = 0;
};

// The value below which the fraction of the latencies (in nanoseconds) lies, in milliseconds.
inline double PercentileMs(std::vector<std::int64_t>& values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return static_cast<double>(values[index]) / 1e6;
}

// Runs the user-interface thread's event loop for a while.
inline void RunEventLoopFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace tq::test_support
