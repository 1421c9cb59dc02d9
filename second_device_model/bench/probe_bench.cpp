// What the second object model adds to its engine when it probes, and what each amplifier
// costs.
//
// 1. Probe with waiting of 1, 10 and 99 sixteen-channel amplifiers on a chain paced at 9600
//    baud, through the port object (amplifiers built, every one read back), against the
//    engine alone doing the same on the same chain: wake-up, discovery, initialisation and
//    one read-back ("R_W?") per amplifier, as the engine's own benchmark times it.
//    Goal: model / engine <= 1.05.
// 2. The resident memory the model grows by per amplifier (99 against 1 amplifier).
//
//   rv40data_probe_bench [--quick]    (--quick leaves out the 99 amplifiers)

#include "bench_controller.h"

#include "second_serial_link/rv40_mgr_if.h"
#include "simulator/pty_simulator.h"
#include "simulator/rv40_chain.h"
#include "test_support/bench_measures.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/error_info.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

using namespace tq::rv40data;
using Clock = std::chrono::steady_clock;

namespace {

// Turns the engine's callbacks into two counters that a benchmark thread can block on. Probe and
// query completions are counted; the other events are accepted with S_OK and dropped, since no run
// waits for them.
class CountingSink : public tq::rv40::CZelkaMgrIFEvents {
public:
    HRESULT ProbeCompleted() override { return Bump(probes_); }
    HRESULT CommandCompleted(LONG, LONG, BSTR, BOOL) override { return S_OK; }
    HRESULT QueryCompleted(LONG, LONG, BSTR, BOOL) override { return Bump(queries_); }
    HRESULT ErrorReported(LONG, LONG, BSTR) override { return S_OK; }
    HRESULT AllOverload(LONG, LONG, LONG) override { return S_OK; }
    HRESULT DeviceStatus(LONG, LONG) override { return S_OK; }
    void Wait(int& counter, int n) {
        std::unique_lock lock(mutex_);
        // The predicate is tested before the first sleep, so completions that arrived before Wait
        // was called still count. The test is >= because several callbacks may land before the
        // waiter wakes.
        changed_.wait_for(lock, std::chrono::minutes(30), [&] { return counter >= n; });
    }
    // Changed under mutex_ by Bump. They are public so that a caller can hand one of them to Wait,
    // which reads it under the same lock.
    int probes_ = 0;
    int queries_ = 0;

private:
    HRESULT Bump(int& counter) {
        std::lock_guard lock(mutex_);
        ++counter;
        changed_.notify_all();
        return S_OK;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
};

std::shared_ptr<tq::sim::Rv40Chain> Chain(int amplifiers) {
    return std::make_shared<tq::sim::Rv40Chain>(
        tq::sim::Rv40ChainOptions::Uniform(static_cast<std::size_t>(amplifiers)));
}

tq::sim::PtyOptions Paced() {
    tq::sim::PtyOptions options;
    options.pace = true;
    options.registerPort = true;
    return options;
}

// Loads the engine library at run time and hands the caller a reference to give back with Release.
// The library handle is never closed, so the engine's code stays mapped for the rest of the
// process.
tq::rv40::CZelkaMgrIF* NewEngine() {
    void* library = ::dlopen(tq::rv40::kLibraryName, RTLD_NOW | RTLD_LOCAL);
    // A library that did not load gives a null create, so the single test below covers a failed
    // load, an absent symbol and a failed creation.
    auto create = library == nullptr ? nullptr
                                     : reinterpret_cast<tq::rv40::CreateZelkaPortFunction>(
                                           ::dlsym(library, tq::rv40::kCreateZelkaPortSymbol));
    tq::rv40::CZelkaMgrIF* engine = nullptr;
    if (create == nullptr || create(&engine) != S_OK) {
        std::fprintf(stderr, "no engine\n");
        std::exit(1);
    }
    return engine;
}

double EngineRun(int amplifiers) {
    tq::sim::PtySimulator pty(Chain(amplifiers), Paced());
    tq::rv40::CZelkaMgrIF* engine = NewEngine();
    CountingSink sink;
    engine->Advise(&sink);
    engine->OpenPort(static_cast<SHORT>(pty.PortNumber()), 9600, 'n', 8, 1);
    // The clock starts with the port already open, as in ModelRun, so neither side is charged for
    // opening it.
    const auto start = Clock::now();
    engine->PowerOn(1);
    engine->Probe();
    sink.Wait(sink.probes_, 1);
    Bstr keyword("R_W");
    for (LONG amp = 1; amp <= amplifiers; ++amp) {
        // All queries are handed over without waiting in between; the wait below then needs as
        // many completions as there are amplifiers.
        engine->SendQuery(amp, 0, keyword.get());
    }
    sink.Wait(sink.queries_, amplifiers);
    const double ms = tq::test_support::MillisecondsSince(start);
    engine->ClosePort();
    // The sink lives on this stack frame, so the engine must let go of it before the function
    // returns.
    engine->Unadvise();
    engine->Release();
    return ms;
}

struct ModelFigures {
    double ms = 0;
    long grownKiB = 0; // resident memory after the probe less before it
};

ModelFigures ModelRun(int amplifiers) {
    tq::sim::PtySimulator pty(Chain(amplifiers), Paced());
    ComPtr<IController> controller = bench::NewController();
    ComPtr<IPort> port;
    if (controller->ConnectPort(pty.PortNumber(), port.put()) != S_OK) {
        std::fprintf(stderr, "cannot connect COM%d\n", pty.PortNumber());
        std::exit(1);
    }
    ModelFigures figures;
    // Taken after the controller and port exist, so the growth covers powering on and probing, not
    // the model's fixed start-up cost.
    const long before = tq::test_support::ResidentKiB();
    const auto start = Clock::now();
    port->PowerOn(1);
    if (const HRESULT hr = port->Probe(VARIANT_TRUE); hr != S_OK) {
        ComPtr<IErrorInfo> info;
        // Fetched before any further call on the model, because a later call could replace the
        // thread's error object.
        GetErrorInfo(0, info.put());
        std::fprintf(stderr, "the probe of %d amplifier(s) failed: %s\n", amplifiers,
                     ComError(hr, info).what());
    }
    figures.ms = tq::test_support::MillisecondsSince(start);
    figures.grownKiB = tq::test_support::ResidentKiB() - before;
    LONG found = 0;
    port->get_NumberOfAmplifiers(&found);
    if (found != amplifiers) {
        std::fprintf(stderr, "found %d of %d amplifiers\n", found, amplifiers);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    bench::UsePrivateHome();
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    ModelFigures one;
    ModelFigures many;
    for (int amplifiers : {1, 10, 99}) {
        if (quick && amplifiers == 99) {
            continue;
        }
        const double engine = EngineRun(amplifiers);
        const ModelFigures model = ModelRun(amplifiers);
        std::printf("%2d amplifiers: model %8.0f ms, engine %8.0f ms, ratio %.3f; resident "
                    "memory +%ld KiB\n",
                    amplifiers, model.ms, engine, model.ms / engine, model.grownKiB);
        std::fflush(stdout);
        (amplifiers == 1 ? one : many) = model;
    }
    const int last = quick ? 10 : 99;
    // The difference between the two runs cancels the growth they share. With 99 amplifiers the
    // divisor is 98: growths of 500 and 10300 KiB would give 9800 / 98 = 100.0 KiB. In a quick run
    // many holds the 10-amplifier figures and the divisor is 9.
    std::printf("resident memory per amplifier: %.1f KiB\n",
                static_cast<double>(many.grownKiB - one.grownKiB) / (last - 1));
    return 0;
}
