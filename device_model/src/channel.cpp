/*
 * Implements a channel as the meeting point of its own four parameters, the aux filter's setting
 * and the transducer's parameters. Parameter() finds any of these by dispid, which lets
 * acknowledgements and read-back treat the channel as one set. Values that clients read are copied
 * under the amplifier's lock, and the total gain is worked out from inputs gathered in one locked
 * step. Sending runs through transducer, aux filter and own parameters in a fixed order and stops
 * at the first failure.
 */
#include "channel.h"

#include "amplifier.h"
#include "com/hand_out.h"

namespace tq::device_model {

CChannel::CChannel(LONG number)
    : number_(number), channelEvents_(this), outputFloating_(this, kOutputFloating),
      outputSensitivity_(this, kOutputSensitivity),
      lowerFrequencyLimit_(this, kLowerFrequencyLimit),
      upperFrequencyLimit_(this, kUpperFrequencyLimit),
      transducer_(std::make_unique<EmbeddedTransducer>(this)),
      auxFilter_(std::make_unique<EmbeddedAuxFilter>(this)) {}

CChannel::~CChannel() = default;

HRESULT CChannel::queryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (iid == GUID_NULL) {
        return QueryImplementation(out);
    }
    return tq::com::QueryInterfaces<CChannel, IChannel, IDispatch, ISupportErrorInfo, IPersistXML,
                                    IConnectionPointContainer>(this, iid, out);
}

// Tries the channel's own parameters, then the aux filter's setting, and hands everything else to
// the transducer, whose answer for an unknown dispid is passed on unchanged.
CParameter* CChannel::Parameter(LONG dispid) {
    for (CParameter* parameter :
         {static_cast<CParameter*>(&outputFloating_), static_cast<CParameter*>(&outputSensitivity_),
          static_cast<CParameter*>(&lowerFrequencyLimit_),
          static_cast<CParameter*>(&upperFrequencyLimit_)}) {
        if (parameter->dispid() == dispid) {
            return parameter;
        }
    }
    if (dispid == kAuxFilterSetting) {
        return &auxFilter_->setting();
    }
    return transducer_->Parameter(dispid);
}

HRESULT CChannel::get_OutputFloating(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(outputFloating_, parameter);
}
HRESULT CChannel::get_OutputSensitivity(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(outputSensitivity_, parameter);
}
HRESULT CChannel::get_LowerFrequencyLimit(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(lowerFrequencyLimit_, parameter);
}
HRESULT CChannel::get_UpperFrequencyLimit(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(upperFrequencyLimit_, parameter);
}

HRESULT CChannel::get_Type(BSTR* type) {
    std::lock_guard lock(ModelLock());
    return tq::com::CopyText(type_, type);
}

HRESULT CChannel::get_Peak(LONG* peak) {
    return tq::com::CopyField(ModelLock(), peak_, peak);
}

HRESULT CChannel::get_Overload(LONG* overload) {
    return tq::com::CopyField(ModelLock(), overload_, overload);
}

HRESULT CChannel::get_Transducer(ITransducer** transducer) {
    return tq::com::HandOut<ITransducer>(*transducer_, transducer);
}

HRESULT CChannel::get_AuxFilter(IAuxFilter** auxFilter) {
    return tq::com::HandOut<IAuxFilter>(*auxFilter_, auxFilter);
}

// Takes no lock itself: the caller must hold the amplifier's, as get_TotalGain does. Reading all
// five inputs under one lock keeps a changed sensitivity from being combined with the old units or
// correction.
GainInputs CChannel::GainInputsLocked() {
    GainInputs inputs;
    inputs.channelType = type_;
    inputs.auxFilter = auxFilter_->setting().text();
    inputs.units = transducer_->sensitivity().units();
    inputs.sensitivity = transducer_->sensitivity().number();
    inputs.correction = transducer_->correction().number();
    return inputs;
}

