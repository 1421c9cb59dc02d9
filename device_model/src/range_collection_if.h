#pragma once

#include "com/bstr.h"
#include "com/safearray.h"
#include "com/unknown.h"
#include "xml/xml_document.h"

// One section of the range data: for each owner type and parameter keyword
// the values a parameter may take. The server's own interface, in no class's
// interface map.
struct IRangeCollection : IUnknown {
    static constexpr IID iid = MakeGuid("44E9F067-C09D-4CB9-8E3F-2246A8DB07A7");
    virtual HRESULT Load(tq::xml::XmlElement* section) = 0;
    // A copy of the stored range for the caller, or null (S_OK) when none is stored.
    virtual HRESULT GetRange(BSTR ownerType, BSTR keyword, SAFEARRAY** range) = 0;

protected:
    ~IRangeCollection() = default;
};
