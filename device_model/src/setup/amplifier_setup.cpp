/*
 * Moves identity, structure and values between live amplifier objects and the plain setup
 * structures behind the setup-file elements. The Gather functions read under the model lock, so
 * that the texts of one setup belong together. The Apply functions work in two phases: identity,
 * types and mode are set directly under the lock, then the values go through the parameters' own
 * writes after that lock is released. Inside, a refused value travels as an exception, and
 * GuardComMethod turns it into the result; values written before it stay written.
 * CreateStoredAmplifier runs both phases on a new object and then brings its values into range.
 */
#include "amplifier_setup.h"

#include "amplifier.h"
#include "parameter_kinds.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/error_info.h"
#include "com/object.h"
#include "com/variant.h"

#include <mutex>

namespace tq::device_model {

namespace {

std::string Utf8(const std::u16string& text) {
    return Utf8FromUtf16(text);
}

// The platform's default text of a value: booleans "-1" / "0", integers in decimal,
// doubles with up to 15 significant digits and "." (the file is the same in every locale).
std::string TextOf(const CParameter* parameter) {
    // A null parameter and a value that does not convert both give an empty text. Write skips
    // empty texts, so applying the gathered setup leaves such a parameter alone.
    if (parameter == nullptr) {
        return {};
    }
    const VARIANT& value = parameter->value();
    if (value.vt == VT_BSTR) {
        return Utf8FromBstr(value.bstrVal);
    }
    Variant text;
    if (FAILED(VariantChangeType(text.put(), &value, 0, VT_BSTR))) {
        return {};
    }
    return Utf8FromBstr(text.bstrVal);
}

AuxFilterSetup GatherAuxFilter(CAuxFilter& aux) {
    return {Utf8(aux.type()), TextOf(&aux.setting())};
}

// Takes no lock itself: the caller holds the model lock, either for the whole amplifier
// (GatherSetup) or for the part alone (GatherTransducerSetup). The same goes for GatherChannel and
// GatherAuxFilter.
TransducerSetup GatherTransducer(CTransducer& transducer) {
    TransducerSetup setup;
    setup.mode = Utf8(transducer.mode());
    setup.applicationCorrection = TextOf(transducer.Parameter(kApplicationCorrection));
    setup.cableLength = TextOf(transducer.Parameter(kCableLength));
    setup.lumivoVoltage = TextOf(transducer.Parameter(kLumivoVoltage));
    setup.inputFloating = TextOf(transducer.Parameter(kInputFloating));
    setup.position = Utf8(transducer.position());
    setup.supply = TextOf(transducer.Parameter(kSupply));
    setup.sensitivity = TextOf(&transducer.sensitivity());
    setup.units = Utf8(transducer.sensitivity().units());
    return setup;
}

ChannelSetup GatherChannel(CChannel& channel) {
    ChannelSetup setup;
    setup.type = Utf8(channel.type());
    setup.number = channel.number();
    setup.lowerLimit = TextOf(channel.Parameter(kLowerFrequencyLimit));
    setup.outputFloating = TextOf(channel.Parameter(kOutputFloating));
    setup.outputSensitivity = TextOf(channel.Parameter(kOutputSensitivity));
    setup.upperLimit = TextOf(channel.Parameter(kUpperFrequencyLimit));
    setup.transducer = GatherTransducer(channel.transducer());
    setup.auxFilter = GatherAuxFilter(channel.auxFilter());
    return setup;
}

// Why a parameter refused a value of a file, naming the element and its text.
[[noreturn]] void Refused(HRESULT hr, std::u16string_view keyword, const std::string& text) {
    ComPtr<IErrorInfo> info;
    // GetErrorInfo hands over the thread's error object and clears it, so the parameter's own
    // reason has to be fetched before ReportError puts the longer message in its place.
    GetErrorInfo(0, info.put());
    const std::string reason = ComError(hr, info).description();
    std::string message = "<" + Utf8FromUtf16(keyword) + "> \"" + text + "\" is not accepted";
    if (!reason.empty()) {
        message += ": " + reason;
    }
    ::ReportError(hr, message, IID_IParameter);
    // Fetches the message just stored, so that the exception carries the element, its text and the
    // reason, for example: "abc" is not accepted, followed by what the parameter reported.
    GetErrorInfo(0, info.put());
    throw ComError(hr, info);
}

// One value of a file written through its parameter, as a client writes it. An empty
// element leaves the parameter's start value.
void Write(CParameter* parameter, const SetupText& text, VARTYPE as = VT_BSTR) {
    if (parameter == nullptr || !text || text->empty()) {
        return;
    }
    Variant value{std::string_view(*text)};
    // The text is converted first where the parameter is to get another type: "10" with VT_I4
    // arrives as the integer 10, and "-1" with VT_BOOL as a true Boolean. A failed conversion
    // skips put_Value and is refused in the same way as a rejected value.
    HRESULT hr = as != VT_BSTR ? value.changeType(as) : S_OK;
    if (SUCCEEDED(hr)) {
        hr = parameter->put_Value(value);
    }
    if (FAILED(hr)) {
        Refused(hr, parameter->kind().keyword, *text);
    }
}

void ApplyAuxFilter(CAuxFilter& aux, const AuxFilterSetup& setup) {
    Write(&aux.setting(), setup.filter);
}

void ApplyTransducer(CTransducer& transducer, const TransducerSetup& setup) {
    Write(transducer.Parameter(kApplicationCorrection), setup.applicationCorrection);
    Write(transducer.Parameter(kCableLength), setup.cableLength);
    Write(transducer.Parameter(kLumivoVoltage), setup.lumivoVoltage, VT_BOOL);
    Write(transducer.Parameter(kInputFloating), setup.inputFloating, VT_BOOL);
    Write(transducer.Parameter(kSupply), setup.supply);
    Write(&transducer.sensitivity(), setup.sensitivity);
    // The units belong to the sensitivity parameter but go in through put_Value2, which Write does
    // not call. A refusal here carries the parameter's own error information, without the
    // element's name and text.
    if (setup.units && !setup.units->empty()) {
        IParameter& sensitivity = transducer.sensitivity();
        ThrowIfFailed(sensitivity.put_Value2(Variant(std::string_view(*setup.units))), &sensitivity,
                      IID_IParameter);
    }
    // Only a missing position is skipped; unlike the values above, an empty one is still passed to
    // put_Position.
    if (setup.position) {
        Bstr position(*setup.position);
        ThrowIfFailed(transducer.put_Position(position.get()));
    }
}

void ApplyChannelValues(CChannel& channel, const ChannelSetup& setup) {
    ApplyAuxFilter(channel.auxFilter(), setup.auxFilter);
    ApplyTransducer(channel.transducer(), setup.transducer);
    Write(channel.Parameter(kLowerFrequencyLimit), setup.lowerLimit);
    Write(channel.Parameter(kUpperFrequencyLimit), setup.upperLimit);
    Write(channel.Parameter(kOutputFloating), setup.outputFloating, VT_BOOL);
    Write(channel.Parameter(kOutputSensitivity), setup.outputSensitivity, VT_I4);
}

// The texts that give a channel its structure (types of the channel, of its aux filter
// module and the transducer mode); the values come after them, so that every range and
// check of the channel's type applies.
void ApplyChannelStructure(CChannel& channel, const ChannelSetup& setup) {
    // One lock spans all three changes, so a thread that takes it cannot meet the new channel type
    // with the old transducer mode. The channel type is always set, while a missing filter type or
    // mode leaves the present one.
    std::lock_guard lock(channel.ModelLock());
    channel.SetType(Utf16FromUtf8(setup.type));
    if (setup.auxFilter.type) {
        channel.auxFilter().SetType(Utf16FromUtf8(*setup.auxFilter.type));
    }
    if (setup.transducer.mode) {
        channel.transducer().SetMode(Utf16FromUtf8(*setup.transducer.mode));
    }
}

// A value that a file does not give is the parameter's start value, which may lie outside
// its range (a sensitivity of 0): held within the range as a read value is, the amplifier
// saves what it reads back on the next open.
void HoldWithinRange(std::recursive_mutex& lock, CParameter* parameter) {
    if (parameter == nullptr || !parameter->kind().clamped) {
        return;
    }
    Variant current;
    {
        // The value is copied under the lock and written back after it is released, as a client
        // would write it. The write does the clamping: if a range began at 1, a start value of 0
        // would be written as 0 and held as 1.
        std::lock_guard guard(lock);
        current = parameter->value();
    }
    const HRESULT hr = parameter->put_Value(current);
    if (FAILED(hr)) {
        Refused(hr, parameter->kind().keyword, TextOf(parameter));
    }
}

void HoldWithinRanges(CAmplifier& amplifier) {
    // Each id is tried on the amplifier, on each channel and on each transducer; where Parameter
    // gives null, HoldWithinRange does nothing. An amplifier with 4 channels makes 5 x (1 + 4 x 2)
    // = 45 tries.
    for (LONG dispid : {kDisplayContrast, kTransducerSensitivity, kCableLength,
                        kApplicationCorrection, kMRImpulseFrequency}) {
        HoldWithinRange(amplifier.lock(), amplifier.Parameter(dispid));
        for (LONG c = 1; c <= amplifier.numberOfChannels(); ++c) {
            CChannel& channel = amplifier.channel(c);
            HoldWithinRange(amplifier.lock(), channel.Parameter(dispid));
            HoldWithinRange(amplifier.lock(), channel.transducer().Parameter(dispid));
        }
    }
}

} // namespace

AmplifierSetup GatherSetup(CAmplifier& amplifier) {
    // Held over the loop too, so that the channel count and the channels read belong to the same
    // state.
    std::lock_guard lock(amplifier.lock());
    AmplifierSetup setup;
    setup.type = Utf8(amplifier.type());
    setup.tqType = Utf8(amplifier.tqTypeNo());
    setup.serial = amplifier.serial();
    setup.polarisedSupply = TextOf(amplifier.Parameter(kPolarisedSupply));
    for (LONG c = 1; c <= amplifier.numberOfChannels(); ++c) {
        setup.channels.push_back(GatherChannel(amplifier.channel(c)));
    }
    return setup;
}

ChannelSetup GatherChannelSetup(CChannel& channel) {
    std::lock_guard lock(channel.ModelLock());
    return GatherChannel(channel);
}

TransducerSetup GatherTransducerSetup(CTransducer& transducer) {
    std::lock_guard lock(transducer.ModelLock());
    return GatherTransducer(transducer);
}

AuxFilterSetup GatherAuxFilterSetup(CAuxFilter& aux) {
    std::lock_guard lock(aux.ModelLock());
    return GatherAuxFilter(aux);
}

HRESULT ApplySetup(CAmplifier& amplifier, const AmplifierSetup& setup) {
    return GuardComMethod([&] {
        {
            std::lock_guard lock(amplifier.lock());
            amplifier.SetType(Utf16FromUtf8(setup.type));
            amplifier.SetIdentity(setup.serial, Utf16FromUtf8(setup.tqType));
            // Has to come before the loop below, which asks for channels by number. The count is
            // the number of channel elements, while each target is picked by the element's own
            // number, so those numbers must fit the count: three elements serve channels 1 to 3.
            amplifier.SetNumberOfChannels(static_cast<LONG>(setup.channels.size()));
        }
        Write(amplifier.Parameter(kPolarisedSupply), setup.polarisedSupply);
        for (const ChannelSetup& channel : setup.channels) {
            CChannel& target = amplifier.channel(channel.number);
            ApplyChannelStructure(target, channel);
            ApplyChannelValues(target, channel);
        }
    });
}

HRESULT ApplyChannelSetup(CChannel& channel, const ChannelSetup& setup) {
    return GuardComMethod([&] {
        ApplyChannelStructure(channel, setup);
        ApplyChannelValues(channel, setup);
    });
}

HRESULT ApplyTransducerSetup(CTransducer& transducer, const TransducerSetup& setup) {
    return GuardComMethod([&] {
        // The mode goes in before the values, and its lock ends with this block, before
        // ApplyTransducer writes through the parameters.
        if (setup.mode) {
            std::lock_guard lock(transducer.ModelLock());
            transducer.SetMode(Utf16FromUtf8(*setup.mode));
        }
        ApplyTransducer(transducer, setup);
    });
}

HRESULT ApplyAuxFilterSetup(CAuxFilter& aux, const AuxFilterSetup& setup) {
    return GuardComMethod([&] {
        if (setup.type) {
            std::lock_guard lock(aux.ModelLock());
            aux.SetType(Utf16FromUtf8(*setup.type));
        }
        ApplyAuxFilter(aux, setup);
    });
}

// The value texts stay unset, and Write skips unset texts, so applying the result sets identity,
// types and modes but writes no parameter.
AmplifierSetup StructureOf(const AmplifierSetup& setup) {
    AmplifierSetup structure;
    structure.type = setup.type;
    structure.tqType = setup.tqType;
    structure.serial = setup.serial;
    for (const ChannelSetup& channel : setup.channels) {
        ChannelSetup bare;
        bare.type = channel.type;
        bare.number = channel.number;
        bare.auxFilter.type = channel.auxFilter.type;
        bare.transducer.mode = channel.transducer.mode;
        structure.channels.push_back(std::move(bare));
    }
    return structure;
}

HRESULT CreateStoredAmplifier(const AmplifierSetup& setup, AmplifierRef* out) {
    AmplifierObject* object = nullptr;
    if (const HRESULT hr = AmplifierObject::CreateInstance(&object); FAILED(hr)) {
        return hr;
    }
    AmplifierRef amplifier;
    // Attached at once, so that each early return below releases the object. The caller's
    // reference is assigned only after all steps have succeeded.
    amplifier.attach(object);
    if (const HRESULT hr = ApplySetup(*amplifier, setup); FAILED(hr)) {
        return hr;
    }
    // Runs last because the ranges depend on the structure, and because only now is it settled
    // which parameters still have their start values.
    if (const HRESULT hr = GuardComMethod([&] { HoldWithinRanges(*amplifier); }); FAILED(hr)) {
        return hr;
    }
    *out = std::move(amplifier);
    return S_OK;
}

} // namespace tq::device_model
