#pragma once

// The frame of both programs' grid update benchmarks: a probe of the user-interface thread
// (its longest stall, and the end of every paint of a grid against the cells waiting to be
// shown), a run of a worker thread's events against the event loop, the figures every such
// benchmark reports, and the start of the benchmark program with a registry of its own.

#include "test_support/grid_program.h"
#include "test_support/ui_stall.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace tq::test_support {

// Paints the widget inside the delivery of its paint event, to know when each paint ended;
// a benchmark tells from the painted region which of its waiting cells are now shown.
class PaintProbe : public QObject {
public:
    explicit PaintProbe(QWidget* painted) : painted_(painted) {
        painted_->installEventFilter(this);
    }

    void Start() {
        latencies_.clear();
        paints_ = 0;
        longestPaint_ = 0;
        Started();
        heartbeat_.Start();
    }
    void Stop() { heartbeat_.Stop(); }

    double LongestStallMs() const { return heartbeat_.LongestGapMs(); }
    std::vector<std::int64_t>& Latencies() { return latencies_; }
    int Paints() const { return paints_; }
    double LongestPaintMs() const { return static_cast<double>(longestPaint_) / 1e6; }

protected:
    // After each paint: what it covered and when it ended (NowNs).
    virtual void Painted(const QRegion& region, std::int64_t ended) = 0;
    virtual void Started() {}
    void Shown(std::int64_t latency) { latencies_.push_back(latency); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != painted_ || event->type() != QEvent::Paint || painting_)
            return false;
        const std::int64_t start = NowNs();
        painting_ = true;
        QCoreApplication::sendEvent(watched, event);
        painting_ = false;
        const std::int64_t now = NowNs();
        ++paints_;
        longestPaint_ = std::max(longestPaint_, now - start);
        Painted(static_cast<QPaintEvent*>(event)->region(), now);
        return true;
    }

private:
    QWidget* painted_;
    UiHeartbeat heartbeat_;
    std::vector<std::int64_t> latencies_;
    int paints_ = 0;
    std::int64_t longestPaint_ = 0;
    bool painting_ = false;
};

// One iteration: a worker thread calls tick once every period until tick returns false or the
// duration is over, while the user-interface thread's event loop runs; the probe times the
// loop meanwhile.
inline void RunPacedWorker(benchmark::State& state, PaintProbe& probe,
                           std::chrono::milliseconds duration, std::chrono::microseconds period,
                           const std::function<bool()>& tick) {
    probe.Start();
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        auto next = std::chrono::steady_clock::now();
        while (!stop.load() && tick()) {
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
    RunEventLoopFor(duration);
    stop = true;
    worker.join();
    probe.Stop();
    QApplication::processEvents();
    state.SetIterationTime(std::chrono::duration<double>(duration).count());
}

// The figures of the probe: the longest stall, the paints, how many cells were shown (under
// the benchmark's own name for them) and the latencies of those.
inline void ReportPaintFigures(benchmark::State& state, PaintProbe& probe, const char* shown) {
    std::vector<std::int64_t>& latencies = probe.Latencies();
    state.counters["stall_max_ms"] = probe.LongestStallMs();
    state.counters[shown] = static_cast<double>(latencies.size());
    state.counters["paints"] = probe.Paints();
    state.counters["paint_max_ms"] = probe.LongestPaintMs();
    state.counters["latency_p50_ms"] = PercentileMs(latencies, 0.5);
    state.counters["latency_p99_ms"] = PercentileMs(latencies, 0.99);
    state.counters["latency_max_ms"] = PercentileMs(latencies, 1.0);
}

// Runs the registered benchmarks offscreen, the program's grid layouts imported from its
// factory file into a registry of the run's own; atEnd goes before the application.
inline int RunGridBenchmarks(int argc, char** argv,
                             const window_classes::GridColumnLayout& (*layout)(),
                             const QString& factoryDirectory, const std::function<void()>& atEnd) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const GridProgram program(argc, argv, layout, factoryDirectory);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    atEnd();
    return 0;
}

} // namespace tq::test_support
