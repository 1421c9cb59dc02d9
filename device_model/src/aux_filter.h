/*
 * Declares the aux filter as an object that lives inside a channel and has no lock of its own.
 * Clients come in through the IAuxFilter methods, while the amplifier's code uses the plain
 * accessors with the lock already held. The ParameterOwner overrides tell the embedded parameter
 * which amplifier, channel number and range section it belongs to.
 */
#pragma once

#include "com/live_objects.h"
#include "dispatch_tables.h"
#include "parameter_owner.h"

#include "com/dispatch.h"
#include "com/error_info.h"

#include <string>

namespace tq::device_model {

// Declared only, because channel.h includes this header.
class CChannel;

// The optional filter module of a channel and its setting. Embedded in the
// channel: tq::com::CComEmbeddedObject<CAuxFilter, CChannel, IChannel>.
class CAuxFilter : public tq::com::DispatchImpl<IAuxFilter, kIAuxFilterTable>,
                   public ISupportErrorInfo,
                   public IPersistXML,
                   public ParameterOwner,
                   public tq::com::LiveObjects<CAuxFilter> {
public:
    CAuxFilter();

    // Supplied by the embedding class, so it cannot be called while the constructor of CAuxFilter
    // runs.
    virtual CChannel* GetOwner() const = 0;
    HRESULT queryInterface(REFIID iid, void** out);

    // IAuxFilter
    HRESULT get_AuxFilter(IParameter** parameter) override;
    HRESULT get_Type(BSTR* type) override;
    HRESULT SendChangedParameters() override;

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    // IPersistXML (the setup file elements)
    HRESULT LoadFromXML(tq::xml::XmlElement* pElem) override;
    HRESULT SaveToXML(tq::xml::XmlElement* pElem) override;

    CChannel* OwningChannel() override { return GetOwner(); }

    // With the amplifier's lock held:
    CParameter& setting() { return auxFilter_; }
    // The reference is good only while the lock is held, as SetType replaces the text; get_Type
    // copies it under the lock for clients.
    const std::u16string& type() const { return type_; }
    void SetType(std::u16string type) { type_ = std::move(type); }

protected:
    ~CAuxFilter() = default;

    CAmplifier& OwnerAmplifier() const override;
    LONG CommandChannel() const override;
    RangeSection Section() const override { return RangeSection::AuxFilter; }
    std::u16string OwnerType() const override { return type_; }

private:
    std::u16string type_;
    EmbeddedParameter auxFilter_;
};

} // namespace tq::device_model
