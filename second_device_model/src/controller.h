#pragma once

#include "connected_port.h"
#include "dispatch_tables.h"

#include "message_log/message_log_if.h"
#include "model_core/message_log_link.h"

#include "com/connection_point.h"
#include "com/dispatch.h"
#include "com/error_info.h"
#include "com/object.h"
#include "com/ptr.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

namespace tq::rv40data {

// The root object: the connected ports by port number, the clients' event sinks and the
// message log. Called from client threads and from the engines' workers; events go out with
// no lock of the controller held.
class TQController
    : public tq::com::DispatchImpl<IController, kIControllerTable>,
      public ISupportErrorInfo,
      public IProvideClassInfo,
      public tq::com::ConnectionPointContainer<tq::com::FanOut::CallAll, IControllerEvents> {
public:
    using Interfaces = tq::com::InterfaceList<IController, IDispatch, ISupportErrorInfo,
                                              IProvideClassInfo, IConnectionPointContainer>;

    explicit TQController(PortFactory portFactory = ServerPortFactory());
    TQController(const TQController&) = delete;
    TQController& operator=(const TQController&) = delete;

    // Creates the message log and fills the parameter tables; a failure ends the creation.
    HRESULT FinalConstruct();
    void FinalRelease();

    // IController
    HRESULT get_Port(LONG idx, IPort** port) override;
    HRESULT get_NumberOfPorts(LONG* count) override;
    HRESULT ConnectPort(LONG PortNumber, IPort** port) override;
    HRESULT get_EnumPorts(IUnknown** enumerator) override;
    HRESULT CreateSetupFile(ISetupFile** setupFile) override;
    HRESULT ShowMessageLog() override;
    HRESULT SendChangedParameters() override;
    HRESULT CopySetupFromAmplifier(IAmplifier* Amplifier) override;
    HRESULT CopySetupFromSetupFile(ISetupFile* SetupFile) override;
    HRESULT TranslateID(VARIANT ID, BSTR* Text) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    // IProvideClassInfo
    HRESULT GetClassInfo(ITypeInfo** info) override;

    // The events of the server, for every client sink in cookie order. A sink's failure is
    // written to the message log and does not fail the operation, which has made its change.
    void FireParameterChanged(IParameter* parameter);
    void FireAllParametersChanged(IAmplifier* amplifier);
    void FireOverload(IAmplifier* amplifier, LONG channel, OVERLOAD_T overload);
    void FireAmplifierChanged(IAmplifier* amplifier, LONG channel, AMPLIFIER_CHANGE_T change);
    void FirePortHasConnected(IPort* port);
    void FireProbeCompleted(IPort* port);
    void FireAmplifierZUDACompleted(IAmplifier* amplifier, LONG channel);
    void FireAmplifierOff(IAmplifier* amplifier);

    // One row in the message log; a failure is raised (ComError).
    void AddLogEvent(LONG port, LONG amplifier, LONG channel, LONG code, std::string_view text);

protected:
    ~TQController();

private:
    ComPtr<IMessageLog> MessageLog();
    template <class F>
    void Fire(const char* event, F&& call);
    // The connected ports' interfaces in ascending port number.
    std::vector<IPort*> Ports();
    template <class F>
    void ForEachPort(F&& call);

    const PortFactory portFactory_;
    // Made at construction (its failure ends the creation), let go at destruction.
    tq::model_core::MessageLogLink messageLog_;

    std::mutex mutex_; // the two below
    std::map<LONG, std::unique_ptr<ConnectedPort>> ports_;
    std::set<LONG> connecting_; // numbers whose port is being made
};

} // namespace tq::rv40data
