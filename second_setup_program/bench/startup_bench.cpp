// Hovlek from start to both grids filled, against a simulated chain of the second family on a
// pseudo-terminal (unpaced) with the shipped timing file: the time for 3 amplifiers, with the
// line's own waits beside it (the wake-up bursts for the most amplifiers per port, the wait
// after them and the unanswered address query that ends a discovery), and the resident memory
// once 99 amplifiers are shown. TQ_CONFIG_DIR names another timing file's folder.

#include "startup_driver.h"

#include "second_setup_program/program_document.h"

#include "simulator/chain_config.h"
#include "simulator/pty_simulator.h"
#include "simulator/rv40_chain.h"

#include "test_support/bench_measures.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace tq::second_setup_program;

// The timing file's settings (key = value lines).
std::map<QString, int> TimingSettings(const QString& folder) {
    std::map<QString, int> settings;
    QFile file(folder + QStringLiteral("/TQRv40Comm.cfg"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return settings;
    }
    QTextStream lines(&file);
    while (!lines.atEnd()) {
        const QString line = lines.readLine();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) {
            continue;
        }
        const std::string value = line.mid(equals + 1).trimmed().toStdString();
        int number = 0;
        std::from_chars(value.data(), value.data() + value.size(), number);
        settings[line.left(equals).trimmed()] = number;
    }
    return settings;
}

// What the line waits by its own rules for a port's power-on and discovery.
double LineWaitsMs(const QString& timingFolder, int maxAmpsPerPort) {
    std::map<QString, int> settings = TimingSettings(timingFolder);
    return maxAmpsPerPort * settings[QStringLiteral("power on delay")] +
           settings[QStringLiteral("wait after power on")] +
           settings[QStringLiteral("querytimeoutshort")];
}

// A home of the benchmark's own: registry, state, guard, no serial devices of the machine.
struct BenchHome {
    BenchHome() {
        ::setenv("TQ_REGISTRY_DIR", (root.path() + "/registry").toLocal8Bit().constData(), 1);
        ::setenv("TQ_STATE_DIR", (root.path() + "/state").toLocal8Bit().constData(), 1);
        ::setenv("TQ_DATA_DIR", (root.path() + "/data").toLocal8Bit().constData(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
        ::setenv("TQ_DEV_DIR", devices.path().toLocal8Bit().constData(), 1);
        ::setenv("TQ_SYS_TTY_DIR", devices.path().toLocal8Bit().constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QTemporaryDir root;
    QTemporaryDir runtime;
    QTemporaryDir devices;
};

std::unique_ptr<tq::sim::PtySimulator> Serve(std::shared_ptr<tq::sim::Rv40Chain> chain) {
    tq::sim::PtyOptions options;
    options.registerPort = true;
    return std::make_unique<tq::sim::PtySimulator>(std::move(chain), options);
}

struct Run {
    int found = 0;
    int maxAmpsPerPort = 0;
    double chosenMs = 0;
    double probedMs = 0;
    double filledMs = 0;
    long residentKiB = 0;
    QString timingFolder;
};

// Starts the program on the port and runs it until every amplifier found is in both grids.
Run RunToFilledGrids(int port, int maxAmpsPerPort) {
    int argc = 1;
    char name[] = "Hovlek";
    char* argv[] = {name, nullptr};
    CTQZelkaVRPApp app(argc, argv, CreateProgramDocument);
    Run run;
    const char* given = std::getenv("TQ_CONFIG_DIR");
    run.timingFolder =
        given != nullptr ? QString::fromLocal8Bit(given) : QCoreApplication::applicationDirPath();
    const auto start = std::chrono::steady_clock::now();
    // When the discovery has built the amplifiers (before their read-backs and
    // identifications end).
    QTimer probed;
    QObject::connect(&probed, &QTimer::timeout, [&] {
        CTQZelkaVRPDoc* document = dynamic_cast<CTQZelkaVRPDoc*>(app.GetDocument());
        if (document != nullptr && document->IsScanComplete() && run.probedMs == 0) {
            run.probedMs = tq::test_support::MillisecondsSince(start);
            probed.stop();
        }
    });
    probed.start(5);
    StartUpDriver driver(
        app, {port},
        [&] {
            run.filledMs = tq::test_support::MillisecondsSince(start);
            for (const CComPort* active : driver.Document()->m_ComPorts) {
                run.found += static_cast<int>(active->m_Amplifiers.size());
            }
            run.maxAmpsPerPort = driver.Document()->GetMaxAmpsPerPort();
            // The grids paint once before the figure is taken.
            QTimer::singleShot(200, [&] {
                run.residentKiB = tq::test_support::ResidentKiB();
                app.GetMainFrame()->close();
            });
        },
        [&](QDialog&) {
            run.chosenMs = tq::test_support::MillisecondsSince(start);
            if (maxAmpsPerPort > 0) {
                driver.Document()->SetMaxAmpsPerPort(maxAmpsPerPort);
            }
        });
    app.Run();
    return run;
}

void BM_StartToBothGridsFilledWith3(benchmark::State& state) {
    BenchHome home;
    for (auto _ : state) {
        auto chain = std::make_shared<tq::sim::Rv40Chain>(
            tq::sim::ParseRv40ChainConfig(tq::sim::Rv40DemoChain()));
        auto pty = Serve(chain);
        const Run run = RunToFilledGrids(pty->PortNumber(), 0);
        state.SetIterationTime(run.filledMs / 1000.0);
        if (run.found != 3) {
            state.SkipWithError("the grids did not fill with 3 amplifiers");
            break;
        }
        state.counters["line_waits_ms"] = LineWaitsMs(run.timingFolder, run.maxAmpsPerPort);
        state.counters["max_amps_per_port"] = run.maxAmpsPerPort;
        state.counters["port_chosen_ms"] = run.chosenMs;
        state.counters["discovered_ms"] = run.probedMs;
    }
}
BENCHMARK(BM_StartToBothGridsFilledWith3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// 99 amplifiers awake on one port: the probe finds them all whatever the power-on count.
void BM_ResidentMemoryWith99Shown(benchmark::State& state) {
    BenchHome home;
    for (auto _ : state) {
        tq::sim::Rv40ChainOptions options = tq::sim::Rv40ChainOptions::Uniform(99);
        options.awake = true;
        auto pty = Serve(std::make_shared<tq::sim::Rv40Chain>(std::move(options)));
        const Run run = RunToFilledGrids(pty->PortNumber(), 16);
        if (run.found != 99) {
            state.SkipWithError("the grids did not fill with 99 amplifiers");
            break;
        }
        state.counters["resident_MB"] = static_cast<double>(run.residentKiB) / 1024.0;
        state.counters["filled_s"] = run.filledMs / 1000.0;
    }
}
BENCHMARK(BM_ResidentMemoryWith99Shown)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
