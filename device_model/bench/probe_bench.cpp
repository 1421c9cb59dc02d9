// What the object model adds to the engine when it probes, and what each amplifier costs.
//
// 1. Probe with waiting of 1, 10 and 99 four-channel amplifiers on a chain paced at 9600
//    baud, through the port object (amplifiers built, every one read back), against the
//    engine alone doing the same on the same chain: discovery, initialisation and one
//    read-back ("R_W?") per amplifier, as the engine's own benchmark times it.
//    Goal: model / engine <= 1.05.
// 2. The resident memory the model grows by per amplifier (99 against 1 amplifier).
//
//   device_model_probe_bench [--quick]    (--quick leaves out the 99 amplifiers)

#include "port/port.h"
#include "root/root.h"

#include "serial_link/zelka_mgr_if.h"
#include "simulator/pty_simulator.h"
#include "simulator/zelka_chain.h"
#include "test_support/bench_measures.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/error_info.h"
#include "com/object.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

using namespace tq::device_model;
using namespace tq::zelka;
using Clock = std::chrono::steady_clock;

namespace {

// Stands in for a client of the engine. The engine's callbacks raise the counters under the mutex
// and wake the benchmark, which sleeps in Wait until enough events have come. Events that the
// timing does not need just return S_OK.
class CountingSink : public CZelkaMgrIFEvents {
public:
    HRESULT ProbeCompleted() override { return Bump(probes_); }
    HRESULT CommandCompleted(LONG, LONG, BSTR, BOOL) override { return S_OK; }
    HRESULT QueryCompleted(LONG, LONG, BSTR, BOOL) override { return Bump(queries_); }
    HRESULT ErrorReported(LONG, LONG, BSTR) override { return S_OK; }
    HRESULT MeasurementStatus(LONG, LONG, LONG) override { return S_OK; }
    HRESULT DeviceStatus(LONG, LONG) override { return S_OK; }
    // The records belong to the sink once they are delivered, so they are freed here although
    // nothing reads them. Without this each report would leak its block.
    HRESULT PeakLevels(LONG, tPeakLevel* records) override {
        CoTaskMemFree(records);
        return S_OK;
    }
    // The condition is tested before the first sleep, so an event that arrived before the call is
    // not missed. The wait lasts ten minutes at most.
    void Wait(int& counter, int n) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::minutes(10), [&] { return counter >= n; });
    }
    int probes_ = 0;
    int queries_ = 0;

private:
    // Takes the counter by reference so that both events share one locked path. The increment
    // happens under the same mutex that Wait holds while it tests the counter, so a wake-up cannot
    // slip in between test and sleep.
    HRESULT Bump(int& counter) {
        std::lock_guard lock(mutex_);
        ++counter;
        changed_.notify_all();
        return S_OK;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
};

// A log that drops its rows: the benchmark measures the model, not a window.
class SilentLog final : public IMessageLog {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        *out = iid == IID_IUnknown || iid == IID_IMessageLog ? this : nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    // The counts are constants because the object lives on ModelRun's stack and is never deleted
    // through Release. It therefore has to outlive the root it is hooked to.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT MakeVisible() override { return S_OK; }
    HRESULT AddEvent(LONG, LONG, LONG, LONG, BSTR) override { return S_OK; }
};

// Each run gets a chain of its own, so the model cannot profit from amplifiers that the engine run
// has already woken and numbered.
std::shared_ptr<tq::sim::ZelkaChain> Chain(int amplifiers) {
    return std::make_shared<tq::sim::ZelkaChain>(
        tq::sim::ZelkaChainOptions::Uniform(amplifiers, {"CC1", "CC1", "CC1", "CC1"}));
}

// Both runs use these same options. Pacing makes the serial line cost real time, and the
// registered port supplies the number by which engine and model open the simulator.
tq::sim::PtyOptions Paced() {
    tq::sim::PtyOptions options;
    options.pace = true;
    options.registerPort = true;
    return options;
}

