#pragma once

#include "com/dispatch.h"

namespace tq::com::detail {

// The value Invoke passes for a missing optional argument with the default
// text (null: missing, for a VARIANT argument).
HRESULT DefaultArgument(const char* text, const ArgType& type, Variant* out);

} // namespace tq::com::detail
