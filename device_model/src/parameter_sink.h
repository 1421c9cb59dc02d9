#pragma once

#include "range_collection_if.h"

#include "com/bstr.h"
#include "com/result.h"
#include "com/unknown.h"
#include "com/variant.h"

#include <mutex>

namespace tq::device_model {

class CChannel;

// What a parameter reaches outside itself, implemented once by each owner
// (amplifier, channel, transducer, aux filter) for all of its parameters.
// The server's own interface, in no class's interface map.
struct IParameterSink : IUnknown {
    static constexpr IID iid = MakeGuid("3FBEF546-6E6E-402B-BEF5-E0F3A4F3B508");
    // One set command for the owner: amplifier parameters to channel 0, the
    // others to the owner's channel, always to the owning amplifier.
    virtual HRESULT SendValue(VARIANT value, BSTR keyword) = 0;
    // The same with the units text as the command's extra text.
    virtual HRESULT SendValueWithUnit(VARIANT value, VARIANT units, BSTR keyword) = 0;
    // ParameterChanged(dispid) on the owner's connection point. Called
    // without the model lock.
    virtual HRESULT NotifyParameterChanged(LONG dispid) = 0;
    // The owner level's range table; null when no dictionary is loaded.
    virtual HRESULT GetRangeCollection(IRangeCollection** ranges) = 0;
    // The first key of the range tables for the owner.
    virtual HRESULT GetOwnerType(BSTR* ownerType) = 0;
    virtual HRESULT IsOwnerOnline(VARIANT_BOOL* online) = 0;

    // The lock of the amplifier that holds the owner.
    virtual std::recursive_mutex& ModelLock() = 0;
    // The channel the owner belongs to (itself for a channel); null for the amplifier.
    virtual CChannel* OwningChannel() = 0;

protected:
    ~IParameterSink() = default;
};

} // namespace tq::device_model
