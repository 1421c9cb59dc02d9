#pragma once

// End-to-end rig of the engine tests: a temporary home for the registry, trace log and
// data files, a simulated chain behind a pseudo-terminal registered as a port, an engine
// opened on it and a sink that records every callback.

#include "serial_link/zelka_mgr_if.h"
#include "simulator/pty_simulator.h"
#include "simulator/zelka_chain.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tq::zelka::test {

using namespace std::chrono_literals;

// Writes the timing file of this test program into a fresh folder and points
// TQ_CONFIG_DIR at it; call before the first engine is created.
void UseTimingFile(const std::string& text);

// A fresh private folder under the system's temporary folder.
std::string MakeTempFolder();

struct Event {
    enum Kind { Probe, Command, Query, Error, Measurement, Device, Peaks } kind;
    LONG amp = 0;
    LONG channel = 0;
    LONG code = 0;    // error number, status, ok
    std::string text; // keyword or error text
    std::vector<SHORT> levels;
};

class RecordingSink : public CZelkaMgrIFEvents {
public:
    HRESULT ProbeCompleted() override;
    HRESULT CommandCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) override;
    HRESULT QueryCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) override;
    HRESULT ErrorReported(LONG amp, LONG code, BSTR text) override;
    HRESULT MeasurementStatus(LONG amp, LONG channel, LONG status) override;
    HRESULT DeviceStatus(LONG amp, LONG status) override;
    HRESULT PeakLevels(LONG count, tPeakLevel* records) override;

    std::vector<Event> Events() const;
    std::vector<Event> Events(Event::Kind kind) const;
    std::size_t Count(Event::Kind kind) const;
    // Waits until count events of the kind arrived (seconds, not a speed check).
    bool WaitFor(Event::Kind kind, std::size_t count = 1,
                 std::chrono::milliseconds timeout = 20s) const;
    bool WaitUntil(const std::function<bool(const std::vector<Event>&)>& done,
                   std::chrono::milliseconds timeout = 20s) const;
    void Clear();

    // Called on the worker after an event was recorded (outside the sink's lock).
    void OnEvent(std::function<void(const Event&)> hook);

private:
    std::mutex hookMutex_;
    std::function<void(const Event&)> onEvent_;
    void Record(Event event);
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Event> events_;
};

class EngineFixture {
public:
    EngineFixture();
    ~EngineFixture();

    // Starts a chain (awake unless told otherwise) on a registered pseudo-terminal.
    void StartChain(sim::ZelkaChainOptions options, bool pace = false);
    // A new engine opened on the chain's port, with the sink advised.
    void OpenEngine();
    // OpenEngine, PowerOn(1), Probe and the wait for ProbeCompleted.
    void OpenAndProbe();
    void CloseEngine();

    sim::ZelkaChain& Chain() { return *chain_; }
    sim::PtySimulator& Pty() { return *pty_; }
    CZelkaMgrIF& Engine() { return *engine_; }
    RecordingSink& Sink() { return sink_; }
    const std::string& Home() const { return home_; }

    // Lines the chain received since the log index, without line ends.
    std::vector<std::string> Received(std::size_t from = 0) const;
    std::size_t LogSize() const { return pty_->Log().Size(); }
    bool WaitForLine(const std::string& line, std::size_t from = 0,
                     std::chrono::milliseconds timeout = 20s) const;
    // The engine's trace log as raw bytes.
    std::string TraceFile() const;
    void WriteDataFile(const std::string& relative, const std::string& content) const;

protected:
    std::string home_;
    std::shared_ptr<sim::ZelkaChain> chain_;
    std::unique_ptr<sim::PtySimulator> pty_;
    CZelkaMgrIF* engine_ = nullptr;
    RecordingSink sink_;
};

// The name the engine gives its worker threads.
inline constexpr const char* kEngineWorkerThreadName = "tq-link-worker";
// The engine worker threads of this process, found by their name.
std::vector<int> WorkerThreads();
// Waits until no worker thread is left in the process (seconds, not a speed check).
bool WaitUntilNoWorker(std::chrono::milliseconds timeout = 20s);

// What one thread has used so far: its CPU time and how often it went to sleep.
struct ThreadUsage {
    std::chrono::nanoseconds cpu{0};
    long sleeps = 0;
};
std::optional<ThreadUsage> UsageOf(int thread);
// What the one worker thread of the process used over the period; nothing without one.
std::optional<ThreadUsage> WorkerUsageOver(std::chrono::milliseconds period);

// Lines between two entries (exclusive of the ends), from a log of received lines.
std::vector<std::string> Between(const std::vector<std::string>& lines, const std::string& first,
                                 const std::string& last);

} // namespace tq::zelka::test
