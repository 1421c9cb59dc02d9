// Copying the setup of another amplifier object with the same serial number.

#include "amplifier.h"

#include "com/com_error.h"

#include <array>
#include <vector>

namespace tq::device_model {
namespace {

struct TransducerSetup {
    Variant correction, cableLength, lumivoVoltage, inputFloating, supply, sensitivity;
    std::u16string units;
    std::u16string position;
};

struct ChannelSetup {
    std::u16string type;
    std::u16string auxType;
    Variant auxSetting;
    Variant lowerLimit, upperLimit, outputFloating, outputSensitivity;
    TransducerSetup transducer;
};

struct AmplifierSetup {
    LONG serial = 0;
    std::u16string type;
    LONG channels = 0;
    Variant polarisedSupply;
    std::array<ChannelSetup, tq::zelka::kMaxChannels> channel;
};

AmplifierSetup Snapshot(CAmplifier& amplifier) {
    std::lock_guard lock(amplifier.lock());
    AmplifierSetup setup;
    setup.serial = amplifier.serial();
    setup.type = amplifier.type();
    setup.channels = amplifier.numberOfChannels();
    setup.polarisedSupply = amplifier.Parameter(kPolarisedSupply)->value();
    for (LONG k = 1; k <= setup.channels; ++k) {
        CChannel& source = amplifier.channel(k);
        ChannelSetup& out = setup.channel[static_cast<std::size_t>(k - 1)];
        out.type = source.type();
        out.auxType = source.AuxFilterType();
        out.auxSetting = source.AuxFilterParameter().value();
        out.lowerLimit = source.Parameter(kLowerFrequencyLimit)->value();
        out.upperLimit = source.Parameter(kUpperFrequencyLimit)->value();
        out.outputFloating = source.Parameter(kOutputFloating)->value();
        out.outputSensitivity = source.Parameter(kOutputSensitivity)->value();
        CTransducer& transducer = source.transducer();
        out.transducer.correction = transducer.Parameter(kApplicationCorrection)->value();
        out.transducer.cableLength = transducer.Parameter(kCableLength)->value();
        out.transducer.lumivoVoltage = transducer.Parameter(kLumivoVoltage)->value();
        out.transducer.inputFloating = transducer.Parameter(kInputFloating)->value();
        out.transducer.supply = transducer.Parameter(kSupply)->value();
        out.transducer.sensitivity = transducer.sensitivity().value();
        out.transducer.units = transducer.sensitivity().units();
        out.transducer.position = transducer.position();
    }
    return setup;
}

constexpr const char* kNoMatch[] = {
    "Cannot apply setup. Type numbers do not match.",
    "Cannot apply setup. Number of channels do not match.",
    "Cannot apply setup. Channels are not compatible",
    "Cannot apply setup. Aux filters are not compatible.",
};

// Why the source cannot be applied to the target; null when it can. Every
// check comes before the first value is written.
const char* Incompatibility(const AmplifierSetup& target, const AmplifierSetup& source) {
    if (target.type != source.type) {
        return kNoMatch[0];
    }
    if (target.channels != source.channels) {
        return kNoMatch[1];
    }
    for (LONG k = 0; k < target.channels; ++k) {
        if (target.channel[k].type != source.channel[k].type) {
            return kNoMatch[2];
        }
    }
    for (LONG k = 0; k < target.channels; ++k) {
        if (target.channel[k].auxType != source.channel[k].auxType) {
            return kNoMatch[3];
        }
    }
    return nullptr;
}

// A write through the parameter's own Value (or Value2) put, so the normal
// rules apply; S_FALSE (a parameter being sent) is no failure.
void Write(CParameter& parameter, const VARIANT& value, bool secondary = false) {
    HRESULT hr = secondary ? parameter.put_Value2(value) : parameter.put_Value(value);
    ThrowIfFailed(hr, static_cast<IParameter*>(&parameter), IID_IParameter);
}

void CopyTransducer(CTransducer& target, const TransducerSetup& source) {
    Write(*target.Parameter(kApplicationCorrection), source.correction);
    Write(*target.Parameter(kCableLength), source.cableLength);
    Write(*target.Parameter(kLumivoVoltage), source.lumivoVoltage);
    Write(*target.Parameter(kInputFloating), source.inputFloating);
    Write(*target.Parameter(kSupply), source.supply);
    Write(target.sensitivity(), source.sensitivity);
    Write(target.sensitivity(), Variant(std::u16string_view(source.units)), true);
    ThrowIfFailed(target.put_Position(Bstr(source.position).get()));
    ThrowIfFailed(target.FireParameterChanged(kTransducerPosition));
    ThrowIfFailed(target.FireParameterChanged(kTransducerSetupCopied));
}

void CopyChannel(CChannel& target, const ChannelSetup& source) {
    if (source.auxType != u"NO AUX MOUNTED") {
        Write(target.AuxFilterParameter(), source.auxSetting);
    }
    CopyTransducer(target.transducer(), source.transducer);
    Write(*target.Parameter(kLowerFrequencyLimit), source.lowerLimit);
    if (source.upperLimit.vt == VT_BSTR && SysStringLen(source.upperLimit.bstrVal) != 0) {
        Write(*target.Parameter(kUpperFrequencyLimit), source.upperLimit);
    }
    Write(*target.Parameter(kOutputFloating), source.outputFloating);
    Write(target.OutputSensitivityParameter(), source.outputSensitivity);
}

} // namespace

HRESULT CAmplifier::CopySetupFromAmplifier(IAmplifier* amplifier) {
    return GuardComMethod([&]() -> HRESULT {
        CAmplifier* source = tq::com::ImplementationOf<CAmplifier>(amplifier);
        if (source == nullptr) {
            return ReportError(0, "Amplifier reference is invalid.", IID_IAmplifier);
        }
        // Each amplifier is read under its own lock, never both at once.
        const AmplifierSetup from = Snapshot(*source);
        const AmplifierSetup to = Snapshot(*this);
        if (from.serial != to.serial) {
            return S_FALSE;
        }
        if (const char* reason = Incompatibility(to, from)) {
            return ReportError(0, reason, IID_IAmplifier);
        }
        Write(polarisedSupply_, from.polarisedSupply);
        for (LONG k = 1; k <= to.channels; ++k) {
            CopyChannel(channel(k), from.channel[static_cast<std::size_t>(k - 1)]);
        }
        return S_OK;
    });
}

} // namespace tq::device_model
