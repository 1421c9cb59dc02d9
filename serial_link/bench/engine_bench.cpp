// How close the engine comes to the wire, and what it costs while it waits.
//
// 1. Discovery, initialisation and the read-back ("R_W?") of 1, 10 and 99 four-channel
//    amplifiers on a chain paced at 9600 baud: the wall time against the time the wire needs
//    (an echo-checked character costs two character times, an answer character one, at 960
//    characters/s) plus the waits the timing file mandates. Goal: ratio <= 1.10.
// 2. CPU time of the engine over 10 s of idle polling of 10 amplifiers, and with an open port
//    that knows no amplifiers; the chain runs in its own process. Goal: < 1% of one core.
// 3. CPU per port: 1 and 16 ports, each polling its own chain of 10 amplifiers (one
//    simulator process each), over 10 s: the engine's CPU time over wall time per port, split
//    by thread (the ports' readers and workers), with the wake-ups of each kind per second,
//    and the simulators' own CPU beside it. Goal: at most 0.5% of one core per port.
//
// Uses the timing file beside the program (the shipped values) unless TQ_CONFIG_DIR is set.

#include "serial_link/zelka_mgr_if.h"
#include "simulator/pty_simulator.h"
#include "simulator/zelka_chain.h"
#include "zelka/zelka_timing.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tq::zelka;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

class CountingSink : public CZelkaMgrIFEvents {
public:
    HRESULT ProbeCompleted() override { return Bump(probes_); }
    HRESULT CommandCompleted(LONG, LONG, BSTR, BOOL) override { return S_OK; }
    HRESULT QueryCompleted(LONG, LONG, BSTR, BOOL) override { return Bump(queries_); }
    HRESULT ErrorReported(LONG amp, LONG code, BSTR text) override {
        std::fprintf(stderr, "error %d on %d: %s", code, amp, Utf8FromBstr(text).c_str());
        return S_OK;
    }
    HRESULT MeasurementStatus(LONG, LONG, LONG) override { return S_OK; }
    HRESULT DeviceStatus(LONG, LONG) override { return S_OK; }
    HRESULT PeakLevels(LONG, tPeakLevel* records) override {
        CoTaskMemFree(records);
        return S_OK;
    }
    bool WaitProbes(int n) { return Wait(probes_, n); }
    bool WaitQueries(int n) { return Wait(queries_, n); }

private:
    HRESULT Bump(int& counter) {
        std::lock_guard lock(mutex_);
        ++counter;
        changed_.notify_all();
        return S_OK;
    }
    bool Wait(int& counter, int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(10), [&] { return counter >= n; });
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    int probes_ = 0;
    int queries_ = 0;
};

