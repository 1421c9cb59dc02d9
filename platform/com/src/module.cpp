/*
 * Writes and removes the registry keys of a server module, the type library before the classes,
 * using the path of the library that contains a given address.
 */
#include "com/module.h"

namespace tq::com {

HRESULT ModuleRegisterServer(const ServerModule& module, const void* addressInModule) {
    const std::string path = ModulePathOf(addressInModule);
    if (path.empty()) {
        return E_FAIL;
    }
    if (module.typeLib != nullptr && FAILED(RegisterTypeLibKeys(*module.typeLib, path))) {
        return SELFREG_E_TYPELIB;
    }
    for (const ServerClass& entry : module.classes) {
        HRESULT hr = RegisterClassKeys(entry.registration, path);
        if (FAILED(hr)) {
            // Undoes the type library and the classes already written, while the caller still gets
            // the original error.
            ModuleUnregisterServer(module);
            return hr;
        }
    }
    return S_OK;
}

HRESULT ModuleUnregisterServer(const ServerModule& module) {
    HRESULT hr = module.typeLib != nullptr ? UnregisterTypeLibKeys(*module.typeLib) : S_OK;
    for (const ServerClass& entry : module.classes) {
        HRESULT each = UnregisterClassKeys(entry.registration);
        // Removal continues after a failure, and the first failure is the one returned.
        if (SUCCEEDED(hr)) {
            hr = each;
        }
    }
    return hr;
}

} // namespace tq::com
