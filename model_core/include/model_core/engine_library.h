#pragma once

// The factory of a port engine that lives in a library of its own. Both families' engine
// libraries export "CreateZelkaPort", so a process links at most one of them; a model of the
// other family loads its engine's library here (locally, so the two names never meet) and
// hands the factory to its EngineBinding:
//
//   tq::rv40::CreateZelkaPortFunction create = nullptr;
//   HRESULT hr = LoadEngineFactory(tq::rv40::kLibraryName, tq::rv40::kCreateZelkaPortSymbol,
//                                  &create, &reason);

#include "com/result.h"

#include <string>

namespace tq::model_core {

// Finds symbol in library: a path as it is, a bare file name first beside the library (or
// program) that holds this code, then where the dynamic loader looks. The library stays
// loaded for the life of the process (its engines may outlive any one model); a second
// call finds it loaded. E_FAIL with the loader's reason in *reason when it cannot be had.
HRESULT LoadEngineSymbol(const char* library, const char* symbol, void** function,
                         std::string* reason = nullptr);

template <class Function>
HRESULT LoadEngineFactory(const char* library, const char* symbol, Function* function,
                          std::string* reason = nullptr) {
    void* found = nullptr;
    const HRESULT hr = LoadEngineSymbol(library, symbol, &found, reason);
    *function = SUCCEEDED(hr) ? reinterpret_cast<Function>(found) : nullptr;
    return hr;
}

} // namespace tq::model_core
