/*
 * Implements a channel's aux filter, which holds one parameter and a type text. Sending and
 * locking go through the owners: the filter asks its channel, and the channel its amplifier, for
 * the lock and the channel number that a command needs.
 */
#include "aux_filter.h"

#include "amplifier.h"
#include "channel.h"
#include "com/hand_out.h"

namespace tq::device_model {

CAuxFilter::CAuxFilter() : auxFilter_(this, kAuxFilterSetting) {}

HRESULT CAuxFilter::queryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (iid == GUID_NULL) {
        return QueryImplementation(out);
    }
    return tq::com::QueryInterfaces<CAuxFilter, IAuxFilter, IDispatch, ISupportErrorInfo,
                                    IPersistXML, IConnectionPointContainer>(this, iid, out);
}

HRESULT CAuxFilter::get_AuxFilter(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(auxFilter_, parameter);
}

HRESULT CAuxFilter::get_Type(BSTR* type) {
    std::lock_guard lock(ModelLock());
    return tq::com::CopyText(type_, type);
}

HRESULT CAuxFilter::SendChangedParameters() {
    return GuardComMethod([&]() -> HRESULT {
        VARIANT_BOOL online = VARIANT_FALSE;
        // Being offline is refused before anything is sent.
        ThrowIfFailed(IsOwnerOnline(&online));
        if (online == VARIANT_FALSE) {
            return E_UNEXPECTED;
        }
        HRESULT hr = auxFilter_.Send();
        // Send may succeed with a code other than S_OK; callers see plain S_OK for each success.
        return FAILED(hr) ? hr : S_OK;
    });
}

HRESULT CAuxFilter::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_IAuxFilter || iid == IID_IPersistXML ? S_OK : S_FALSE;
}

CAmplifier& CAuxFilter::OwnerAmplifier() const {
    // Two steps up: the filter's owner is the channel, and the channel's owner is the amplifier.
    return *GetOwner()->GetOwner();
}

LONG CAuxFilter::CommandChannel() const {
    return GetOwner()->number();
}

} // namespace tq::device_model
