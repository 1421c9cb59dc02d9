#pragma once

#include "com/unknown.h"
#include "xml/xml_document.h"

// Objects that read themselves from and write themselves into an element of a
// setup document; one identity in both object models. The element is a handle
// of the XML library, valid as long as the caller holds it.
struct IPersistXML : IUnknown {
    static constexpr IID iid = MakeGuid("7F366CD5-E559-44C6-9F8C-8134FDFE0383");
    virtual HRESULT LoadFromXML(tq::xml::XmlElement* pElem) = 0;
    virtual HRESULT SaveToXML(tq::xml::XmlElement* pElem) = 0;

protected:
    ~IPersistXML() = default;
};

inline constexpr IID IID_IPersistXML = IPersistXML::iid;
