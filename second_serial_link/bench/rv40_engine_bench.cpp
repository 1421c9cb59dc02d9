// How close the second engine comes to the wire, and what it costs while it waits.
//
// 1. Probe (wake-up, discovery, initialisation) and the read-back ("R_W?") of 1, 10 and 99
//    sixteen-channel amplifiers on a chain paced at 9600 baud: the wall time against what the
//    wire needs (an echo-checked character costs two character times, a character without
//    echo check and an answer character one, at 960 characters/s) plus the waits that the
//    settings file mandates. Goal: ratio <= 1.10 at every size.
// 2. CPU of the engine over 10 s with an open idle port (no probe: the worker waits without
//    time-out; goal near 0) and while it polls 10 amplifiers (goal under 1 % of one core);
//    the chain runs in a process of its own.
//
// Uses the settings file beside the program (the shipped values) unless TQ_CONFIG_DIR is set.

#include "line/number_text.h"
#include "line/settings_file.h"
#include "second_serial_link/rv40_mgr_if.h"
#include "simulator/ampsim_process.h"
#include "simulator/pty_simulator.h"
#include "simulator/rv40_chain.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>

using namespace tq::rv40;
using Clock = std::chrono::steady_clock;

namespace {

// Counts probes and completed queries.
class Counter : public CZelkaMgrIFEvents {
public:
    HRESULT ProbeCompleted() override { return Count(&probes_); }
    HRESULT CommandCompleted(LONG, LONG, BSTR, BOOL) override { return S_OK; }
    HRESULT QueryCompleted(LONG, LONG, BSTR, BOOL) override { return Count(&queries_); }
    HRESULT ErrorReported(LONG amp, LONG code, BSTR text) override {
        std::fprintf(stderr, "amplifier %d: error %d %s", amp, code, Utf8FromBstr(text).c_str());
        return S_OK;
    }
    HRESULT AllOverload(LONG, LONG, LONG) override { return Count(&overloads_); }
    HRESULT DeviceStatus(LONG, LONG) override { return S_OK; }

    void AwaitProbes(int n) { Await(&probes_, n); }
    void AwaitQueries(int n) { Await(&queries_, n); }
    int Overloads() {
        std::lock_guard lock(mutex_);
        return overloads_;
    }

private:
    HRESULT Count(int* counter) {
        {
            std::lock_guard lock(mutex_);
            ++*counter;
        }
        changed_.notify_all();
        return S_OK;
    }
    void Await(int* counter, int n) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::minutes(30), [&] { return *counter >= n; })) {
            std::fprintf(stderr, "gave up waiting\n");
            std::exit(1);
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    int probes_ = 0;
    int queries_ = 0;
    int overloads_ = 0;
};

CZelkaMgrIF* NewEngine() {
    void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    auto create = library == nullptr ? nullptr
                                     : reinterpret_cast<CreateZelkaPortFunction>(
                                           ::dlsym(library, kCreateZelkaPortSymbol));
    CZelkaMgrIF* engine = nullptr;
    if (create == nullptr || create(&engine) != S_OK) {
        std::fprintf(stderr, "no engine\n");
        std::exit(1);
    }
    return engine;
}

void Open(CZelkaMgrIF* engine, Counter* sink, int port) {
    engine->Advise(sink);
    if (engine->OpenPort(static_cast<SHORT>(port), 9600, 'n', 8, 1) != S_OK) {
        std::fprintf(stderr, "cannot open COM%d\n", port);
        std::exit(1);
    }
}

// The settings the engine reads, by key (0 when missing).
double Setting(const tq::line::SettingsMap& settings, const char* key) {
    const auto found = settings.find(key);
    return found == settings.end() ? 0.0 : tq::line::AtoiValue(found->second);
}

