#pragma once

#include "com/object.h"
#include "com/result.h"
#include "com/unknown.h"

struct IClassFactory : IUnknown {
    static constexpr IID iid = MakeGuid("00000001-0000-0000-C000-000000000046");
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

inline constexpr IID IID_IClassFactory = IClassFactory::iid;

namespace tq::com {

// How a factory makes one object: with outer null plainly, else aggregated.
using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);

// A class that cannot be aggregated.
template <class T>
HRESULT CreatePlain(IUnknown* outer, REFIID iid, void** object) {
    if (object != nullptr) {
        *object = nullptr;
    }
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    return ComObject<T>::Create(iid, object);
}

// A class that can be created plainly or aggregated.
template <class T>
HRESULT CreateAggregatable(IUnknown* outer, REFIID iid, void** object) {
    if (outer == nullptr) {
        return ComObject<T>::Create(iid, object);
    }
    return AggregatedObject<T>::Create(outer, iid, object);
}

// The class object of one class: one static instance per class. Its
// references only lock and unlock the module.
class ClassFactory final : public IClassFactory {
public:
    explicit constexpr ClassFactory(CreateFunction create) : create_(create) {}

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override {
        ThisModule().lock();
        return 2;
    }
    ULONG Release() override {
        ThisModule().unlock();
        return 1;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        return create_(outer, iid, object);
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock) {
            ThisModule().lock();
        } else {
            ThisModule().unlock();
        }
        return S_OK;
    }

private:
    CreateFunction create_;
};

} // namespace tq::com
