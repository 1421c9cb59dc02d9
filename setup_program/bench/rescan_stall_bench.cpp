// The longest stall of the program's event loop while "Rescan all" wakes and probes 4
// simulated ports (3 amplifiers each, unpaced, shipped timing file) until every amplifier's
// settings are back, and the time the rescan takes. The rescan's question is answered at
// once.

#include "chain_fixture.h"
#include "silent_dialogs.h"
#include "startup_driver.h"

#include "app/program_document.h"
#include "setup_program/update_hints.h"

#include "window_classes/dialog_service.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace tq::setup_program;
using tq::device_model::test::PrivateHome;
using tq::device_model::test::SimulatedChain;

// These two counts multiply to 12, the number of amplifiers AllFound demands before the rescan
// counts as complete.
constexpr int kPorts = 4;
constexpr int kAmplifiersEach = 3;

// The amplifiers whose settings came in since the view was made.
class ReadBacks final : public tq::window_classes::CView {
public:
    using CView::CView;
    void OnUpdate(tq::window_classes::CView*, int hint,
                  tq::window_classes::CObject* item) override {
        if (hint == HINT_AMPLIFIER) {
            read.insert(item);
        }
    }
    // Holds addresses only for comparison with the document's amplifiers. As a set it counts an
    // amplifier once, however many hints arrive for it.
    std::set<const tq::window_classes::CObject*> read;
};

// The longest time between two turns of the event loop, from a 1 ms timer.
class StallMeter final : public QObject {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        // A blocked loop cannot run this slot, so a block shows up as one long gap between two
        // timeouts. Timeouts at 1, 2 and 45 ms leave longestNs at 43 ms. An idle loop still gives
        // about 1 ms, not zero.
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longestNs = std::max(longestNs, now - lastNs_);
            lastNs_ = now;
        });
        clock_.start();
        lastNs_ = clock_.nsecsElapsed();
        timer_.start(1);
    }
    qint64 longestNs = 0;

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
};

struct BenchHome {
    // The temporary folders are members, so they exist before this body reads their paths. The
    // last argument 0 keeps a QT_QPA_PLATFORM the caller has set, while the other variables are
    // overwritten. Build this before the application, which needs the platform when it starts.
    BenchHome() {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
        ::setenv("TQ_DEV_DIR", devices.path().toLocal8Bit().constData(), 1);
        ::setenv("TQ_SYS_TTY_DIR", devices.path().toLocal8Bit().constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    PrivateHome home;
    QTemporaryDir runtime;
    QTemporaryDir devices;
};

bool AllFound(const CTQZelkaVRPDoc& doc, const ReadBacks& readBacks) {
    if (!doc.m_ProbingPorts.empty() || doc.IsTransferring()) {
        return false;
    }
    // The count guards against lists that are empty or only partly refilled: with no amplifiers
    // the loops would find nothing missing, but 0 is not 12.
    int found = 0;
    for (const CComPort* port : doc.m_ComPorts) {
        for (const CCondAmp* amplifier : port->m_Amplifiers) {
            if (readBacks.read.count(amplifier) == 0) {
                return false;
            }
            ++found;
        }
    }
    return found == kPorts * kAmplifiersEach;
}

void BM_LongestStallDuringRescanAllOf4Ports(benchmark::State& state) {
    BenchHome home;
    // Declared before the application, so the simulated ports outlive it.
    std::vector<std::unique_ptr<SimulatedChain>> chains;
    std::vector<int> ports;
    for (int i = 0; i < kPorts; ++i) {
        chains.push_back(std::make_unique<SimulatedChain>(
            tq::sim::ZelkaChainOptions::Uniform(kAmplifiersEach, {"CC1", "P1"})));
        ports.push_back(chains.back()->PortNumber());
    }
    int argc = 1;
    char name[] = "TQZelkaVRP";
    char* argv[] = {name, nullptr};
    app::CTQZelkaVRPApp app(argc, argv, app::CreateProgramDocument);
    bench::SilentDialogs answers;
    // The service is installed by address, so the previous one is put back before either return,
    // while answers still exists.
    tq::window_classes::DialogService* const previous =
        tq::window_classes::SetDialogService(&answers);
    double longestMs = 0;
    double rescanMs = 0;
    bool complete = false;
    // The callback uses driver, which is still being constructed here, so it may only run once the
    // constructor has finished.
    app::StartUpDriver driver(app, ports, [&] {
        CTQZelkaVRPDoc& doc = *driver.Document();
        // The callback returns long before the rescan ends, so the lambdas below share ownership
        // of these objects to keep them running.
        auto meter = std::make_shared<StallMeter>();
        auto readBacks = std::make_shared<ReadBacks>(&doc);
        auto clock = std::make_shared<QElapsedTimer>();
        auto watch = std::make_shared<QTimer>();
        // A turn of the loop first, so the meter's first gap is its own.
        QTimer::singleShot(50, [&, meter, readBacks, clock, watch] {
            clock->start();
            doc.ExecuteCommand(ID_RESCAN_ALL);
            QObject::connect(watch.get(), &QTimer::timeout, [&, meter, readBacks, clock, watch] {
                // Polling every 5 ms makes rescanMs late by up to about one poll. After 60 s the
                // wait is given up, and AllFound is asked again to tell that case from success.
                if (clock->elapsed() > 60000 || AllFound(doc, *readBacks)) {
                    watch->stop();
                    complete = AllFound(doc, *readBacks);
                    rescanMs = static_cast<double>(clock->nsecsElapsed()) / 1e6;
                    longestMs = static_cast<double>(meter->longestNs) / 1e6;
                    app.GetMainFrame()->close();
                }
            });
            watch->start(5);
        });
    });
    // The application and driver are made once outside this loop, which fits the single iteration
    // registered below. The time reported by the library covers the whole run including start-up;
    // the rescan's own figures are the counters.
    for (auto _ : state) {
        app.Run();
    }
    tq::window_classes::SetDialogService(previous);
    if (!complete) {
        state.SkipWithError("the rescan did not find every amplifier again");
        return;
    }
    state.counters["longest_stall_ms"] = longestMs;
    state.counters["rescan_ms"] = rescanMs;
}
BENCHMARK(BM_LongestStallDuringRescanAllOf4Ports)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
