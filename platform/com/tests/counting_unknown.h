#pragma once

#include "com/com.h"

#include <atomic>

// An object on the stack that counts its references and never deletes
// itself, so a test can check that every AddRef met its Release.
class CountingUnknown : public IUnknown {
public:
    explicit CountingUnknown(bool answersDispatch = false) : answersDispatch_(answersDispatch) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        // Stands in for an automation object: its IUnknown also serves as the
        // dispatch pointer, which is all the variant code relies on.
        if (iid == IID_IUnknown || (answersDispatch_ && iid == IID_IDispatch)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }

    IDispatch* asDispatch() { return reinterpret_cast<IDispatch*>(static_cast<IUnknown*>(this)); }

    std::atomic<long> refs{1};

private:
    bool answersDispatch_;
};
