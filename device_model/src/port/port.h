#pragma once

#include "amplifier_object.h"
#include "amplifier_port.h"
#include "dispatch_tables.h"
#include "zelka_engine.h"

#include "model_core/chain_list.h"
#include "model_core/probe_wait.h"

#include "com/connection_point.h"
#include "com/dispatch.h"
#include "com/error_info.h"
#include "com/object.h"
#include "com/ptr.h"

#include <chrono>
#include <mutex>
#include <vector>

namespace tq::device_model {

class CTQCondAmpRC;

// One serial port and the daisy chain on it: owns the port engine, builds the amplifier
// objects when a probe ends, hands the engine's reports to them and tells clients about
// probes and lost amplifiers. Embedded in the root (tq::com::CComEmbeddedObject<CPort, IUnknown,
// IUnknown>): its references are the root's.
//
// Threads: IPort members run on client threads, the engine's callbacks on its worker.
// The amplifier list has a lock of its own that is never held while an amplifier or a
// client sink is called; callbacks never wait for a client thread.
class CPort : public tq::com::DispatchImpl<IPort, kIPortTable>,
              public ISupportErrorInfo,
              public IConnectionPointContainer,
              public zelka::CZelkaMgrIFEvents,
              public AmplifierPort {
public:
    using Interfaces =
        tq::com::InterfaceList<IPort, IDispatch, ISupportErrorInfo, IConnectionPointContainer>;

    // How long a waiting probe waits for the engine to find the amplifiers, and after that
    // for the next read-back (longer while many are outstanding: at the line rate each
    // amplifier's read-back takes about a second), before it gives up.
    static constexpr std::chrono::seconds kDiscoveryBound{300};
    static constexpr std::chrono::seconds kReadBackBound{60};
    static constexpr std::chrono::seconds kReadBackPerAmplifier{5};

    CPort(CTQCondAmpRC& root, long portNumber);
    CPort(const CPort&) = delete;
    CPort& operator=(const CPort&) = delete;

    // Creates the engine.
    HRESULT FinalConstruct();
    // Registers for the engine's callbacks and opens the line (whose failure is not one
    // of Init: the port is kept and a probe tries the line again).
    HRESULT Init();
    // Releases a waiting probe, stops the engine's callbacks, closes the line and lets
    // every amplifier go offline. The port object stays for the clients that hold it.
    void Close();

    // IPort
    HRESULT get_Amplifier(LONG idx, IAmplifier** amplifier) override;
    HRESULT get_NumberOfAmplifiers(LONG* count) override;
    HRESULT get_Number(LONG* number) override;
    HRESULT Probe(VARIANT_BOOL waitForCompletion) override;
    HRESULT SendChangedParameters() override;
    HRESULT RecallWork() override;
    HRESULT PowerOn(LONG numberOfAttempts) override;
    HRESULT PowerOff() override;
    HRESULT get_Monitoring(VARIANT_BOOL* on) override;
    HRESULT put_Monitoring(VARIANT_BOOL on) override;
    HRESULT get_EnumAmplifiers(IUnknown** enumerator) override;
    HRESULT CopySetupFromAmplifier(IAmplifier* amplifier) override;
    HRESULT CopySetupFromSetupFile(ISetupFile* setupFile) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // CZelkaMgrIFEvents: the engine's reports, on its worker thread
    HRESULT ProbeCompleted() override;
    HRESULT CommandCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) override;
    HRESULT QueryCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) override;
    HRESULT ErrorReported(LONG amp, LONG code, BSTR text) override;
    HRESULT MeasurementStatus(LONG amp, LONG channel, LONG status) override;
    HRESULT DeviceStatus(LONG amp, LONG status) override;
    HRESULT PeakLevels(LONG count, zelka::tPeakLevel* records) override;

    // AmplifierPort: what the amplifiers reach through their port
    HRESULT SendCommand(LONG amp, LONG channel, BSTR keyword, const VARIANT& value,
                        BSTR extra) override;
    HRESULT SendQuery(LONG amp, LONG channel, BSTR keyword) override;
    HRESULT EnableMonitoring(LONG amp) override;
    HRESULT DisableMonitoring(LONG amp) override;
    bool IsMonitoring() override;
    HRESULT SetMonitoring(bool on) override;
    HRESULT GetPort(IPort** port) override;
    void Log(LONG amp, LONG channel, LONG code, std::string_view text) override;

protected:
    ~CPort();

private:
    using Chain = tq::model_core::ChainList<AmplifierRef>;
    using Amplifiers = Chain::Chain;

    // Calls each amplifier in chain order; the first failure is the result.
    template <class F>
    HRESULT ForEachAmplifier(F&& call);
    void CreateAmplifiersFromProbe();
    HRESULT ReportError(HRESULT hr, std::string_view text);
    std::string Name() const;

    CTQCondAmpRC& root_;
    const long number_;
    EngineBinding binding_;
    tq::model_core::ProbeWait probeWait_;
    tq::com::ConnectionPoint<IPortEvents> events_{this};

    Chain chain_;
    std::mutex mutex_; // closed_
    bool closed_ = false;
    std::mutex monitoringMutex_; // monitoring_ and the engine calls that switch it
    bool monitoring_ = false;
};

} // namespace tq::device_model
