// The program from start to a filled grid, against a simulated chain on a pseudo-terminal
// (unpaced) with the shipped timing file: the time for 3 amplifiers, and the resident memory
// once 99 amplifiers are shown. TQ_CONFIG_DIR names another timing file's folder (to see the
// program's own share beside the line's waits).

#include "chain_fixture.h"
#include "startup_driver.h"

#include "app/program_document.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

using namespace tq::setup_program;
using tq::device_model::test::PrivateHome;
using tq::device_model::test::SimulatedChain;

// The resident set of this process in bytes.
double ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024.0;
        }
    }
    return 0;
}

// Starts the program on the chain's port and runs it until every amplifier is in the grids;
// the amplifiers found.
int RunToFilledGrid(int port) {
    int argc = 1;
    char name[] = "TQZelkaVRP";
    char* argv[] = {name, nullptr};
    app::CTQZelkaVRPApp app(argc, argv, app::CreateProgramDocument);
    int found = 0;
    app::StartUpDriver driver(app, {port}, [&] {
        for (const CComPort* active : driver.Document()->m_ComPorts) {
            found += static_cast<int>(active->m_Amplifiers.size());
        }
        app.GetMainFrame()->close();
    });
    app.Run();
    return found;
}

// The timing folder the benchmark was started with (TQ_CONFIG_DIR), if any.
std::optional<std::string> GivenTimingFolder() {
    const char* folder = std::getenv("TQ_CONFIG_DIR");
    return folder != nullptr ? std::optional<std::string>(folder) : std::nullopt;
}

// A home of the benchmark's own (registry, state, guard, no serial devices) with the timing
// file shipped beside the programs, or the one of the folder TQ_CONFIG_DIR names.
struct BenchHome {
    BenchHome() {
        if (timingFolder) {
            ::setenv("TQ_CONFIG_DIR", timingFolder->c_str(), 1);
        } else {
            ::unsetenv("TQ_CONFIG_DIR");
        }
        ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
        ::setenv("TQ_DEV_DIR", devices.path().toLocal8Bit().constData(), 1);
        ::setenv("TQ_SYS_TTY_DIR", devices.path().toLocal8Bit().constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    std::optional<std::string> timingFolder = GivenTimingFolder();
    PrivateHome home;
    QTemporaryDir runtime;
    QTemporaryDir devices;
};

void BM_StartToFilledGridOf3(benchmark::State& state) {
    BenchHome home;
    for (auto _ : state) {
        SimulatedChain chain(tq::sim::ZelkaChainOptions::Uniform(3, {"CC1", "P1"}));
        const auto start = std::chrono::steady_clock::now();
        const int found = RunToFilledGrid(chain.PortNumber());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (found != 3) {
            state.SkipWithError("the grid did not fill with 3 amplifiers");
            break;
        }
    }
}
BENCHMARK(BM_StartToFilledGridOf3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ResidentMemoryWith99Shown(benchmark::State& state) {
    BenchHome home;
    for (auto _ : state) {
        SimulatedChain chain(tq::sim::ZelkaChainOptions::Uniform(99, {"CC1", "P1"}));
        int argc = 1;
        char name[] = "TQZelkaVRP";
        char* argv[] = {name, nullptr};
        app::CTQZelkaVRPApp app(argc, argv, app::CreateProgramDocument);
        int found = 0;
        double resident = 0;
        app::StartUpDriver driver(app, {chain.PortNumber()}, [&] {
            for (const CComPort* active : driver.Document()->m_ComPorts) {
                found += static_cast<int>(active->m_Amplifiers.size());
            }
            // The grids paint once before the figure is taken.
            QTimer::singleShot(200, [&] {
                resident = ResidentBytes();
                app.GetMainFrame()->close();
            });
        });
        app.Run();
        if (found != 99) {
            state.SkipWithError("the grid did not fill with 99 amplifiers");
            break;
        }
        state.counters["resident_MB"] = resident / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_ResidentMemoryWith99Shown)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
