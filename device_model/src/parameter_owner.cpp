/*
 * Answers the requests of parameters on behalf of the object that holds them: a value to send goes
 * to the owning amplifier with the owner's command channel, and a change is fired to the sinks on
 * the owner's connection point. The derived owner supplies the amplifier, channel, range section
 * and type text through virtual functions. Reads of the type and of the online state take the
 * amplifier's lock.
 */
#include "parameter_owner.h"

#include "amplifier.h"

namespace tq::device_model {

HRESULT ParameterOwner::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (points != nullptr) {
        *points = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT ParameterOwner::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    return tq::com::FindConnectionPointIn({&ownerEvents_}, iid, point);
}

HRESULT ParameterOwner::SendValue(VARIANT value, BSTR keyword) {
    return OwnerAmplifier().SendParameter(value, keyword, CommandChannel());
}

HRESULT ParameterOwner::SendValueWithUnit(VARIANT value, VARIANT units, BSTR keyword) {
    return GuardComMethod([&] {
        Variant text;
        ThrowIfFailed(VariantChangeType(text.put(), &units, 0, VT_BSTR));
        // The value goes as it is: only the transducer sensitivity, a number, comes here.
        return OwnerAmplifier().SendParameter(value, keyword, CommandChannel(), text.bstrVal);
    });
}

HRESULT ParameterOwner::NotifyParameterChanged(LONG dispid) {
    return ownerEvents_.fire(
        [&](IParameterOwnerEvents* sink) { return sink->ParameterChanged(dispid); });
}

HRESULT ParameterOwner::GetRangeCollection(IRangeCollection** ranges) {
    if (ranges == nullptr) {
        return E_POINTER;
    }
    return CurrentRangeCollection(Section(), ranges);
}

HRESULT ParameterOwner::GetOwnerType(BSTR* ownerType) {
    if (ownerType == nullptr) {
        return E_POINTER;
    }
    // OwnerType is read twice, for the copy and for the emptiness test, so the lock is held across
    // both.
    std::lock_guard lock(ModelLock());
    *ownerType = SysAllocStringView(OwnerType());
    // A null BSTR is also a valid empty string, so null means out of memory only when the type
    // text was not empty.
    return *ownerType == nullptr && !OwnerType().empty() ? E_OUTOFMEMORY : S_OK;
}

HRESULT ParameterOwner::IsOwnerOnline(VARIANT_BOOL* online) {
    if (online == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(ModelLock());
    *online = OwnerAmplifier().online() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT ParameterOwner::GetClassID(CLSID* clsid) {
    if (clsid == nullptr) {
        return E_POINTER;
    }
    *clsid = GUID_NULL;
    return S_OK;
}

std::recursive_mutex& ParameterOwner::ModelLock() {
    return OwnerAmplifier().lock();
}

} // namespace tq::device_model