std::string PrivateFolder() {
    std::string pattern = "/tmp/tq-engine-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

double Ms(std::chrono::milliseconds value) {
    return static_cast<double>(value.count());
}

// The wire time of everything logged, in ms, and the waits the timing file mandates.
struct WireBudget {
    double wireMs = 0;
    double waitsMs = 0;
};

WireBudget Budget(const std::vector<tq::sim::LogEntry>& log) {
    const tq::line::TimingValues& timing = ProcessTiming();
    std::size_t characters = 0;
    std::size_t bursts = 0;
    std::size_t steps = 0;
    std::size_t turns = 0;
    for (const tq::sim::LogEntry& entry : log) {
        const std::size_t length = entry.text.size() + 1;
        if (entry.direction == tq::sim::Direction::Sent) {
            characters += length; // answer: one way
        } else if (entry.text == std::string(12, '@')) {
            characters += 12; // wake-up burst, no line end, no echo wait
            ++bursts;
        } else if (entry.text == "@") {
            characters += 2; // discovery end line, no echo check
        } else {
            characters += 2 * length; // out and echoed back
            steps += entry.text.rfind("ZELKA00 IDNUMTE", 0) == 0 ? 1 : 0;
            turns += entry.text.size() == 12 && entry.text.ends_with(" S_B?") ? 1 : 0;
        }
    }
    WireBudget budget;
    budget.wireMs = static_cast<double>(characters) * 1000.0 / 960.0;
    // The last address query is tried twice and never answered: two answer waits and two
    // pauses after a failed attempt; the address steps and turns each pause "zelka delay".
    budget.waitsMs = static_cast<double>(bursts) * Ms(timing.Wait(kPowerOnDelay)) +
                     Ms(timing.Wait(kWaitAfterPowerOn)) +
                     static_cast<double>(steps / 2 + 1 + turns) * Ms(timing.Wait(kZelkaDelay)) +
                     2 * (Ms(timing.Wait(kQueryTimeout)) + Ms(timing.Wait(kWaitAfterTimeOut))) +
                     2 * Ms(timing.Wait(kCharacterDelay));
    return budget;
}

void DiscoveryRun(int amplifiers) {
    auto chain = std::make_shared<tq::sim::ZelkaChain>(
        tq::sim::ZelkaChainOptions::Uniform(amplifiers, {"CC1", "CC1", "CC1", "CC1"}));
    tq::sim::PtyOptions options;
    options.pace = true;
    options.registerPort = true;
    tq::sim::PtySimulator pty(chain, options);
    CZelkaMgrIF* engine = nullptr;
    CreateZelkaPort(&engine);
    CountingSink sink;
    engine->Advise(&sink);
    if (engine->OpenPort(static_cast<SHORT>(pty.PortNumber()), 9600, 'n', 8, 1) != S_OK) {
        std::fprintf(stderr, "cannot open the chain's port\n");
        std::exit(1);
    }
    const auto start = Clock::now();
    engine->PowerOn(1);
    engine->Probe();
    sink.WaitProbes(1);
    Bstr keyword("R_W");
    for (LONG amp = 1; amp <= amplifiers; ++amp) {
        engine->SendQuery(amp, 0, keyword.get());
    }
    sink.WaitQueries(amplifiers);
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    engine->ClosePort();
    engine->Release();
    WireBudget budget = Budget(pty.Log().Snapshot());
    const double needed = budget.wireMs + budget.waitsMs;
    std::printf("%3d amplifiers: wall %9.0f ms, wire %9.0f ms + mandated waits %6.0f ms = "
                "%9.0f ms, ratio %.3f\n",
                amplifiers, wallMs, budget.wireMs, budget.waitsMs, needed, wallMs / needed);
}

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Starts ampsim beside this program; returns its pid and port number.
pid_t StartSimulator(int amplifiers, int* port) {
    char self[4096] = {};
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string folder(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    std::string program = folder.substr(0, folder.rfind('/')) + "/ampsim";
    int out[2];
    if (::pipe(out) != 0) {
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string count = std::to_string(amplifiers);
    char* argv[] = {program.data(),
                    const_cast<char*>("--amps"),
                    count.data(),
                    const_cast<char*>("--channels"),
                    const_cast<char*>("CC1,CC1,CC1,CC1"),
                    const_cast<char*>("--pace"),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        std::exit(1);
    }
    ::close(out[1]);
    std::string text;
    char buffer[256];
    while (text.find("port COM") == std::string::npos ||
           text.find('\n', text.find("port COM")) == std::string::npos) {
        ssize_t got = ::read(out[0], buffer, sizeof(buffer));
        if (got <= 0) {
            std::fprintf(stderr, "ampsim said: %s\n", text.c_str());
            std::exit(1);
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    *port = std::atoi(text.c_str() + text.find("port COM") + 8);
    return pid;
}

void CpuRun(int amplifiers, bool probe) {
    int port = 0;
    pid_t simulator = StartSimulator(amplifiers, &port);
    CZelkaMgrIF* engine = nullptr;
    CreateZelkaPort(&engine);
    CountingSink sink;
    engine->Advise(&sink);
    engine->OpenPort(static_cast<SHORT>(port), 9600, 'n', 8, 1);
    if (probe) {
        engine->PowerOn(1);
        engine->Probe();
        sink.WaitProbes(1);
    }
    const double cpuBefore = CpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double cpu = CpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    engine->ClosePort();
    engine->Release();
    ::kill(simulator, SIGTERM);
    ::waitpid(simulator, nullptr, 0);
    std::printf("%s: CPU %.3f s in %.1f s = %.2f%% of one core\n",
                probe ? "idle polling of 10 amplifiers" : "open port, no amplifiers known", cpu,
                wall, 100.0 * cpu / wall);
}

// CPU seconds and voluntary context switches (wake-ups after a wait) of one thread or
// process, from its stat and status files.
struct Usage {
    double cpu = 0;
    long wakeUps = 0;
};

Usage ReadUsage(const std::string& folder) {
    Usage usage;
    std::ifstream stat(folder + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return usage;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long ticks = 0;
    for (int i = 0; i < 13 && fields >> field; ++i) {
        if (i == 11 || i == 12) { // utime, stime
            ticks += std::atol(field.c_str());
        }
    }
    usage.cpu = static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::ifstream status(folder + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            usage.wakeUps = std::atol(line.c_str() + 24);
        }
    }
    return usage;
}

// This process's threads, summed by thread name.
std::map<std::string, Usage> ThreadUsage() {
    std::map<std::string, Usage> byName;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return byName;
    }
    while (dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string folder = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(folder + "/comm");
        std::string name;
        std::getline(comm, name);
        const Usage usage = ReadUsage(folder);
        byName[name].cpu += usage.cpu;
        byName[name].wakeUps += usage.wakeUps;
    }
    ::closedir(tasks);
    return byName;
}

void PortsRun(int ports) {
    struct Port {
        pid_t simulator = 0;
        CZelkaMgrIF* engine = nullptr;
        std::unique_ptr<CountingSink> sink;
    };
    std::vector<Port> all(static_cast<std::size_t>(ports));
    for (Port& port : all) {
        int number = 0;
        port.simulator = StartSimulator(10, &number);
        port.sink = std::make_unique<CountingSink>();
        CreateZelkaPort(&port.engine);
        port.engine->Advise(port.sink.get());
        port.engine->OpenPort(static_cast<SHORT>(number), 9600, 'n', 8, 1);
        port.engine->PowerOn(1);
        port.engine->Probe();
    }
    for (Port& port : all) {
        port.sink->WaitProbes(1);
    }
    const auto simulatorUsage = [&] {
        Usage sum;
        for (const Port& port : all) {
            const Usage usage = ReadUsage("/proc/" + std::to_string(port.simulator));
            sum.cpu += usage.cpu;
        }
        return sum;
    };
    const double cpuBefore = CpuSeconds();
    const auto threadsBefore = ThreadUsage();
    const Usage simulatorsBefore = simulatorUsage();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double cpu = CpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const auto threadsAfter = ThreadUsage();
    const double simulators = simulatorUsage().cpu - simulatorsBefore.cpu;
    for (Port& port : all) {
        port.engine->ClosePort();
        port.engine->Release();
        ::kill(port.simulator, SIGTERM);
        ::waitpid(port.simulator, nullptr, 0);
    }
    std::printf("%2d ports of 10 amplifiers: CPU %.3f s in %.1f s = %.2f%% of one core, "
                "%.2f%% per port; simulators %.2f%% per port\n",
                ports, cpu, wall, 100.0 * cpu / wall, 100.0 * cpu / wall / ports,
                100.0 * simulators / wall / ports);
    for (const auto& [name, after] : threadsAfter) {
        const auto before = threadsBefore.find(name);
        const Usage earlier = before == threadsBefore.end() ? Usage{} : before->second;
        const double share = 100.0 * (after.cpu - earlier.cpu) / wall / ports;
        const double wakeUps = static_cast<double>(after.wakeUps - earlier.wakeUps) / wall / ports;
        if (share > 0 || wakeUps >= 1) {
            std::printf("    %-16s %.2f%% per port, %6.0f wake-ups/s per port\n", name.c_str(),
                        share, wakeUps);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string home = PrivateFolder();
    ::setenv("TQ_REGISTRY_DIR", (home + "/registry").c_str(), 1);
    ::setenv("TQ_STATE_DIR", (home + "/state").c_str(), 1);
    // --quick leaves out the 99 amplifiers (minutes on the wire); --cpu runs parts 2 and 3
    // only.
    const std::string mode = argc > 1 ? argv[1] : "";
    for (int amplifiers : {1, 10, 99}) {
        if (mode.empty() || (mode == "--quick" && amplifiers < 99)) {
            DiscoveryRun(amplifiers);
        }
    }
    // --ports N measures N ports only.
    if (mode == "--ports" && argc > 2) {
        PortsRun(std::max(1, std::atoi(argv[2])));
        return 0;
    }
    CpuRun(10, true);
    CpuRun(1, false);
    for (int ports : {1, 16}) {
        PortsRun(ports);
    }
    return 0;
}
