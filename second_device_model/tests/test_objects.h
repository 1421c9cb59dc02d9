#pragma once

// Small helpers of the model's tests: what the calling thread's error information says, and
// an owner on the stack that counts the references of the objects it holds.

#include "com/bstr.h"
#include "com/error_info.h"
#include "com/ptr.h"
#include "com/unknown.h"

#include <string>
#include <utility>

namespace tq::rv40data::testing {

// The description and the source of the thread's error information; empty without one.
inline std::pair<std::string, std::string> LastError() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.put()) != S_OK || !info) {
        return {};
    }
    Bstr description;
    Bstr source;
    info->GetDescription(description.put());
    info->GetSource(source.put());
    return {description.utf8(), source.utf8()};
}

// Answers no interface; its count starts at 1 and it never deletes itself.
class CountingOwner : public IUnknown {
public:
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    ULONG references = 1;

protected:
    ~CountingOwner() = default;
};

} // namespace tq::rv40data::testing
