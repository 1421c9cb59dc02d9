#pragma once

// End-to-end rig of the second object model: a controller of the server's own kind on the
// real engine library, its port on a simulated chain behind a registered pseudo-terminal, a
// recording message log registered by its class identifier, and a sink that writes every
// event down as a line of text ("OnOverload 1 2 3": amplifier number, channel, kind).

#include "controller.h"

#include "second_device_model/tqrv40data_if.h"
#include "simulator/pty_simulator.h"
#include "simulator/rv40_chain.h"
#include "test_support/text_lines.h"

#include "com/object.h"
#include "com/ptr.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tq::rv40data::testing {

using namespace std::chrono_literals;

struct LogRow {
    LONG port;
    LONG amp;
    LONG channel;
    LONG code;
    std::string text;
};

// Events as text, in the order they came. An event of an amplifier names its number in the
// daisy chain, read back from it inside the event (so no lock of it may be held then).
class EventLines : public IControllerEvents {
public:
    using Interfaces = tq::com::InterfaceList<IControllerEvents>;

    HRESULT OnParameterChanged(IParameter* par) override;
    HRESULT OnAllParametersChanged(IAmplifier* Amp) override;
    HRESULT OnOverload(IAmplifier* Amp, LONG ch, OVERLOAD_T ovl_type) override;
    HRESULT OnAmplifierChanged(IAmplifier* Amp, LONG ch, AMPLIFIER_CHANGE_T change) override;
    HRESULT OnPortHasConnected(IPort* Port) override;
    HRESULT OnProbeCompleted(IPort* Port) override;
    HRESULT OnAmplifierZUDACompleted(IAmplifier* Amp, LONG ch) override;
    HRESULT OnAmplifierOff(IAmplifier* Amp) override;

    std::vector<std::string> Lines() const { return lines_.Lines(); }
    std::vector<std::string> Starting(const std::string& prefix) const {
        return lines_.Starting(prefix);
    }
    bool WaitFor(const std::string& prefix, std::size_t count = 1,
                 std::chrono::milliseconds timeout = 60s) const {
        return lines_.WaitFor(prefix, count, timeout);
    }
    void Clear() { lines_.Clear(); }

private:
    void Add(std::string line) { lines_.Add(std::move(line)); }
    tq::test_support::TextLines lines_;
};

class ModelRig {
public:
    ModelRig();
    ~ModelRig();

    void StartChain(sim::Rv40ChainOptions options);
    // The controller, the sink advised, and the port connected on the chain and powered.
    void Connect();
    // Connect, then a waiting probe, which must succeed.
    void ConnectAndProbe();
    // Lets the port, the controller and the sink go (the controller's last reference).
    void Release();

    IController* Controller() { return controller_.get(); }
    IPort* Port() { return port_.get(); }
    EventLines& Events() { return *events_; }
    sim::Rv40Chain& Chain() { return *chain_; }
    sim::PtySimulator& Pty() { return *pty_; }
    ComPtr<IRv40Amplifier> Amp(LONG idx);

    // Lines the chain received from log index from on, without line ends.
    std::vector<std::string> Received(std::size_t from = 0) const;
    std::size_t LogSize() const;
    // Waits until the chain received a line that ends with text.
    bool WaitForLineEnding(const std::string& text, std::size_t from = 0,
                           std::chrono::milliseconds timeout = 60s) const;

    static std::vector<LogRow> LogRows();
    static void ClearLog();
    static bool WaitForLogRow(const std::string& text, std::chrono::milliseconds timeout = 60s);

private:
    std::shared_ptr<sim::Rv40Chain> chain_;
    std::unique_ptr<sim::PtySimulator> pty_;
    ComPtr<IController> controller_;
    ComPtr<IPort> port_;
    tq::com::ComObject<EventLines>* events_ = nullptr;
    DWORD cookie_ = 0;
    DWORD logCookie_ = 0;
};

// The value a parameter holds, as text ("G_10", "0" for false, "5").
std::string ValueText(IParameter* parameter);
std::string StateName(PARAMETER_STATE_T state);

// The process's private home (registry, state and data folders, the engine's settings).
void UsePrivateHome();

} // namespace tq::rv40data::testing
