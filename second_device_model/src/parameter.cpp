/*
 * Keeps one setting of an amplifier: the value, the value Undo returns to, and a state that says
 * how it stands to the device. A write goes through SetValue, which holds it against the
 * descriptor's range and marks it changed; Send passes it to the owner as a command, and
 * CommandCompleted settles it as in step or failed. mutex_ guards value_, previous_ and state_ and
 * is let go before each call to the owner, since a notice may bring a client back to read the
 * parameter.
 */
#include "parameter.h"

#include "method_guard.h"
#include "value_equality.h"

#include "com/array_elements.h"
#include "com/bstr.h"
#include "com/com_error.h"
#include "com/hand_out.h"
#include "com/safearray.h"

#include <algorithm>

namespace tq::rv40data {

namespace {

MethodName Method(const char* source) {
    return {source, IID_IParameter};
}

// The range as clients get it: lower bound 1.
SAFEARRAY* RangeArray(const std::vector<Variant>& range) {
    return tq::com::VariantArray(1, range);
}

// A new Variant is VT_EMPTY, so this is true of a value not yet set; VT_NULL counts the same.
bool IsEmptyValue(const VARIANT& value) {
    return value.vt == VT_EMPTY || value.vt == VT_NULL;
}

// Compares strings exactly, so True is taken and true is not; a variant of another type does not
// match.
bool IsText(const VARIANT& value, std::u16string_view text) {
    return value.vt == VT_BSTR && BstrView(value.bstrVal) == text;
}

} // namespace

Parameter::Parameter(ParameterOwner& owner, const ParameterDescriptor& descriptor, LONG channel)
    : owner_(owner), descriptor_(descriptor), channel_(channel) {}

// An empty range holds nothing, so a parameter with one refuses each value.
bool Parameter::InRange(const VARIANT& value) const {
    return std::any_of(descriptor_.range.begin(), descriptor_.range.end(),
                       [&](const Variant& element) { return ValuesEqual(element, value); });
}

// The type is tested first, so only a boolean in the range keeps a boolean from being mapped to
// text.
bool Parameter::RangeHoldsBoolean(const VARIANT& value) const {
    return std::any_of(descriptor_.range.begin(), descriptor_.range.end(),
                       [&](const Variant& element) {
                           return element.vt == VT_BOOL && ValuesEqual(element, value);
                       });
}

void Parameter::Changed() {
    owner_.ParameterChanged(static_cast<IParameter*>(this));
}

void Parameter::SetValue(const VARIANT& given, bool notify, OutOfRange rule) {
    Variant value;
    // Works on a copy that follows a VT_BYREF argument to its value, made before the lock is
    // taken.
    ThrowIfFailed(VariantCopyInd(&value, &given));
    // The multiplexer's own range holds the boolean false (off): tested before the mapping,
    // or false would become "OF", which the multiplexer does not take.
    if (value.vt == VT_BOOL && !RangeHoldsBoolean(value)) {
        // True becomes O and false OF, the codes the range is then searched for.
        value = Variant(value.boolVal != 0 ? u"O" : u"OF");
    } else if (IsText(value, u"True")) {
        value = Variant(u"O");
    } else if (IsText(value, u"False")) {
        value = Variant(u"OF");
    }
    {
        std::lock_guard lock(mutex_);
        // The value under way must stay what was sent until its completion comes.
        if (state_ == PARAMETER_SENDING) {
            throw ModelError("Cannot change parameter while sending");
        }
        if (!InRange(value)) {
            if (rule == OutOfRange::Skip) {
                // Leaves value and state as they were and gives no notice.
                return;
            }
            throw ModelError(descriptor_.range.empty()
                                 ? "This parameter cannot be changed on this amplifier."
                                 : "The value is not one of the parameter's values.",
                             E_INVALIDARG);
        }
        if (ValuesEqual(value_, value)) {
            return;
        }
        // With A in step, writing B keeps A in previous_ and marks the parameter changed; writing
        // C keeps A there; writing A again finds it equal to previous_ and puts the state back to
        // OK, so nothing is left to send.
        if (state_ == PARAMETER_CHANGED && ValuesEqual(previous_, value)) {
            state_ = PARAMETER_OK;
        } else if (state_ == PARAMETER_OK) {
            // Taken only on leaving OK, so Undo goes back to the last value in step, not to the
            // last one written.
            previous_ = value_;
            state_ = PARAMETER_CHANGED;
        }
        value_ = std::move(value);
    }
    if (notify) {
        Changed();
    }
}

// Marks the parameter as under way without sending; until CommandCompleted, SetValue and Undo
// refuse to work.
void Parameter::SetSending() {
    {
        std::lock_guard lock(mutex_);
        state_ = PARAMETER_SENDING;
    }
    Changed();
}

void Parameter::CommandCompleted(bool accepted) {
    {
        std::lock_guard lock(mutex_);
        // A refused value stays in value_ with previous_ untouched, so Undo can still restore the
        // old one.
        state_ = accepted ? PARAMETER_OK : PARAMETER_ERROR;
    }
    Changed();
}

// Takes the value without range test, notice or change of state; a failed copy raises before the
// old value is touched.
void Parameter::SetAnswered(const VARIANT& value) {
    Variant copy;
    ThrowIfFailed(VariantCopyInd(&copy, &value));
    std::lock_guard lock(mutex_);
    value_ = std::move(copy);
}

Variant Parameter::CurrentValue() const {
    std::lock_guard lock(mutex_);
    return value_;
}

PARAMETER_STATE_T Parameter::CurrentState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

HRESULT Parameter::get_Value(VARIANT* value) {
    if (AnyNull(value)) {
        return E_POINTER;
    }
    return RunMethod(Method("GetValue"), [&] {
        Variant copy = CurrentValue();
        ThrowIfFailed(copy.detach(value));
    });
}

HRESULT Parameter::put_Value(VARIANT value) {
    return RunMethod(Method("PutValue"),
                     [&] { SetValue(value, /*notify=*/true, OutOfRange::Refuse); });
}

HRESULT Parameter::get_Name(BSTR* name) {
    if (AnyNull(name)) {
        return E_POINTER;
    }
    return RunMethod(Method("GetName"), [&] { return tq::com::CopyText(descriptor_.name, name); });
}

HRESULT Parameter::get_Identifier(BSTR* identifier) {
    if (AnyNull(identifier)) {
        return E_POINTER;
    }
    return RunMethod(Method("GetIdentifier"),
                     [&] { return tq::com::CopyText(descriptor_.identifier, identifier); });
}

HRESULT Parameter::get_ValueText(BSTR* text) {
    if (AnyNull(text)) {
        return E_POINTER;
    }
    *text = nullptr;
    return RunMethod(Method("GetValueText"), [&] {
        const Variant value = CurrentValue();
        return tq::com::CopyText(ValueTextOf(CodeTextOf(value)), text);
    });
}

HRESULT Parameter::get_Amplifier(IAmplifier** amplifier) {
    if (AnyNull(amplifier)) {
        return E_POINTER;
    }
    *amplifier = nullptr;
    return RunMethod(Method("GetAmplifier"),
                     [&] { ThrowIfFailed(owner_.GetAmplifier(amplifier)); });
}

HRESULT Parameter::get_Channel(LONG* channel) {
    if (AnyNull(channel)) {
        return E_POINTER;
    }
    *channel = channel_;
    return S_OK;
}

HRESULT Parameter::get_State(PARAMETER_STATE_T* state) {
    if (AnyNull(state)) {
        return E_POINTER;
    }
    *state = CurrentState();
    return S_OK;
}

HRESULT Parameter::Undo() {
    return RunMethod(Method("Undo"), [&] {
        const bool offline = !owner_.IsOnline();
        {
            std::lock_guard lock(mutex_);
            switch (state_) {
            case PARAMETER_OK:
                // Leaves the whole body: already in step, so no notice goes out.
                return;
            case PARAMETER_SENDING:
                throw ModelError("Cannot undo parameter while sending.");
            case PARAMETER_OUT_OF_BOUNDS:
                throw ModelError("Cannot undo parameter.");
            case PARAMETER_CHANGED:
                state_ = PARAMETER_OK;
                // A setup file's value came from nowhere: blanking it would save an empty
                // element, so it stays and is taken as in step.
                if (offline && IsEmptyValue(previous_)) {
                    // With previous_ empty and value_ at O, this sets previous_ to O, and the
                    // assignment below then changes nothing.
                    previous_ = value_;
                }
                break;
            case PARAMETER_ERROR:
                // So that the next send sends the restored value.
                state_ = PARAMETER_INVALIDATED;
                break;
            case PARAMETER_INVALIDATED:
                // Restores once more and stays due for sending.
                break;
            }
            value_ = previous_;
        }
        Changed();
    });
}

HRESULT Parameter::Send() {
    return RunMethod(Method("Send"), [&] {
        if (!owner_.IsOnline()) {
            throw ModelError("Amplifier is offline. Cannot send parameter.");
        }
        Bstr keyword;
        Variant value;
        PARAMETER_STATE_T before = PARAMETER_OK;
        {
            std::lock_guard lock(mutex_);
            // Nothing goes out in the other states: OK is in step, SENDING is under way, and ERROR
            // becomes due through Undo, which makes it INVALIDATED.
            if (state_ != PARAMETER_CHANGED && state_ != PARAMETER_INVALIDATED &&
                state_ != PARAMETER_OUT_OF_BOUNDS) {
                return;
            }
            before = state_;
            if (std::u16string_view(descriptor_.identifier) == u"MODE") {
                // The mode travels in the keyword itself: MODE_DI goes out as DI, any other value
                // as EN, with an empty text as the value.
                keyword = Bstr(std::u16string_view(IsText(value_, u"MODE_DI") ? u"DI" : u"EN"));
                value = Variant(u"");
            } else {
                keyword = Bstr(std::u16string_view(descriptor_.identifier));
                value = value_;
                // The amplifier takes its multiplexer off as 0.
                if (value.vt == VT_BOOL) {
                    value = Variant(static_cast<std::int32_t>(value.boolVal != 0 ? 1 : 0));
                }
            }
            // Sending before the command goes out: its completion may come first.
            state_ = PARAMETER_SENDING;
        }
        const HRESULT hr = owner_.SendCommand(channel_, keyword.get(), value);
        if (FAILED(hr)) {
            // The port refused the command: no completion will come.
            {
                std::lock_guard lock(mutex_);
                // The lock was free during the call, so the state is put back only if nothing else
                // has moved it on.
                if (state_ == PARAMETER_SENDING) {
                    state_ = before;
                }
            }
            Changed();
            throw ModelError("The port did not take the command: " + ResultText(hr), hr);
        }
        // The completion may already have come, and a client reading the state on this notice then
        // finds its outcome instead of SENDING.
        Changed();
    });
}

HRESULT Parameter::get_Range(SAFEARRAY** range) {
    if (AnyNull(range)) {
        return E_POINTER;
    }
    *range = nullptr;
    return RunMethod(Method("GetRange"), [&] { *range = RangeArray(descriptor_.range); });
}

HRESULT Parameter::get_RangeAsVariant(VARIANT* range) {
    if (AnyNull(range)) {
        return E_POINTER;
    }
    return RunMethod(Method("GetRangeAsVariant"), [&] {
        // Built first: if this raises, the caller's variant is still as it was. VariantClear then
        // frees what it held, so the caller must pass an initialised one.
        SAFEARRAY* array = RangeArray(descriptor_.range);
        VariantClear(range);
        range->vt = VT_ARRAY | VT_VARIANT;
        range->parray = array;
    });
}

HRESULT Parameter::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_IParameter ? S_OK : S_FALSE;
}

} // namespace tq::rv40data
