/*
 * Implements one amplifier setting as a small state machine around a current value and the value
 * to go back to. A client write is converted to the setting's type, checked or clamped against its
 * range, stored and marked changed. Send hands it to the owner and marks it sending, and
 * Acknowledge later settles it as OK or error. Events are gathered in Notices under the owner's
 * model lock and fired once it is released, so the methods ending in Locked expect the lock to be
 * held. Changes to the transducer's values also make the channel's output sensitivity be judged
 * again.
 */
#include "parameter.h"

#include "channel.h"
#include "output_sensitivity.h"
#include "parameter_text.h"

#include "com/array_elements.h"
#include "com/com_error.h"
#include "com/safearray.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

namespace tq::device_model {
using tq::com::ArrayElements;
using tq::com::ArrayHolder;
using tq::com::ElementsOf;
using tq::com::TextArray;

namespace {

// Besides being a setting of its own, this token goes out before an integrator is switched in and
// after a transducer sensitivity is sent on an AUX4 channel.
constexpr std::u16string_view kAuxOff = u"A_O";
constexpr std::u16string_view kAuxFilterKeyword = u"A_F";

bool IsIntegrator(std::u16string_view setting) {
    return setting == u"A_S_I_F" || setting == u"A_D_I_F";
}

// Gives the VARIANT type that Convert coerces to when a parameter has no number form. The return
// after the switch is reached only by a value outside the enumeration.
VARTYPE StorageType(ValueType type) {
    switch (type) {
    case ValueType::Text:
        return VT_BSTR;
    case ValueType::Boolean:
        return VT_BOOL;
    case ValueType::Int16:
        return VT_I2;
    case ValueType::Int32:
        return VT_I4;
    case ValueType::Double:
        return VT_R8;
    }
    return VT_EMPTY;
}

// Gives the value shown before anything is read back. The type must match the parameter's own,
// because SameValue treats different VARIANT types as different values.
Variant StartValue(const ParameterKind& kind) {
    switch (kind.dispid) {
    case kDisplayContrast:
        return Variant(std::int16_t{50});
    case kInputFloating:
        return Variant(true);
    // 1.0 is neutral: the correction is a factor on the sensitivity, so zero here would leave the
    // total gain unknown.
    case kApplicationCorrection:
        return Variant(1.0);
    default:
        break;
    }
    Variant v;
    switch (kind.type) {
    case ValueType::Text:
        v.vt = VT_BSTR;
        // A null BSTR is COM's usual form of an empty string, so no allocation is needed.
        // CheckAllowed takes empty text as a value not known yet.
        v.bstrVal = nullptr;
        break;
    case ValueType::Boolean:
        return Variant(false);
    case ValueType::Int16:
        return Variant(std::int16_t{0});
    case ValueType::Int32:
        return Variant(std::int32_t{0});
    case ValueType::Double:
        return Variant(0.0);
    }
    return v;
}

// Decides whether an edit still differs from the value Undo would restore. Doubles are compared
// exactly, so even a rounding difference counts as a change.
bool SameValue(const VARIANT& a, const VARIANT& b) {
    if (a.vt != b.vt) {
        return false;
    }
    switch (a.vt) {
    case VT_BSTR:
        return BstrView(a.bstrVal) == BstrView(b.bstrVal);
    case VT_BOOL:
        return a.boolVal == b.boolVal;
    case VT_I2:
        return a.iVal == b.iVal;
    case VT_I4:
        return a.lVal == b.lVal;
    case VT_R8:
        return a.dblVal == b.dblVal;
    default:
        return true;
    }
}

} // namespace

// KindOf throws for an unknown identifier, so no parameter exists without a kind. Both values
// start equal, which fits the initial OK state: there is nothing to undo or send.
CParameter::CParameter(LONG dispid) : kind_(KindOf(dispid)) {
    value_ = StartValue(kind_);
    oldValue_ = value_;
}

std::u16string CParameter::text() const {
    return value_.vt == VT_BSTR ? std::u16string(BstrView(value_.bstrVal)) : std::u16string();
}

bool CParameter::boolean() const {
    return value_.vt == VT_BOOL && value_.boolVal == VARIANT_TRUE;
}

// Covers both integer widths; a value of another type reads as 0. number() falls back on this, so
// a text or boolean parameter gives 0.0 there.
LONG CParameter::integer() const {
    return value_.vt == VT_I2 ? value_.iVal : value_.vt == VT_I4 ? value_.lVal : 0;
}

double CParameter::number() const {
    return value_.vt == VT_R8 ? value_.dblVal : static_cast<double>(integer());
}

// A failing owner call is thrown rather than read as offline, so callers must run where exceptions
// become an HRESULT.
bool CParameter::OwnerOnline() {
    VARIANT_BOOL online = VARIANT_FALSE;
    ThrowIfFailed(GetOwner()->IsOwnerOnline(&online));
    return online != VARIANT_FALSE;
}

// Runs a member's body under the model lock; the events it gathered are fired
// after the lock is let go, also when the body failed after gathering them.
template <class F>
static HRESULT RunLocked(IParameterSink* owner, F&& body) {
    return tq::model_core::RunLocked<Notices>(owner->ModelLock(), std::forward<F>(body));
}

// Fires no events, so it takes the lock directly instead of going through RunLocked. VariantCopy
// clears the target first, so the caller must pass an initialised VARIANT.
HRESULT CParameter::get_Value(VARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    return GuardComMethod([&] {
        std::lock_guard lock(GetOwner()->ModelLock());
        return VariantCopy(value, &value_);
    });
}

HRESULT CParameter::put_Value(VARIANT value) {
    return RunLocked(GetOwner(), [&](Notices& notices) { return PutValueLocked(value, notices); });
}

HRESULT CParameter::Convert(const VARIANT& argument, Variant* converted, bool* read) {
    *read = true;
    Variant given;
    // Follows a by-reference argument to its value, so the type tests below see VT_R8, for
    // example, and not VT_BYREF | VT_R8.
    ThrowIfFailed(VariantCopyInd(given.put(), &argument));
    if (kind_.form == NumberForm::None) {
        ThrowIfFailed(given.changeType(StorageType(kind_.type), converted));
        if (kind_.type == ValueType::Boolean) {
            // Only VARIANT_TRUE is true.
            converted->boolVal = converted->boolVal == VARIANT_TRUE ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    }
    // Starts from the current value, so text without a number leaves the parameter as it is
    // instead of setting it to zero.
    double parsed = number();
    // Just these three numeric types skip the parser. Others, such as VT_UI1, are turned into text
    // first and read by the rules of the parameter's number form.
    if (given.vt == VT_I2 || given.vt == VT_I4 || given.vt == VT_R8) {
        Variant asDouble;
        ThrowIfFailed(given.changeType(VT_R8, &asDouble));
        parsed = asDouble.dblVal;
    } else {
        Variant asText;
        ThrowIfFailed(given.changeType(VT_BSTR, &asText));
        std::optional<double> written;
        ThrowIfFailed(ParseParameterNumber(kind_.form, BstrView(asText.bstrVal), &written));
        if (written) {
            parsed = *written;
        } else {
            *read = false;
        }
    }
    // NaN and infinities are refused here, because the range comparison and the clamp that follow
    // give no useful answer for NaN.
    if (!std::isfinite(parsed)) {
        return E_INVALIDARG;
    }
    // Fractions are cut towards zero, so 12.9 becomes 12 and -12.9 becomes -12. The range test
    // must come before the cast, since casting a double that does not fit is undefined behaviour.
    if (kind_.type == ValueType::Int32) {
        const double truncated = std::trunc(parsed);
        if (truncated < std::numeric_limits<std::int32_t>::min() ||
            truncated > std::numeric_limits<std::int32_t>::max()) {
            return E_INVALIDARG;
        }
        *converted = Variant(static_cast<std::int32_t>(truncated));
    } else {
        *converted = Variant(parsed);
    }
    return S_OK;
}

// Refuses values instead of adjusting them, unlike Clamp. It covers output sensitivities and
// texts: -60 has a token and passes, while 35 lies between two steps and gives E_INVALIDARG.
HRESULT CParameter::CheckAllowed(const Variant& converted) {
    if (kind_.dispid == kOutputSensitivity) {
        // Only levels with a token can ever be sent.
        return OutputSensitivityToken(converted.lVal).empty() ? E_INVALIDARG : S_OK;
    }
    if (kind_.type != ValueType::Text) {
        return S_OK;
    }
    const std::u16string_view text = BstrView(converted.bstrVal);
    if (text.empty()) {
        return S_OK; // "not known yet", as before the first read-back
    }
    if (!IsWireSafeText(text)) {
        return E_INVALIDARG;
    }
    ArrayHolder range;
    ThrowIfFailed(RangeLocked(range.put()));
    // Without a stored range there is nothing to compare with, so text that passed the wire check
    // is accepted.
    if (range.get() == nullptr) {
        return S_OK;
    }
    ArrayElements elements = ElementsOf(range.get());
    // The lower bound tells the kinds of range apart: 1 marks a list of allowed tokens, 0 a low
    // and high pair, which Clamp handles. Other bounds put no limit on the text.
    if (elements.lowerBound != 1) {
        return S_OK;
    }
    for (const Variant& element : elements.items) {
        if (element.vt == VT_BSTR && BstrView(element.bstrVal) == text) {
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

namespace {

// The dictionary refuses intervals outside the type; this never casts what does not fit.
template <class I>
I ClampInteger(I value, double low, double high) {
    // The limits are rounded inwards so that the result is a whole number inside the interval: for
    // 0.5 to 9.7 they become 1 and 9, and a value of 12 gives 9.
    const double lowest =
        std::max(std::ceil(low), static_cast<double>(std::numeric_limits<I>::min()));
    const double highest =
        std::min(std::floor(high), static_cast<double>(std::numeric_limits<I>::max()));
    // No whole number fits, as with 0.2 to 0.8, where the limits become 1 and 0. The value is then
    // kept.
    if (lowest > highest) {
        return value;
    }
    return static_cast<I>(std::min(std::max(static_cast<double>(value), lowest), highest));
}

} // namespace

// Pulls a number into the stored interval without telling the caller. It applies to kinds flagged
// as clamped and changes nothing when the range is missing, is not a pair of texts based at 0, or
// holds a limit that is no number.
HRESULT CParameter::Clamp(Variant* converted) {
    if (!kind_.clamped) {
        return S_OK;
    }
    ArrayHolder range;
    ThrowIfFailed(RangeLocked(range.put()));
    if (range.get() == nullptr) {
        return S_OK;
    }
    ArrayElements elements = ElementsOf(range.get());
    if (elements.lowerBound != 0 || elements.items.size() != 2 || elements.items[0].vt != VT_BSTR ||
        elements.items[1].vt != VT_BSTR) {
        return S_OK;
    }
    std::optional<double> low = RangeNumber(BstrView(elements.items[0].bstrVal));
    std::optional<double> high = RangeNumber(BstrView(elements.items[1].bstrVal));
    if (!low || !high) {
        return S_OK;
    }
    switch (converted->vt) {
    case VT_R8:
        converted->dblVal = std::min(std::max(converted->dblVal, *low), *high);
        break;
    case VT_I4:
        converted->lVal = ClampInteger(converted->lVal, *low, *high);
        break;
    case VT_I2:
        converted->iVal = ClampInteger(converted->iVal, *low, *high);
        break;
    default:
        break;
    }
    return S_OK;
}

// The shared path of a client write. Conversion and checks work on a local copy, so a refused
// value leaves the stored value, the state and the notices untouched.
HRESULT CParameter::PutValueLocked(const VARIANT& argument, Notices& notices) {
    // A value on its way to the amplifier must not change before Acknowledge settles it. S_FALSE
    // is a success code, so a caller testing only FAILED does not notice that the write was
    // skipped.
    if (state_ == PARAMETER_SENDING) {
        return S_FALSE;
    }
    Variant converted;
    bool read = true;
    HRESULT hr = Convert(argument, &converted, &read);
    if (FAILED(hr)) {
        return hr;
    }
    hr = CheckAllowed(converted);
    if (FAILED(hr)) {
        return hr;
    }
    // Text without a number yielded the current value, which is kept as it is, even if it lies
    // outside the interval.
    if (read) {
        ThrowIfFailed(Clamp(&converted));
    }
    // The undo point is taken only when leaving OK. Writing 20 and then 30 over an accepted 10
    // keeps 10 as the old value, so Undo goes back to 10 and not to 20.
    if (state_ == PARAMETER_OK) {
        oldValue_ = value_;
        oldUnits_ = units_;
    }
    value_ = std::move(converted);
    bool setChanged = false;
    // Offline, the value is stored without becoming a pending change. An invalidated parameter
    // keeps its state, because Send already accepts it and writing the old value back must not
    // cancel that resend.
    if (OwnerOnline() && state_ != PARAMETER_INVALIDATED) {
        if (!SameValue(value_, oldValue_)) {
            setChanged = true;
        } else if (state_ == PARAMETER_CHANGED) {
            // Writing the old value back cancels the edit. A transducer sensitivity also needs its
            // old units, or a change of units still waiting to be sent would be lost.
            if (kind_.dispid != kTransducerSensitivity || units_ == oldUnits_) {
                state_ = PARAMETER_OK;
            }
        } else if (state_ == PARAMETER_ERROR || state_ == PARAMETER_OUT_OF_BOUNDS) {
            // After an error or an out-of-bounds verdict, writing the same value again counts as a
            // change, so that Send will take it.
            setChanged = true;
        }
        if (setChanged) {
            state_ = PARAMETER_CHANGED;
        }
    }
    if (setChanged) {
        // These settings bear on the channel's output sensitivity, which may now lie inside or
        // outside its allowed window.
        switch (kind_.dispid) {
        case kTransducerSensitivity:
        case kCableLength:
        case kApplicationCorrection:
            RevalidateOutputSensitivity(notices);
            break;
        case kAuxFilterSetting:
            if (CChannel* channel = GetOwner()->OwningChannel();
                channel != nullptr && channel->AuxFilterType() == u"AUX4") {
                // The order matters. Invalidating first marks the output sensitivity for
                // resending; validating then replaces that state with out of bounds if the value
                // no longer fits the window.
                channel->OutputSensitivityParameter().InvalidateLocked(notices);
                channel->OutputSensitivityParameter().ValidateLocked(notices);
            }
            break;
        default:
            break;
        }
    }
    // Added even when the value and state stayed the same, so clients hear of each accepted write.
    notices.Add(GetOwner(), kind_.dispid);
    if (kind_.dispid == kMRImpulseFrequency) {
        notices.Add(GetOwner(), kMRDeviation);
    }
    return S_OK;
}

void CParameter::RevalidateOutputSensitivity(Notices& notices) {
    if (CChannel* channel = GetOwner()->OwningChannel()) {
        channel->OutputSensitivityParameter().ValidateLocked(notices);
    }
}

HRESULT CParameter::get_State(LONG* state) {
    if (state == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(GetOwner()->ModelLock());
    *state = state_;
    return S_OK;
}

// Restores value and units together. Nothing happens in the OK state, while a command is under way
// or when the value is out of bounds. An invalidated parameter gets its old value back but stays
// invalidated, so it can still be sent.
HRESULT CParameter::Undo() {
    return RunLocked(GetOwner(), [&](Notices& notices) -> HRESULT {
        if (state_ == PARAMETER_OK || state_ == PARAMETER_SENDING ||
            state_ == PARAMETER_OUT_OF_BOUNDS) {
            return S_FALSE;
        }
        value_ = oldValue_;
        units_ = oldUnits_;
        if (state_ == PARAMETER_CHANGED) {
            state_ = PARAMETER_OK;
        } else if (state_ == PARAMETER_ERROR) {
            // So that the next Send puts the restored value on the amplifier.
            state_ = PARAMETER_INVALIDATED;
        }
        if (kind_.dispid == kTransducerSensitivity || kind_.dispid == kApplicationCorrection) {
            RevalidateOutputSensitivity(notices);
        }
        notices.Add(GetOwner(), kind_.dispid);
        return S_OK;
    });
}

// The caller owns the returned BSTR and must free it with SysFreeString.
HRESULT CParameter::get_ID(BSTR* keyword) {
    if (keyword == nullptr) {
        return E_POINTER;
    }
    *keyword = SysAllocStringView(kind_.keyword);
    return *keyword == nullptr ? E_OUTOFMEMORY : S_OK;
}

// Sends only a pending value. A value the amplifier refused is in the error state and gives
// S_FALSE here until it is written again, undone or sent with ForceSend.
HRESULT CParameter::Send() {
    return RunLocked(GetOwner(), [&](Notices& notices) -> HRESULT {
        if (!OwnerOnline()) {
            return E_UNEXPECTED;
        }
        if (state_ != PARAMETER_CHANGED && state_ != PARAMETER_INVALIDATED) {
            return S_FALSE;
        }
        return ForceSendLocked(notices);
    });
}

// Skips the test of the state but still needs the owner to be online, so a value that is already
// OK can be sent again.
HRESULT CParameter::ForceSend() {
    return RunLocked(GetOwner(), [&](Notices& notices) { return ForceSendLocked(notices); });
}

// Builds the command and hands it to the owner. The state becomes sending only after the owner has
// taken the command; the outcome arrives later through Acknowledge.
HRESULT CParameter::ForceSendLocked(Notices& notices) {
    if (!OwnerOnline()) {
        return E_UNEXPECTED;
    }
    IParameterSink* owner = GetOwner();
    Bstr keyword(kind_.keyword);
    Variant command = value_;
    // Output sensitivity is kept as a number but travels as a token: -60 is sent as "O_S_1M".
    if (kind_.dispid == kOutputSensitivity) {
        std::u16string_view token = OutputSensitivityToken(value_.lVal);
        if (token.empty()) {
            return E_INVALIDARG;
        }
        command = Variant(token);
    }
    if (kind_.dispid == kAuxFilterSetting && IsIntegrator(text())) {
        // An integrator is switched in from "off" only.
        HRESULT hr = owner->SendValue(Variant(kAuxOff), Bstr(kAuxFilterKeyword).get());
        if (FAILED(hr)) {
            return hr;
        }
    }
    HRESULT hr =
        kind_.dispid == kTransducerSensitivity
            ? owner->SendValueWithUnit(command, Variant(std::u16string_view(units_)), keyword.get())
            : owner->SendValue(command, keyword.get());
    if (FAILED(hr)) {
        // Nothing went out: the change stays pending, not "sending".
        return hr;
    }
    state_ = PARAMETER_SENDING;
    notices.Add(owner, kind_.dispid);
    if (kind_.dispid == kTransducerSensitivity) {
        CChannel* channel = owner->OwningChannel();
        // On an AUX4 channel a new sensitivity is followed by switching the aux filter off. The
        // filter parameter still holds the client's setting, so it is invalidated, even if this
        // send fails, and a later Send can restore the setting.
        if (channel != nullptr && channel->AuxFilterType() == u"AUX4") {
            hr = owner->SendValue(Variant(kAuxOff), Bstr(kAuxFilterKeyword).get());
            channel->AuxFilterParameter().InvalidateLocked(notices);
            if (FAILED(hr)) {
                return hr;
            }
        }
    }
    return S_OK;
}

// The second value is the units of a transducer sensitivity or the derived unit of an output
// sensitivity. Other parameters give an empty VARIANT and S_OK. The caller's VARIANT is cleared
// first, so it must be initialised.
HRESULT CParameter::get_Value2(VARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    return GuardComMethod([&] {
        std::lock_guard lock(GetOwner()->ModelLock());
        VariantClear(value);
        if (kind_.dispid == kTransducerSensitivity) {
            return Variant(std::u16string_view(units_)).detach(value);
        }
        if (kind_.dispid == kOutputSensitivity) {
            CChannel* channel = GetOwner()->OwningChannel();
            GainInputs inputs = channel->GainInputsLocked();
            return Variant(OutputUnit(inputs.units, inputs.auxFilter)).detach(value);
        }
        return S_OK;
    });
}

// Only the transducer sensitivity has a second value to store. For other parameters the argument
// is not used, and the call just settles the state: an edit equal to the old value becomes OK, an
// error or out-of-bounds state becomes changed.
HRESULT CParameter::put_Value2(VARIANT value) {
    return RunLocked(GetOwner(), [&](Notices& notices) -> HRESULT {
        if (state_ == PARAMETER_SENDING) {
            return S_FALSE;
        }
        if (kind_.dispid == kTransducerSensitivity) {
            return PutUnitsLocked(value, notices);
        }
        if (state_ == PARAMETER_OK) {
            oldValue_ = value_;
        }
        if (OwnerOnline()) {
            if (state_ == PARAMETER_CHANGED && SameValue(value_, oldValue_)) {
                state_ = PARAMETER_OK;
            } else if (state_ == PARAMETER_ERROR || state_ == PARAMETER_OUT_OF_BOUNDS) {
                state_ = PARAMETER_CHANGED;
            }
        }
        notices.Add(GetOwner(), kind_.dispid);
        return S_OK;
    });
}

HRESULT CParameter::PutUnitsLocked(const VARIANT& argument, Notices& notices) {
    Variant given;
    ThrowIfFailed(VariantCopyInd(given.put(), &argument));
    Variant asText;
    ThrowIfFailed(given.changeType(VT_BSTR, &asText));
    const std::u16string units(BstrView(asText.bstrVal));
    // Empty units skip both checks and are stored, like empty text in CheckAllowed.
    if (!units.empty()) {
        if (!IsWireSafeText(units)) {
            return E_INVALIDARG;
        }
        ArrayHolder allowed;
        ThrowIfFailed(StoredRange(u"T_S_Units", allowed.put()));
        if (allowed.get() != nullptr) {
            ArrayElements elements = ElementsOf(allowed.get());
            // Only a range based at 1 is a list of allowed units. For another base this starts as
            // true, so the search cannot refuse the units.
            bool found = elements.lowerBound != 1;
            for (const Variant& element : elements.items) {
                found = found || (element.vt == VT_BSTR && BstrView(element.bstrVal) == units);
            }
            if (!found) {
                return E_INVALIDARG;
            }
        }
    }
    // Value and units are saved as a pair, so Undo never joins a value with units from another
    // edit.
    if (state_ == PARAMETER_OK) {
        oldValue_ = value_;
        oldUnits_ = units_;
    }
    units_ = units;
    if (OwnerOnline() && state_ != PARAMETER_INVALIDATED) {
        if (units_ != oldUnits_ || state_ == PARAMETER_ERROR || state_ == PARAMETER_OUT_OF_BOUNDS) {
            state_ = PARAMETER_CHANGED;
            RevalidateOutputSensitivity(notices);
        } else if (state_ == PARAMETER_CHANGED && SameValue(value_, oldValue_)) {
            state_ = PARAMETER_OK;
        }
    }
    notices.Add(GetOwner(), kTransducerSensitivity);
    // The output sensitivity's second value is derived from these units, so its clients must read
    // it again.
    notices.Add(GetOwner(), kOutputSensitivity);
    return S_OK;
}

HRESULT CParameter::get_Range(SAFEARRAY** range) {
    if (range == nullptr) {
        return E_POINTER;
    }
    *range = nullptr;
    return GuardComMethod([&] {
        std::lock_guard lock(GetOwner()->ModelLock());
        return RangeLocked(range);
    });
}

// Picks the source of the range: a fixed list, the computed gain window or the owner's stored
// ranges. A null array with S_OK means that no range is known.
HRESULT CParameter::RangeLocked(SAFEARRAY** range) {
    *range = nullptr;
    if (kind_.dispid == kPolarisedSupply) {
        *range = TextArray(1, {u"P0V", u"P200V"});
        return S_OK;
    }
    if (kind_.dispid == kOutputSensitivity) {
        return OutputSensitivityRange(range);
    }
    ThrowIfFailed(StoredRange(kind_.keyword, range));
    if (kind_.type != ValueType::Boolean || *range == nullptr) {
        return S_OK;
    }
    // "O" and "OF" are the wire's booleans; only a boolean parameter's range
    // holds booleans (a text parameter may have "OF" as one of its tokens).
    LONG lower = 0;
    // Starting below the lower bound keeps the loop from running unless SafeArrayGetUBound
    // supplies a real bound.
    LONG upper = -1;
    ThrowIfFailed(SafeArrayGetLBound(*range, 1, &lower));
    ThrowIfFailed(SafeArrayGetUBound(*range, 1, &upper));
    for (LONG index = lower; index <= upper; ++index) {
        Variant element;
        ThrowIfFailed(SafeArrayGetElement(*range, &index, element.put()));
        const std::u16string_view text =
            element.vt == VT_BSTR ? BstrView(element.bstrVal) : std::u16string_view();
        if (text == u"O" || text == u"OF") {
            Variant flag(text == u"O");
            // SafeArrayPutElement stores a copy, so the local VARIANT may be destroyed at the end
            // of each round.
            ThrowIfFailed(SafeArrayPutElement(*range, &index, &flag));
        }
    }
    return S_OK;
}

// Looks a range up by the owner's type and the given keyword. An owner without a range collection
// yields null, which callers take as no restriction.
HRESULT CParameter::StoredRange(std::u16string_view keyword, SAFEARRAY** range) {
    *range = nullptr;
    ComPtr<IRangeCollection> ranges;
    ThrowIfFailed(GetOwner()->GetRangeCollection(ranges.put()));
    if (!ranges) {
        return S_OK;
    }
    Bstr ownerType;
    ThrowIfFailed(GetOwner()->GetOwnerType(ownerType.put()));
    return ThrowIfFailed(ranges->GetRange(ownerType.get(), Bstr(keyword).get(), range));
}

// Lists the levels in the allowed window in steps of 10 dB, based at 1 like the token lists. It
// needs an owner that belongs to a channel.
HRESULT CParameter::OutputSensitivityRange(SAFEARRAY** range) {
    CChannel* channel = GetOwner()->OwningChannel();
    const OutputWindow window = channel->OutputSensitivityWindowLocked();
    // Both ends are included: a window from -60 to 20 gives 80 / 10 + 1 = 9 levels. An empty
    // window gives an array without elements, not a null one.
    const ULONG count =
        window.empty() ? 0 : static_cast<ULONG>((window.last - window.first) / 10 + 1);
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 1, count);
    if (array == nullptr) {
        return E_OUTOFMEMORY;
    }
    for (ULONG i = 0; i < count; ++i) {
        LONG index = static_cast<LONG>(i) + 1;
        // Levels are handed out as doubles although the parameter itself holds a 32-bit integer.
        Variant element(static_cast<double>(window.first + static_cast<LONG>(i) * 10));
        HRESULT hr = SafeArrayPutElement(array, &index, &element);
        if (FAILED(hr)) {
            SafeArrayDestroy(array);
            return hr;
        }
    }
    *range = array;
    return S_OK;
}

// Only the transducer sensitivity has a second range, the list of its units. Other parameters are
// refused before the pointer is looked at.
HRESULT CParameter::get_Range2(SAFEARRAY** range) {
    if (kind_.dispid != kTransducerSensitivity) {
        return E_UNEXPECTED;
    }
    if (range == nullptr) {
        return E_POINTER;
    }
    *range = nullptr;
    return GuardComMethod([&] {
        std::lock_guard lock(GetOwner()->ModelLock());
        return StoredRange(u"T_S_Units", range);
    });
}

HRESULT CParameter::Invalidate() {
    return RunLocked(GetOwner(), [&](Notices& notices) {
        InvalidateLocked(notices);
        return S_OK;
    });
}

// Marks the value for sending again without touching it or the undo point.
void CParameter::InvalidateLocked(Notices& notices) {
    state_ = PARAMETER_INVALIDATED;
    notices.Add(GetOwner(), kind_.dispid);
}

HRESULT CParameter::Validate() {
    if (kind_.dispid != kOutputSensitivity) {
        return E_UNEXPECTED;
    }
    return RunLocked(GetOwner(), [&](Notices& notices) {
        ValidateLocked(notices);
        return S_OK;
    });
}

// Compares the output sensitivity with the window its channel allows now, leaving the value itself
// alone. The owner must belong to a channel.
void CParameter::ValidateLocked(Notices& notices) {
    // Records the accepted value before a possible move to out of bounds, so that a later check
    // can tell whether the client has edited it since.
    if (state_ == PARAMETER_OK) {
        oldValue_ = value_;
    }
    const OutputWindow window = GetOwner()->OwningChannel()->OutputSensitivityWindowLocked();
    if (window.empty()) {
        // Without a usable transducer sensitivity nothing can be judged.
        return;
    }
    if (!window.contains(value_.lVal)) {
        state_ = PARAMETER_OUT_OF_BOUNDS;
        notices.Add(GetOwner(), kind_.dispid);
    } else if (state_ == PARAMETER_OUT_OF_BOUNDS) {
        // Back inside the window, an unedited value is OK again, while an edited one still has to
        // be sent. If an accepted 30 fell out because the window shrank, it returns to OK once the
        // window includes 30.
        state_ = SameValue(value_, oldValue_) ? PARAMETER_OK : PARAMETER_CHANGED;
        notices.Add(GetOwner(), kind_.dispid);
    }
}

// Leaves the undo point alone: after a refusal Undo can still restore it, and after a success the
// next edit from OK replaces it.
void CParameter::Acknowledge(bool ok, Notices& notices) {
    state_ = ok ? PARAMETER_OK : PARAMETER_ERROR;
    notices.Add(GetOwner(), kind_.dispid);
}

// An out-of-bounds value counts only if it differs from the old one, since a shifted window can
// put an unedited value there. The error state does not count, so a read-back replaces a refused
// value.
bool CParameter::HasPendingEdit() const {
    return state_ == PARAMETER_CHANGED || state_ == PARAMETER_SENDING ||
           state_ == PARAMETER_INVALIDATED ||
           (state_ == PARAMETER_OUT_OF_BOUNDS && !SameValue(value_, oldValue_));
}

void CParameter::SetReadBack(const VARIANT& value) {
    // If the client changed 10 to 20 and the amplifier reports 12, the client keeps seeing 20 and
    // Undo now leads to 12.
    if (HasPendingEdit()) {
        oldValue_ = value;
    } else {
        value_ = value;
    }
}

void CParameter::SetReadBackUnits(std::u16string units) {
    if (HasPendingEdit()) {
        oldUnits_ = std::move(units);
    } else {
        units_ = std::move(units);
    }
}

// Wraps get_Range, which does its own locking. On success the VARIANT takes over the array, so
// clearing it frees the array; on failure it stays empty.
HRESULT CParameter::get_RangeAsVariant(VARIANT* range) {
    if (range == nullptr) {
        return E_POINTER;
    }
    VariantClear(range);
    SAFEARRAY* array = nullptr;
    HRESULT hr = get_Range(&array);
    if (SUCCEEDED(hr)) {
        range->vt = VT_ARRAY | VT_VARIANT;
        range->parray = array;
    }
    return hr;
}

HRESULT CParameter::get_Range2AsVariant(VARIANT* range) {
    if (range == nullptr) {
        return E_POINTER;
    }
    VariantClear(range);
    SAFEARRAY* array = nullptr;
    HRESULT hr = get_Range2(&array);
    if (SUCCEEDED(hr)) {
        range->vt = VT_ARRAY | VT_VARIANT;
        range->parray = array;
    }
    return hr;
}

HRESULT CParameter::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_IParameter ? S_OK : S_FALSE;
}

} // namespace tq::device_model