HRESULT CChannel::get_TotalGain(double* gain) {
    if (gain == nullptr) {
        return E_POINTER;
    }
    std::optional<double> total;
    {
        // The lock covers only the reading and the calculation; the error report below is made
        // without it.
        std::lock_guard lock(ModelLock());
        total = TotalGain(GainInputsLocked(), outputSensitivity_.integer());
    }
    // No result leaves the caller's gain untouched and gives E_FAIL with a description.
    if (!total) {
        return ReportError(E_FAIL,
                           "No total gain: the transducer sensitivity times the application "
                           "correction is not above zero",
                           IID_IChannel);
    }
    *gain = *total;
    return S_OK;
}

HRESULT CChannel::get_Number(LONG* number) {
    if (number == nullptr) {
        return E_POINTER;
    }
    *number = number_;
    // number_ is const, so it can be read without the lock.
    return S_OK;
}

// Stops at the first failure and returns that code. What was sent before it stays sent, and the
// parameters after it are not tried.
HRESULT CChannel::SendChangedParameters() {
    return GuardComMethod([&]() -> HRESULT {
        VARIANT_BOOL online = VARIANT_FALSE;
        // A failed online query is thrown and becomes the result, which keeps it apart from the
        // plain answer "offline", E_UNEXPECTED.
        ThrowIfFailed(IsOwnerOnline(&online));
        if (online == VARIANT_FALSE) {
            return E_UNEXPECTED;
        }
        HRESULT hr = transducer_->SendChangedParameters();
        if (FAILED(hr)) {
            return hr;
        }
        hr = auxFilter_->SendChangedParameters();
        if (FAILED(hr)) {
            return hr;
        }
        // The output sensitivity goes last. Its permitted window is computed from the aux filter,
        // the transducer sensitivity and the correction, which belong to the two objects sent
        // before it.
        for (CParameter* parameter : {static_cast<CParameter*>(&lowerFrequencyLimit_),
                                      static_cast<CParameter*>(&upperFrequencyLimit_),
                                      static_cast<CParameter*>(&outputFloating_),
                                      static_cast<CParameter*>(&outputSensitivity_)}) {
            hr = parameter->Send();
            if (FAILED(hr)) {
                return hr;
            }
        }
        return S_OK;
    });
}

HRESULT CChannel::get_Amplifier(IAmplifier** amplifier) {
    return tq::com::HandOut<IAmplifier>(*GetOwner(), amplifier);
}

HRESULT CChannel::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_IChannel || iid == IID_IPersistXML ? S_OK : S_FALSE;
}

HRESULT CChannel::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    // Offers the channel's own events and those common to all parameter owners; both points belong
    // to this object.
    return tq::com::FindConnectionPointIn({&channelEvents_, &ownerEvents_}, iid, point);
}

// Compares the keyword exactly with that of each listed parameter and acknowledges the first
// match, so one acknowledgement reaches at most one parameter. An unknown keyword changes nothing.
// Events are only queued in notices, for the caller to fire later.
void CChannel::ApplySetAcknowledge(BSTR keyword, bool ok, Notices& notices) {
    // Every setting of the channel, its transducer and its aux filter; any
    // other keyword is none of theirs.
    const std::u16string_view key = BstrView(keyword);
    for (LONG dispid :
         {kLowerFrequencyLimit, kOutputFloating, kOutputSensitivity, kUpperFrequencyLimit,
          kAuxFilterSetting, kApplicationCorrection, kCableLength, kLumivoVoltage, kInputFloating,
          kSupply, kTransducerSensitivity, kMRImpulseFrequency, kChargeInjectionFrequency,
          kChargeInjectionCalibrate}) {
        // Each dispid in the list has to be one that Parameter() can find, because the result is
        // used at once. A new channel setting needs an entry both here and in that lookup.
        CParameter* parameter = Parameter(dispid);
        if (parameter->kind().keyword == key) {
            parameter->Acknowledge(ok, notices);
            return;
        }
    }
}

} // namespace tq::device_model
