/*
 * Loads an engine's library with dlopen and looks up one function in it. LoadEngineSymbol picks
 * the path and holds one lock from the first load to the end of the lookup, while Open makes a
 * single load attempt and records why it failed. The handle is not closed again, so a function
 * handed out stays callable.
 */
#include "model_core/engine_library.h"

#include "com/registration.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace tq::model_core {

namespace {

void* Open(const std::string& path, std::string* reason) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && reason != nullptr) {
        const char* text = ::dlerror();
        *reason = text != nullptr ? text : "cannot load " + path;
    }
    return handle;
}

} // namespace

HRESULT LoadEngineSymbol(const char* library, const char* symbol, void** function,
                         std::string* reason) {
    if (library == nullptr || symbol == nullptr || function == nullptr) {
        return E_POINTER;
    }
    *function = nullptr;
    // dlerror's text is per process: one load at a time keeps each reason its own.
    static std::mutex loading;
    std::lock_guard lock(loading);
    const std::string name(library);
    void* handle = nullptr;
    if (name.find('/') == std::string::npos) {
        const std::filesystem::path beside =
            std::filesystem::path(
                tq::com::ModulePathOf(reinterpret_cast<const void*>(&LoadEngineSymbol)))
                .parent_path() /
            name;
        if (std::filesystem::exists(beside)) {
            handle = Open(beside.string(), reason);
        }
    }
    // A library found beside this code that fails to load also comes here, and if this attempt
    // fails too, its reason replaces the first one.
    if (handle == nullptr) {
        handle = Open(name, reason);
    }
    if (handle == nullptr) {
        return E_FAIL;
    }
    ::dlerror();
    // dlerror was emptied just above, so a text read after a failed lookup belongs to this dlsym
    // and not to an earlier call.
    void* found = ::dlsym(handle, symbol);
    if (found == nullptr) {
        if (reason != nullptr) {
            const char* text = ::dlerror();
            *reason = text != nullptr ? text : name + " has no " + symbol;
        }
        return E_FAIL;
    }
    *function = found;
    return S_OK;
}

} // namespace tq::model_core
