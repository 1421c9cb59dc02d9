#pragma once

#include "com/bstr.h"
#include "com/error_info.h"
#include "com/ptr.h"

#include <string>

namespace tq::device_model::testing {

// The description of the calling thread's error information; empty without one.
inline std::string ErrorDescription() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.put()) != S_OK || !info) {
        return {};
    }
    Bstr text;
    info->GetDescription(text.put());
    return text.utf8();
}

} // namespace tq::device_model::testing
