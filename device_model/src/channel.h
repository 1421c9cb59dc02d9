/*
 * Declares a channel, which owns its transducer and aux filter and holds its other parameters as
 * members. The state is shared between client calls, which lock for themselves, and the
 * amplifier's code, which calls the inline accessors with the lock already held. Names ending in
 * Locked mark calculations that rely on the caller's lock. Parameters reach the amplifier and the
 * command channel through the ParameterOwner overrides.
 */
#pragma once

#include "aux_filter.h"
#include "com/live_objects.h"
#include "dispatch_tables.h"
#include "output_sensitivity.h"
#include "parameter_owner.h"
#include "transducer.h"

#include "com/connection_point.h"
#include "com/dispatch.h"
#include "com/error_info.h"

#include <memory>
#include <string>

namespace tq::device_model {

class CAmplifier;

// One channel of an amplifier with its transducer and aux filter. Embedded in
// the amplifier: tq::com::CComEmbeddedObject<CChannel, CAmplifier, IAmplifier>.
class CChannel : public tq::com::DispatchImpl<IChannel, kIChannelTable>,
                 public ISupportErrorInfo,
                 public IPersistXML,
                 public ParameterOwner,
                 public tq::com::LiveObjects<CChannel> {
public:
    explicit CChannel(LONG number);
    ~CChannel();

    // Pure here and supplied by the embedding class; the channel itself stores no pointer to its
    // amplifier.
    virtual CAmplifier* GetOwner() const = 0;
    HRESULT queryInterface(REFIID iid, void** out);

    // IChannel
    HRESULT get_OutputFloating(IParameter** parameter) override;
    HRESULT get_OutputSensitivity(IParameter** parameter) override;
    HRESULT get_LowerFrequencyLimit(IParameter** parameter) override;
    HRESULT get_UpperFrequencyLimit(IParameter** parameter) override;
    HRESULT get_Type(BSTR* type) override;
    HRESULT get_Peak(LONG* peak) override;
    HRESULT get_Overload(LONG* overload) override;
    HRESULT get_Transducer(ITransducer** transducer) override;
    HRESULT get_AuxFilter(IAuxFilter** auxFilter) override;
    HRESULT get_TotalGain(double* gain) override;
    HRESULT get_Number(LONG* number) override;
    HRESULT SendChangedParameters() override;
    HRESULT get_Amplifier(IAmplifier** amplifier) override;

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    // IPersistXML (the setup file elements)
    HRESULT LoadFromXML(tq::xml::XmlElement* pElem) override;
    HRESULT SaveToXML(tq::xml::XmlElement* pElem) override;

    // IConnectionPointContainer: IChannelEvents besides IParameterOwnerEvents.
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // A channel is its own owning channel, while the aux filter returns its owner. Code that holds
    // any ParameterOwner can thus get to the channel in the same way.
    CChannel* OwningChannel() override { return this; }

    // The acknowledgement of a set command for this channel; events go to notices.
    void ApplySetAcknowledge(BSTR keyword, bool ok, Notices& notices);

    // With the amplifier's lock held:
    LONG number() const { return number_; }
    // Covers the parameters of the transducer and the aux filter too, not just the four declared
    // below.
    CParameter* Parameter(LONG dispid);
    CParameter& OutputSensitivityParameter() { return outputSensitivity_; }
    CParameter& AuxFilterParameter() { return auxFilter_->setting(); }
    const std::u16string& AuxFilterType() const { return auxFilter_->type(); }
    CTransducer& transducer() { return *transducer_; }
    CAuxFilter& auxFilter() { return *auxFilter_; }
    // Refers to the stored text, which SetType replaces, so the reference must not be kept after
    // the lock is released.
    const std::u16string& type() const { return type_; }
    void SetType(std::u16string type) { type_ = std::move(type); }
    LONG configNumber() const { return configNumber_; }
    const std::u16string& calibrationDate() const { return calibrationDate_; }
    // Sets both values in one call, so that the number and the date always come from the same
    // configuration.
    void SetConfiguration(LONG configNumber, std::u16string calibrationDate) {
        configNumber_ = configNumber;
        calibrationDate_ = std::move(calibrationDate);
    }
    LONG peak() const { return peak_; }
    void SetPeak(LONG peak) { peak_ = peak; }
    LONG overload() const { return overload_; }
    void SetOverload(LONG flags) { overload_ = flags; }
    GainInputs GainInputsLocked();
    // Computed anew on each call and not stored, so a changed sensitivity, correction, aux filter
    // or channel type counts from the next call on.
    OutputWindow OutputSensitivityWindowLocked() {
        return OutputSensitivityWindow(GainInputsLocked());
    }

    tq::com::ConnectionPoint<IChannelEvents>& channelEvents() { return channelEvents_; }

protected:
    // Dereferences the owner directly, so a channel can be used only while it is embedded in an
    // amplifier.
    CAmplifier& OwnerAmplifier() const override { return *GetOwner(); }
    LONG CommandChannel() const override { return number_; }
    RangeSection Section() const override { return RangeSection::Channel; }
    std::u16string OwnerType() const override { return type_; }

private:
    using EmbeddedTransducer = tq::com::CComEmbeddedObject<CTransducer, CChannel, IChannel>;
    using EmbeddedAuxFilter = tq::com::CComEmbeddedObject<CAuxFilter, CChannel, IChannel>;

    // Fixed at construction. The plain values that follow can change and are guarded by the
    // amplifier's lock.
    const LONG number_;
    std::u16string type_;
    LONG configNumber_ = 0;
    std::u16string calibrationDate_;
    LONG peak_ = 0;
    LONG overload_ = 0;
    tq::com::ConnectionPoint<IChannelEvents> channelEvents_;
    EmbeddedParameter outputFloating_;
    EmbeddedParameter outputSensitivity_;
    EmbeddedParameter lowerFrequencyLimit_;
    EmbeddedParameter upperFrequencyLimit_;
    // Declared last, so the transducer and the aux filter are created after the channel's own
    // parameters and destroyed before them.
    std::unique_ptr<EmbeddedTransducer> transducer_;
    std::unique_ptr<EmbeddedAuxFilter> auxFilter_;
};

} // namespace tq::device_model
