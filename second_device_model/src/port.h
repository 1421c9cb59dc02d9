#pragma once

#include "amplifier.h"
#include "amplifier_sink.h"
#include "connected_port.h"
#include "dispatch_tables.h"

#include "model_core/chain_list.h"
#include "model_core/engine_binding.h"
#include "model_core/probe_wait.h"
#include "second_serial_link/rv40_mgr_if.h"

#include "com/error_info.h"
#include "com/object.h"

#include <chrono>
#include <mutex>
#include <set>
#include <string>

namespace tq::rv40data {

using EngineBinding =
    tq::model_core::EngineBinding<tq::rv40::CZelkaMgrIF, tq::rv40::CZelkaMgrIFEvents>;

// How long a waiting probe waits for the engine to report the chain, and after that for the
// next read-back (longer while many are outstanding), before it gives up with an error.
struct ProbeBounds {
    std::chrono::milliseconds discovery{std::chrono::seconds(300)};
    std::chrono::milliseconds readBack{std::chrono::seconds(60)};
    std::chrono::milliseconds perAmplifier{std::chrono::seconds(5)};
};

// One serial port of the model and its daisy chain, on one engine of the second family.
// Embedded in its controller: its references are the controller's.
//
// Threads: IPort members run on client threads, the engine's callbacks on its worker; the
// chain has a lock of its own (never held while an amplifier, the engine or a client sink
// is called), the pending read-back count and the closed flag another. A callback holds the
// controller for its length, so that the last reference, handed back by an amplifier taken
// off the chain, never frees the port under it.
class Port : public tq::com::DispatchImpl<IPort, kIPortTable>,
             public ISupportErrorInfo,
             public tq::rv40::CZelkaMgrIFEvents,
             public AmplifierSink {
public:
    using Interfaces =
        tq::com::InterfaceList<IPort, IAmplifierCollection, IDispatch, ISupportErrorInfo>;

    Port(TQController& controller, IUnknown* counted, LONG number,
         tq::rv40::CreateZelkaPortFunction factory, ProbeBounds bounds);
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // Creates the engine, registers for its callbacks and opens the line at 9600 baud, no
    // parity, 8 data bits, 1 stop bit; raises what fails.
    void Open();
    // Ends a waiting probe, stops the callbacks, closes the line and lets every amplifier go.
    void Close();

    // IAmplifierCollection, IPort
    HRESULT get_Amplifier(LONG idx, IAmplifier** amplifier) override;
    HRESULT get_NumberOfAmplifiers(LONG* count) override;
    HRESULT get_EnumAmplifiers(IUnknown** enumerator) override;
    HRESULT get_Controller(IController** controller) override;
    HRESULT get_PortNumber(LONG* number) override;
    HRESULT Disconnect() override;
    HRESULT Probe(VARIANT_BOOL waitForCompletion) override;
    HRESULT PowerOn(SHORT MaxNumberOfAmplifiers) override;
    HRESULT PowerOff() override;
    HRESULT SendChangedParameters() override;
    HRESULT CopySetupFromAmplifier(IAmplifier* Amplifier) override;
    HRESULT CopySetupFromSetupFile(ISetupFile* SetupFile) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    // CZelkaMgrIFEvents, on the engine's worker
    HRESULT ProbeCompleted() override;
    HRESULT CommandCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) override;
    HRESULT QueryCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) override;
    HRESULT ErrorReported(LONG amp, LONG code, BSTR text) override;
    HRESULT AllOverload(LONG amp, LONG firstMask, LONG secondMask) override;
    HRESULT DeviceStatus(LONG amp, LONG status) override;

    // AmplifierSink
    TQController& GetController() override { return controller_; }
    HRESULT SendCommand(LONG amp, LONG channel, BSTR keyword, const VARIANT& value) override;
    HRESULT SendQuery(LONG amp, LONG channel, BSTR keyword) override;
    void LogEvent(LONG code, std::string_view text, LONG channel, LONG amp) override;
    HRESULT GetPort(IPort** port) override;

    // The "R_W" queries sent and not yet answered.
    LONG PendingReadBacks();

protected:
    ~Port();

private:
    using Chain = tq::model_core::ChainList<AmplifierRef>;

    // The amplifier of daisy-chain number amp (an amplifier of unknown type has no object,
    // so a position in the list is not always its number).
    AmplifierRef Find(LONG amp, unsigned* round = nullptr);
    void BuildChain(ULONG& owed);
    void ReadBackDone(unsigned round, LONG amp);
    void Log(LONG amp, LONG channel, LONG code, std::string_view text);
    std::string Name() const;
    template <class F>
    HRESULT ForEachAmplifier(F&& call);
    // Runs a callback's body(owed); the references on the controller that amplifiers let go
    // of during it are released last, once nothing of the port is touched any more.
    template <class F>
    HRESULT Callback(F&& body);

    TQController& controller_;
    IUnknown* const counted_;
    const SHORT number_;
    const ProbeBounds bounds_;
    EngineBinding binding_;
    tq::model_core::ProbeWait probeWait_;
    Chain chain_;

    std::mutex mutex_; // the two below
    bool closed_ = false;
    std::set<LONG> pendingReadBacks_; // by amplifier number
};

// Ports on engines made by factory (the server's: the engine library's CreateZelkaPort).
PortFactory MakePortFactory(tq::rv40::CreateZelkaPortFunction factory, ProbeBounds bounds = {});

} // namespace tq::rv40data
