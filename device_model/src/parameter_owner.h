#pragma once

#include "com/embedded_object.h"
#include "dictionary.h"
#include "parameter.h"
#include "parameter_sink.h"

#include "com/connection_point.h"

#include <mutex>
#include <string>

namespace tq::device_model {

class CAmplifier;

using EmbeddedParameter = tq::com::CComEmbeddedObject<CParameter, IParameterSink, IParameterSink>;

// What the amplifier, its channels, transducers and aux filters share as
// holders of parameters: the sink their parameters reach them through and
// the connection point of IParameterOwnerEvents.
class ParameterOwner : public IConnectionPointContainer, public IParameterSink {
public:
    ParameterOwner(const ParameterOwner&) = delete;
    ParameterOwner& operator=(const ParameterOwner&) = delete;

    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // IParameterSink
    HRESULT SendValue(VARIANT value, BSTR keyword) override;
    HRESULT SendValueWithUnit(VARIANT value, VARIANT units, BSTR keyword) override;
    HRESULT NotifyParameterChanged(LONG dispid) override;
    HRESULT GetRangeCollection(IRangeCollection** ranges) override;
    HRESULT GetOwnerType(BSTR* ownerType) override;
    HRESULT IsOwnerOnline(VARIANT_BOOL* online) override;
    std::recursive_mutex& ModelLock() override;

    // The class of an object inside the model is none that can be created.
    HRESULT GetClassID(CLSID* clsid);

    // Fires ParameterChanged for a value that is no parameter (701, 702, 10, 700).
    HRESULT FireParameterChanged(LONG dispid) { return NotifyParameterChanged(dispid); }
    tq::com::ConnectionPoint<IParameterOwnerEvents>& ownerEvents() { return ownerEvents_; }

protected:
    ParameterOwner() : ownerEvents_(this) {}
    ~ParameterOwner() = default;

    virtual CAmplifier& OwnerAmplifier() const = 0;
    // The channel of the owner's set commands (0: the amplifier itself).
    virtual LONG CommandChannel() const = 0;
    virtual RangeSection Section() const = 0;
    // The first key of the owner's ranges; called with the lock held.
    virtual std::u16string OwnerType() const = 0;

    tq::com::ConnectionPoint<IParameterOwnerEvents> ownerEvents_;
};

} // namespace tq::device_model
