#pragma once

#include "dispatch_tables.h"
#include "parameter_owner.h"
#include "parameter_tables.h"

#include "com/error_info.h"
#include "com/object.h"
#include "com/variant.h"

#include <mutex>

namespace tq::rv40data {

// What a write does with a value outside the parameter's range: a client's own write is
// refused with an error, so that a script learns of its mistake; copies and loads skip it.
enum class OutOfRange { Refuse, Skip };

// One settable setting of an amplifier: its value, the value before the first unsent change,
// its change state, and its descriptor. It lives inside its amplifier (as
// tq::com::EmbeddedObject<Parameter>, counted by the amplifier) and is called from client
// threads and from the engine's worker; events and the owner are called with no lock held.
class Parameter : public tq::com::DispatchImpl<IParameter, kIParameterTable>,
                  public ISupportErrorInfo {
public:
    using Interfaces = tq::com::InterfaceList<IParameter, IDispatch, ISupportErrorInfo>;

    // channel 1-16, or 0 for an amplifier-wide parameter.
    Parameter(ParameterOwner& owner, const ParameterDescriptor& descriptor, LONG channel);
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    // IParameter
    HRESULT get_Value(VARIANT* value) override;
    HRESULT put_Value(VARIANT value) override;
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_Identifier(BSTR* identifier) override;
    HRESULT get_ValueText(BSTR* text) override;
    HRESULT get_Amplifier(IAmplifier** amplifier) override;
    HRESULT get_Channel(LONG* channel) override;
    HRESULT get_State(PARAMETER_STATE_T* state) override;
    HRESULT Undo() override;
    HRESULT Send() override;
    HRESULT get_Range(SAFEARRAY** range) override;
    HRESULT get_RangeAsVariant(VARIANT* range) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    // The write of a value; raises ModelError or ComError.
    void SetValue(const VARIANT& value, bool notify, OutOfRange rule);
    // The amplifier's grouped send: state SENDING, then the event.
    void SetSending();
    // The amplifier's answer to the command: OK when accepted, ERROR when not, then the event.
    void CommandCompleted(bool accepted);
    // A value the amplifier reported: taken as it is, state and previous value untouched, no
    // event (the amplifier tells its clients).
    void SetAnswered(const VARIANT& value);

    Variant CurrentValue() const;
    PARAMETER_STATE_T CurrentState() const;
    const ParameterDescriptor& Descriptor() const noexcept { return descriptor_; }
    LONG Channel() const noexcept { return channel_; }

protected:
    ~Parameter() = default;

private:
    void Changed();
    bool InRange(const VARIANT& value) const;
    bool RangeHoldsBoolean(const VARIANT& value) const;

    ParameterOwner& owner_;
    const ParameterDescriptor& descriptor_;
    const LONG channel_;

    mutable std::mutex mutex_; // the three below
    Variant value_;
    Variant previous_;
    PARAMETER_STATE_T state_ = PARAMETER_OK;
};

} // namespace tq::rv40data
