#pragma once

#include "com/embedded_object.h"
#include "dictionary.h"
#include "dispatch_tables.h"
#include "port/zelka_engine.h"

#include "model_core/message_log_link.h"

#include "com/connection_point.h"
#include "com/dispatch.h"
#include "com/error_info.h"
#include "com/ptr.h"

#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace tq::device_model {

class CPort;

// The entry object of the server: the ports in use by port number, the dictionary and
// the message log. One per process.
class CTQCondAmpRC : public tq::com::DispatchImpl<ICondAmpRC, kICondAmpRCTable>,
                     public ISupportErrorInfo,
                     public IConnectionPointContainer {
public:
    using Interfaces =
        tq::com::InterfaceList<ICondAmpRC, IDispatch, ISupportErrorInfo, IConnectionPointContainer>;

    CTQCondAmpRC();
    CTQCondAmpRC(const CTQCondAmpRC&) = delete;
    CTQCondAmpRC& operator=(const CTQCondAmpRC&) = delete;

    HRESULT FinalConstruct();
    void FinalRelease();

    // ICondAmpRC
    HRESULT get_Port(LONG idx, IPort** port) override;
    HRESULT get_NumberOfPorts(LONG* count) override;
    HRESULT AddPort(LONG portNumber) override;
    HRESULT RemovePort(LONG portNumber) override;
    HRESULT get_Dictionary(IDictionary** dictionary) override;
    HRESULT get_EnumPorts(IUnknown** enumerator) override;
    HRESULT SendChangedParameters() override;
    HRESULT PowerOn(LONG numberOfAttempts) override;
    HRESULT CopySetupFromAmplifier(IAmplifier* amplifier) override;
    HRESULT CopySetupFromSetupFile(ISetupFile* setupFile) override;
    HRESULT get_RecoveryFile(ISetupFile** setupFile) override;
    HRESULT ShowMessageLog() override;
    HRESULT HookMessageLog(IMessageLog* msglog) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    // IConnectionPointContainer: the root has no connection points.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // One row in the message log; a log that cannot be reached loses the row.
    void Log(LONG port, LONG amp, LONG channel, LONG code, std::string_view text);

    // What makes the engine of each port added from now on (tests put a fake engine here).
    void UseEngineFactory(EngineBinding::Factory factory);
    EngineBinding::Factory EngineFactory();

protected:
    ~CTQCondAmpRC();

private:
    using Port = tq::com::CComEmbeddedObject<CPort, IUnknown, IUnknown>;
    using Dictionary = tq::com::CComEmbeddedObject<CDictionary, IUnknown, IUnknown>;

    // The ports in number order, for the fan-outs.
    std::vector<Port*> Ports();
    template <class F>
    HRESULT ForEachPort(F&& call);
    HRESULT ReportError(HRESULT hr, std::string_view text);

    std::unique_ptr<Dictionary> dictionary_;
    bool registered_ = false; // this object is the process's root

    std::mutex mutex_; // every member below
    std::map<long, Port*> ports_;
    // Removed ports: closed at once, deleted with the root, since clients may still hold
    // them (their references are the root's).
    std::vector<Port*> removed_;
    EngineBinding::Factory engineFactory_ = &CreateZelkaPort;

    tq::model_core::MessageLogLink messageLog_;
};

} // namespace tq::device_model
