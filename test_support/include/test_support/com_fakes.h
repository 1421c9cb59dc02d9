#pragma once

// Making fake objects of an object model for tests: a heap object of a class with its
// interface list, held by a counted pointer, and an IDispatch that answers nothing by name.

#include "com/object.h"
#include "com/ptr.h"

#include <utility>

namespace tq::test_support {

template <class T>
using Fake = ComPtr<tq::com::ComObject<T>>;

template <class T, class... A>
Fake<T> MakeFake(A&&... args) {
    tq::com::ComObject<T>* raw = nullptr;
    tq::com::ComObject<T>::CreateInstance(&raw, std::forward<A>(args)...);
    Fake<T> object;
    object.attach(raw);
    return object;
}

// The late-bound members of a dual interface I, which fakes called early-bound never need.
template <class I>
class FakeDispatch : public I {
public:
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

} // namespace tq::test_support
