#pragma once

// Registers the class of a fake root object in the process's class table for the lifetime of
// the registration: a creation by the class identifier hands out the fake, or fails while
// none is registered (Withdraw).

#include "com/class_factory.h"
#include "com/create.h"
#include "com/object.h"
#include "com/ptr.h"

#include <utility>

namespace tq::test_support {

template <class T>
class FakeClassRegistration {
public:
    FakeClassRegistration(REFCLSID clsid, ComPtr<tq::com::ComObject<T>> object) {
        Current() = std::move(object);
        static tq::com::ClassFactory factory(&Create);
        CoRegisterClassObject(clsid, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
    }
    ~FakeClassRegistration() {
        CoRevokeClassObject(cookie_);
        Current() = nullptr;
    }
    FakeClassRegistration(const FakeClassRegistration&) = delete;
    FakeClassRegistration& operator=(const FakeClassRegistration&) = delete;

    // No object can be created from now on.
    static void Withdraw() { Current() = nullptr; }

private:
    static ComPtr<tq::com::ComObject<T>>& Current() {
        static ComPtr<tq::com::ComObject<T>> object;
        return object;
    }
    static HRESULT Create(IUnknown*, REFIID iid, void** out) {
        if (!Current()) {
            *out = nullptr;
            return E_OUTOFMEMORY;
        }
        return Current()->QueryInterface(iid, out);
    }
    DWORD cookie_ = 0;
};

} // namespace tq::test_support
