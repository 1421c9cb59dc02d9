#pragma once

// Walking a client's enumerator of variants (IEnumVARIANT) a batch at a time.

#include "com/enum_variant.h"
#include "com/ptr.h"
#include "com/variant.h"

namespace tq::com {

inline constexpr ULONG kEnumBatch = 64;

// Calls each(const VARIANT&) for every item, fetched kEnumBatch at a time; the first
// failure ends the walk and is the result. E_NOINTERFACE when enumerator is none.
template <class F>
HRESULT ForEachItem(IUnknown* enumerator, F&& each) {
    ComPtr<IEnumVARIANT> items = ComPtr<IEnumVARIANT>::query(enumerator);
    if (!items) {
        return E_NOINTERFACE;
    }
    for (;;) {
        Variant batch[kEnumBatch];
        ULONG fetched = 0;
        items->Next(kEnumBatch, batch, &fetched);
        if (fetched == 0) {
            return S_OK;
        }
        for (ULONG i = 0; i < fetched && i < kEnumBatch; ++i) {
            if (const HRESULT hr = each(batch[i]); FAILED(hr)) {
                return hr;
            }
        }
    }
}

} // namespace tq::com
