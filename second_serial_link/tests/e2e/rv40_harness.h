#pragma once

// End-to-end rig of the second engine: a private home for the registry, trace log and data
// files, a simulated sixteen-channel chain behind a registered pseudo-terminal, the engine
// library loaded by name as its clients load it, and a sink that writes every callback down
// as one line of text ("command 2 -1 G ok", "error 1 910", "overload 2 3 5").

#include "second_serial_link/rv40_mgr_if.h"
#include "simulator/pty_simulator.h"
#include "simulator/rv40_chain.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tq::rv40::test {

using namespace std::chrono_literals;

// The callbacks as text, in the order they came.
class TextSink : public CZelkaMgrIFEvents {
public:
    HRESULT ProbeCompleted() override;
    HRESULT CommandCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) override;
    HRESULT QueryCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) override;
    HRESULT ErrorReported(LONG amp, LONG code, BSTR text) override;
    HRESULT AllOverload(LONG amp, LONG firstMask, LONG secondMask) override;
    HRESULT DeviceStatus(LONG amp, LONG status) override;

    std::vector<std::string> Events() const;
    // The events that begin with prefix ("error", "command 2").
    std::vector<std::string> Starting(const std::string& prefix) const;
    // Waits until count events begin with prefix (a bound, not a speed check).
    bool WaitFor(const std::string& prefix, std::size_t count = 1,
                 std::chrono::milliseconds timeout = 30s) const;
    // Error texts by amplifier and number ("error 1 910" gives the text of the first).
    std::string ErrorText(LONG amp, LONG code) const;
    void Clear();

private:
    void Record(std::string event, std::string detail = {});
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;
    std::vector<std::string> details_;
};

class Rv40Rig {
public:
    // Writes the settings file (the test's timing values unless given) and the private
    // folders; every engine of the test program reads the same settings file.
    Rv40Rig();
    ~Rv40Rig();

    // Starts a chain (awake unless told otherwise) on a registered pseudo-terminal.
    void StartChain(sim::Rv40ChainOptions options, bool pace = false);
    void StartAwakeChain(std::size_t amplifiers);
    // A new engine opened on the chain's port with the sink advised.
    void OpenEngine();
    // OpenEngine, PowerOn(1), Probe and the wait for ProbeCompleted.
    void OpenAndProbe();
    void CloseEngine();

    sim::Rv40Chain& Chain() { return *chain_; }
    sim::PtySimulator& Pty() { return *pty_; }
    CZelkaMgrIF& Engine() { return *engine_; }
    TextSink& Sink() { return sink_; }

    // Lines the chain received since log index from, without line ends.
    std::vector<std::string> Received(std::size_t from = 0) const;
    std::size_t LogSize() const { return pty_->Log().Size(); }
    // Waits until the chain received line (a bound, not a speed check); its log index.
    bool WaitForLine(const std::string& line, std::size_t from = 0,
                     std::chrono::milliseconds timeout = 30s) const;
    // Waits until the chain received count more status polls of amp after from.
    bool WaitForPolls(int amp, std::size_t count, std::size_t from) const;
    std::string TraceFile() const;

    // CreateZelkaPort of the engine library, loaded once per process.
    static CreateZelkaPortFunction Factory();

private:
    std::string home_;
    std::shared_ptr<sim::Rv40Chain> chain_;
    std::unique_ptr<sim::PtySimulator> pty_;
    CZelkaMgrIF* engine_ = nullptr;
    TextSink sink_;
};

// The settings file the rig writes; a test program may write another before the first
// engine is created (the engine reads it once per process).
void UseSettings(const std::string& text);
extern const char* const kTestSettings;

// Command values for SendCommand (the caller clears them).
VARIANT TextValue(const char* text);
VARIANT IntegerValue(SHORT value);
// SendCommand with a text value.
HRESULT SendText(CZelkaMgrIF& engine, LONG amp, LONG channel, const char* keyword,
                 const char* text);

// Every entry of lines from the first one equal to first, up to (without) the first
// equal to last after it; empty when first is missing.
std::vector<std::string> Slice(const std::vector<std::string>& lines, const std::string& first,
                               const std::string& last);

} // namespace tq::rv40::test
