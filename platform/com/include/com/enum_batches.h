#pragma once

// Walking a client's enumerator of variants (IEnumVARIANT) a batch at a time.

#include "com/dispatch.h"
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

// Calls each(Interface*) for every object of a model's enumerator of variants that answers
// Interface; other items are passed over.
template <class Interface, class F>
void ForEachEnumeratedObject(IUnknown* enumerator, F&& each) {
    ForEachItem(enumerator, [&](const VARIANT& item) {
        IUnknown* element = nullptr;
        if (item.vt == VT_DISPATCH) {
            element = item.pdispVal;
        } else if (item.vt == VT_UNKNOWN) {
            element = item.punkVal;
        }
        if (const ComPtr<Interface> object = ComPtr<Interface>::query(element); object != nullptr) {
            each(object.get());
        }
        return S_OK;
    });
}

} // namespace tq::com
