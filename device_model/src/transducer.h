/*
 * Keeps the state of one transducer: parameters that carry their own value and are sent one by
 * one, beside plain fields for mode, position and measured resonance. COM clients come in through
 * the ITransducer methods, while the model reads and writes the same fields through inline
 * accessors that take no lock themselves. The links upwards start at GetOwner, which the embedding
 * class supplies.
 */
#pragma once

#include "com/live_objects.h"
#include "dispatch_tables.h"
#include "parameter_owner.h"

#include "com/dispatch.h"
#include "com/error_info.h"

#include <string>

namespace tq::device_model {

class CChannel;

// The settings of the transducer on a channel's input and the results of its
// mounted-resonance test. Embedded in the channel:
// tq::com::CComEmbeddedObject<CTransducer, CChannel, IChannel>.
class CTransducer : public tq::com::DispatchImpl<ITransducer, kITransducerTable>,
                    public ISupportErrorInfo,
                    public IPersistXML,
                    public ParameterOwner,
                    public tq::com::LiveObjects<CTransducer> {
public:
    CTransducer();

    // Pure, so the class cannot be created by itself. OwningChannel, OwnerAmplifier,
    // CommandChannel and OwnerType are all derived from it.
    virtual CChannel* GetOwner() const = 0;
    HRESULT queryInterface(REFIID iid, void** out);

    // ITransducer
    HRESULT get_TransducerSensitivity(IParameter** parameter) override;
    HRESULT get_Supply(IParameter** parameter) override;
    HRESULT get_CableLength(IParameter** parameter) override;
    HRESULT get_InputFloating(IParameter** parameter) override;
    HRESULT get_LumivoVoltage(IParameter** parameter) override;
    HRESULT get_ApplicationCorrection(IParameter** parameter) override;
    HRESULT get_TransducerMode(BSTR* mode) override;
    HRESULT get_Position(BSTR* position) override;
    HRESULT put_Position(BSTR position) override;
    HRESULT SendChangedParameters() override;
    HRESULT get_ChargeInjectionCalibrate(IParameter** parameter) override;
    HRESULT get_ChargeInjectionFrequency(IParameter** parameter) override;
    HRESULT PerformMRTest() override;
    HRESULT get_MRImpulseFrequency(IParameter** parameter) override;
    HRESULT get_MRDeviation(double* deviation) override;
    HRESULT get_MRMeasured(double* measured) override;

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    // IPersistXML (the setup file elements)
    HRESULT LoadFromXML(tq::xml::XmlElement* pElem) override;
    HRESULT SaveToXML(tq::xml::XmlElement* pElem) override;

    CChannel* OwningChannel() override { return GetOwner(); }

    // With the amplifier's lock held:
    CParameter* Parameter(LONG dispid);
    CParameter& sensitivity() { return sensitivity_; }
    CParameter& correction() { return correction_; }
    const std::u16string& mode() const { return mode_; }
    void SetMode(std::u16string mode) { mode_ = std::move(mode); }
    const std::u16string& position() const { return position_; }
    // There is no check here: put_Position refuses a NUL character, but a caller of this setter
    // has to have settled that itself.
    void SetPosition(std::u16string position) { position_ = std::move(position); }
    double mrMeasured() const { return mrMeasured_; }
    void SetMRMeasured(double hertz) { mrMeasured_ = hertz; }

protected:
    // Protected, so outside code cannot delete a transducer through a CTransducer pointer.
    ~CTransducer() = default;

    CAmplifier& OwnerAmplifier() const override;
    LONG CommandChannel() const override;
    RangeSection Section() const override { return RangeSection::Transducer; }
    std::u16string OwnerType() const override;

private:
    std::u16string mode_ = u"User";
    std::u16string position_;
    // In hertz, and 0.0 until SetMRMeasured stores a first result.
    double mrMeasured_ = 0.0;
    // A parameter added here also needs an entry in the constructor and in the lists of
    // Parameter() and SendChangedParameters(), which name each member by hand. Left out there, it
    // could not be found by dispid or would not be sent.
    EmbeddedParameter sensitivity_;
    EmbeddedParameter supply_;
    EmbeddedParameter cableLength_;
    EmbeddedParameter inputFloating_;
    EmbeddedParameter lumivoVoltage_;
    EmbeddedParameter correction_;
    EmbeddedParameter chargeInjectionCalibrate_;
    EmbeddedParameter chargeInjectionFrequency_;
    EmbeddedParameter impulseFrequency_;
};

} // namespace tq::device_model
