#pragma once

#include "com/guid.h"
#include "com/result.h"
#include "com/unknown.h"

namespace tq::device_model {

// How the module's class factories make the two creatable classes: plainly
// (outer null) or aggregated.
HRESULT CreateCondAmpRC(IUnknown* outer, REFIID iid, void** object);
HRESULT CreateSetupFile(IUnknown* outer, REFIID iid, void** object);

} // namespace tq::device_model
