// regsvr [-u] [-s] <library>: registers an in-process server library in the
// registry store (TQ_REGISTRY_DIR, else the user's), or with -u removes it.

#include "com/error_info.h"
#include "com/ptr.h"
#include "com/result.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: regsvr [-u] [-s] <library.so>\n");
    // Exit code 2 means a wrong command line; main uses 1 for a failed load or registration and 0
    // for success.
    return 2;
}

std::string Hex(HRESULT hr) {
    char text[16];
    // Ten characters and the terminator fit the 16 bytes. The cast prints a negative code by its
    // bits, as in 0x80004005.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

} // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    bool silent = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0) {
            unregister = true;
        } else if (std::strcmp(argv[i], "-s") == 0) {
            silent = true;
        } else if (argv[i][0] == '-' || library != nullptr) {
            return Usage();
        } else {
            library = argv[i];
        }
    }
    if (library == nullptr) {
        return Usage();
    }
    // A bare name would be looked for along the library search path: the
    // library meant is the file named.
    std::string path = std::strchr(library, '/') != nullptr ? library : std::string("./") + library;
    // RTLD_NOW resolves the library's symbols at once, so an unresolved function is reported here
    // and not halfway through registration.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "regsvr: cannot load %s: %s\n", library, ::dlerror());
        return 1;
    }
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto entry = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, entryName));
    if (entry == nullptr) {
        std::fprintf(stderr, "regsvr: %s has no entry point %s\n", library, entryName);
        return 1;
    }
    HRESULT hr = entry();
    if (FAILED(hr)) {
        // The general text for the code is the fallback; a non-empty description from the
        // library's error object replaces it.
        std::string why = ResultText(hr);
        ComPtr<IErrorInfo> info;
        // With no error object set the call returns S_FALSE, which SUCCEEDED would let through, so
        // the result is compared with S_OK.
        if (GetErrorInfo(0, info.put()) == S_OK && info) {
            BSTR description = nullptr;
            if (SUCCEEDED(info->GetDescription(&description)) && SysStringLen(description) > 0) {
                why = Utf8FromBstr(description);
            }
            // The caller owns the description; it starts as null, so freeing it is also fine when
            // none was delivered.
            SysFreeString(description);
        }
        std::fprintf(stderr, "regsvr: %s in %s failed: %s (%s)\n", entryName, library, why.c_str(),
                     Hex(hr).c_str());
        return 1;
    }
    // The -s option mutes only this success line; errors are still printed.
    if (!silent) {
        std::printf("%s in %s succeeded.\n", entryName, library);
    }
    return 0;
}