double EngineRun(int amplifiers) {
    tq::sim::PtySimulator pty(Chain(amplifiers), Paced());
    CZelkaMgrIF* engine = nullptr;
    CreateZelkaPort(&engine);
    CountingSink sink;
    // The sink is connected before the port opens, so no completion can come while nobody listens.
    engine->Advise(&sink);
    engine->OpenPort(static_cast<SHORT>(pty.PortNumber()), 9600, 'n', 8, 1);
    // The clock starts with the port already open, as in ModelRun, where the port is added before
    // timing begins.
    const auto start = Clock::now();
    engine->PowerOn(1);
    engine->Probe();
    sink.Wait(sink.probes_, 1);
    Bstr keyword("R_W");
    // The queries are issued in one go without waiting for each answer. The sink counts answers in
    // whatever order they come: 10 amplifiers are done when the counter reaches 10.
    for (LONG amp = 1; amp <= amplifiers; ++amp) {
        engine->SendQuery(amp, 0, keyword.get());
    }
    sink.Wait(sink.queries_, amplifiers);
    const double ms = tq::test_support::MillisecondsSince(start);
    // The engine lets go of the sink before the sink leaves scope with this function.
    engine->Unadvise();
    engine->ClosePort();
    engine->Release();
    return ms;
}

struct ModelFigures {
    double ms = 0;
    long grownKiB = 0; // resident memory after the probe less before it
};

ModelFigures ModelRun(int amplifiers) {
    tq::sim::PtySimulator pty(Chain(amplifiers), Paced());
    tq::com::ComObject<CTQCondAmpRC>* root = nullptr;
    if (FAILED(tq::com::ComObject<CTQCondAmpRC>::CreateInstance(&root))) {
        std::fprintf(stderr, "no root (is zelka.xml beside the program?)\n");
        std::exit(1);
    }
    SilentLog log;
    root->HookMessageLog(&log);
    root->AddPort(pty.PortNumber());
    ComPtr<IPort> port;
    root->get_Port(pty.PortNumber(), port.put());
    ModelFigures figures;
    // Taken once the root and the port exist, so their own memory is not counted as growth caused
    // by the amplifiers.
    const long before = tq::test_support::ResidentKiB();
    const auto start = Clock::now();
    port->PowerOn(1);
    // With VARIANT_TRUE the call returns after the probe and the read-back, so no event sink is
    // needed here. A failure is printed with its error information and the run still yields its
    // figures.
    if (const HRESULT hr = port->Probe(VARIANT_TRUE); hr != S_OK) {
        ComPtr<IErrorInfo> info;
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
    // The port reference goes first and the root second, both while the log on this stack is still
    // alive.
    port = nullptr;
    root->Release();
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char folder[] = "/tmp/tq-model-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        return 1;
    }
    // Both variables are set before the first simulator or model object exists, so that everything
    // the runs look up there starts from an empty folder.
    const std::string home = folder;
    ::setenv("TQ_REGISTRY_DIR", (home + "/registry").c_str(), 1);
    ::setenv("TQ_STATE_DIR", (home + "/state").c_str(), 1);
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    ModelFigures one;
    ModelFigures many;
    for (int amplifiers : {1, 10, 99}) {
        if (quick && amplifiers == 99) {
            continue;
        }
        // The engine run is finished and its port closed before the model run starts, so the two
        // do not compete for the processor.
        const double engine = EngineRun(amplifiers);
        const ModelFigures model = ModelRun(amplifiers);
        std::printf("%2d amplifiers: model %8.0f ms, engine %8.0f ms, ratio %.3f; resident "
                    "memory +%ld KiB\n",
                    amplifiers, model.ms, engine, model.ms / engine, model.grownKiB);
        (amplifiers == 1 ? one : many) = model;
    }
    // Must name the largest size the loop has run, since the figures kept for comparison are those
    // of its last pass. Subtracting the run with one amplifier cancels the fixed cost: growths of
    // 100 KiB and 5000 KiB for 1 and 99 amplifiers give 4900 / 98 = 50.0 KiB each.
    const int last = quick ? 10 : 99;
    std::printf("resident memory per amplifier: %.1f KiB\n",
                static_cast<double>(many.grownKiB - one.grownKiB) / (last - 1));
    return 0;
}