// What the wire needs for the logged traffic, and the waits the settings mandate, in ms.
double NeededMs(const std::vector<tq::sim::LogEntry>& log, int amplifiers) {
    const auto settings =
        tq::line::ReadSettingsFile(tq::line::ConfigFolder() / "TQRv40Comm.cfg").value_or(
            tq::line::SettingsMap{});
    double characterTimes = 0;
    int bursts = 0;
    int turns = 0;
    for (const tq::sim::LogEntry& entry : log) {
        const double length = static_cast<double>(entry.text.size() + 1);
        if (entry.direction == tq::sim::Direction::Sent) {
            characterTimes += length; // an answer goes one way
        } else if (entry.text.find_first_not_of('@') == std::string::npos) {
            const bool burst = entry.text.size() == 10;
            characterTimes += burst ? 10 : length; // no echo check
            bursts += burst ? 1 : 0;
        } else {
            characterTimes += 2 * length; // out and echoed back
            turns += entry.text.ends_with(" S_B?") ? 1 : 0;
        }
    }
    const double attempts = 1 + Setting(settings, "numberofretries");
    // Every address step and every turn pauses "zelka delay"; the address query after the
    // last amplifier waits its answer time-out on every attempt, and "wait after time out"
    // after each.
    const double waits =
        bursts * Setting(settings, "power on delay") + Setting(settings, "wait after power on") +
        (amplifiers + 1 + turns) * Setting(settings, "zelka delay") +
        attempts * (Setting(settings, "querytimeoutshort") +
                    Setting(settings, "wait after time out")) +
        2 * Setting(settings, "character delay");
    return characterTimes * 1000.0 / 960.0 + waits;
}

void ProbeAndReadBack(int amplifiers) {
    auto options = tq::sim::Rv40ChainOptions::Uniform(static_cast<std::size_t>(amplifiers));
    tq::sim::PtyOptions pty;
    pty.pace = true;
    pty.registerPort = true;
    tq::sim::PtySimulator chain(std::make_shared<tq::sim::Rv40Chain>(options), pty);
    CZelkaMgrIF* engine = NewEngine();
    Counter sink;
    Open(engine, &sink, chain.PortNumber());
    const auto start = Clock::now();
    engine->PowerOn(1);
    engine->Probe();
    sink.AwaitProbes(1);
    Bstr readBack("R_W");
    for (LONG amp = 1; amp <= amplifiers; ++amp) {
        engine->SendQuery(amp, 0, readBack.get());
    }
    sink.AwaitQueries(amplifiers);
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    engine->ClosePort();
    engine->Unadvise();
    engine->Release();
    const double neededMs = NeededMs(chain.Log().Snapshot(), amplifiers);
    std::printf("%3d amplifiers: wall %9.0f ms, wire and mandated waits %9.0f ms, ratio %.3f\n",
                amplifiers, wallMs, neededMs, wallMs / neededMs);
}

double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void CpuOver(const char* what, int amplifiers, bool probe) {
    tq::sim::AmpsimProcess ampsim(
        {"--family", "rv40", "--amps", std::to_string(amplifiers), "--awake", "--pace"});
    CZelkaMgrIF* engine = NewEngine();
    Counter sink;
    Open(engine, &sink, ampsim.Port());
    if (probe) {
        engine->PowerOn(1);
        engine->Probe();
        sink.AwaitProbes(1);
    }
    constexpr auto kPeriod = std::chrono::seconds(10);
    const int overloadsBefore = sink.Overloads();
    const double cpuBefore = ProcessCpuSeconds();
    std::this_thread::sleep_for(kPeriod);
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const int polls = sink.Overloads() - overloadsBefore;
    engine->ClosePort();
    engine->Unadvise();
    engine->Release();
    std::printf("%s: %.3f %% of one core over %lld s (%d all-overload polls answered)\n", what,
                100.0 * cpu / static_cast<double>(kPeriod.count()),
                static_cast<long long>(kPeriod.count()), polls);
}

} // namespace

int main() {
    for (const int amplifiers : {1, 10, 99}) {
        ProbeAndReadBack(amplifiers);
    }
    CpuOver("idle port, no probe", 0, false);
    CpuOver("polling 10 amplifiers", 10, true);
    return 0;
}
