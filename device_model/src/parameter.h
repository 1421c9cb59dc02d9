#pragma once

#include "dispatch_tables.h"
#include "notices.h"
#include "parameter_kinds.h"
#include "parameter_sink.h"

#include "com/dispatch.h"
#include "com/error_info.h"
#include "com/object.h"
#include "com/variant.h"

#include <string>

namespace tq::device_model {

// One setting of an amplifier, a channel, a transducer or an aux filter: the
// value the client sees, the value before the first unsent change, the change
// state, and the way it is checked, undone and sent. It lives inside its owner
// (tq::com::CComEmbeddedObject<CParameter, IParameterSink, IParameterSink>) and reaches
// everything outside itself through the owner's IParameterSink. Every member
// takes the amplifier's lock and fires its events after letting it go.
class CParameter : public tq::com::DispatchImpl<IParameter, kIParameterTable>,
                   public ISupportErrorInfo {
public:
    using Interfaces = tq::com::InterfaceList<IParameter, IDispatch, ISupportErrorInfo>;

    explicit CParameter(LONG dispid);
    CParameter(const CParameter&) = delete;
    CParameter& operator=(const CParameter&) = delete;

    virtual IParameterSink* GetOwner() const = 0;

    // IParameter
    HRESULT get_Value(VARIANT* value) override;
    HRESULT put_Value(VARIANT value) override;
    HRESULT get_State(LONG* state) override;
    HRESULT Undo() override;
    HRESULT get_ID(BSTR* keyword) override;
    HRESULT Send() override;
    HRESULT get_Value2(VARIANT* value) override;
    HRESULT put_Value2(VARIANT value) override;
    HRESULT get_Range(SAFEARRAY** range) override;
    HRESULT get_Range2(SAFEARRAY** range) override;
    HRESULT ForceSend() override;
    HRESULT Invalidate() override;
    HRESULT Validate() override;
    HRESULT get_RangeAsVariant(VARIANT* range) override;
    HRESULT get_Range2AsVariant(VARIANT* range) override;

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    // The rest is for the owners, called with the amplifier's lock held;
    // events go to notices.
    const ParameterKind& kind() const { return kind_; }
    LONG dispid() const { return kind_.dispid; }
    LONG state() const { return state_; }
    // The value as the client sees it, in the parameter's own type.
    const Variant& value() const { return value_; }
    std::u16string text() const;
    bool boolean() const;
    LONG integer() const;
    double number() const;
    // The units of the transducer sensitivity.
    const std::u16string& units() const { return units_; }

    // The amplifier confirmed (ok) or refused the set command of this parameter.
    void Acknowledge(bool ok, Notices& notices);
    // A value read back from the amplifier, already in the parameter's type:
    // no state change, no event, no range check. A change the client made and
    // has not seen acknowledged yet (changed, sending, invalidated, or out of
    // bounds with a new value) is kept: the amplifier's value becomes the one
    // Undo goes back to.
    void SetReadBack(const VARIANT& value);
    void SetReadBackUnits(std::u16string units);
    void InvalidateLocked(Notices& notices);
    // The output sensitivity window check (401 only).
    void ValidateLocked(Notices& notices);

protected:
    ~CParameter() = default;

private:
    HRESULT PutValueLocked(const VARIANT& argument, Notices& notices);
    HRESULT PutUnitsLocked(const VARIANT& argument, Notices& notices);
    HRESULT ForceSendLocked(Notices& notices);
    // The written value in the parameter's type; *read false when a text held
    // no number (the value then stays as it is).
    HRESULT Convert(const VARIANT& argument, Variant* converted, bool* read);
    HRESULT CheckAllowed(const Variant& converted);
    HRESULT Clamp(Variant* converted);
    HRESULT RangeLocked(SAFEARRAY** range);
    HRESULT StoredRange(std::u16string_view keyword, SAFEARRAY** range);
    HRESULT OutputSensitivityRange(SAFEARRAY** range);
    bool OwnerOnline();
    bool HasPendingEdit() const;
    // Validates the channel's output sensitivity after this parameter changed.
    void RevalidateOutputSensitivity(Notices& notices);

    const ParameterKind& kind_;
    Variant value_;
    Variant oldValue_;
    LONG state_ = PARAMETER_OK;
    std::u16string units_;
    std::u16string oldUnits_;
};

} // namespace tq::device_model
