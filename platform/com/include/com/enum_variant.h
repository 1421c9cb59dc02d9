#pragma once

#include "com/export.h"
#include "com/ptr.h"
#include "com/result.h"
#include "com/unknown.h"
#include "com/variant.h"

#include <vector>

struct IEnumVARIANT : IUnknown {
    static constexpr IID iid = MakeGuid("00020404-0000-0000-C000-000000000046");
    // Copies up to count elements into items; S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** copy) = 0;

protected:
    ~IEnumVARIANT() = default;
};

namespace tq::com {

// An enumerator over items as they are now: later changes of the collection
// they came from do not reach it, and every item it holds keeps its object
// alive. owner, when given, is held as long as the enumerator and its clones.
TQ_COM_API HRESULT CreateEnumVariant(std::vector<Variant> items, IUnknown* owner,
                                     IEnumVARIANT** out);

} // namespace tq::com
