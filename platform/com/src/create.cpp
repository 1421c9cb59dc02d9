/*
 * Finds class objects, creates instances through them, and translates between class and program
 * identifiers. CoCreateInstance goes through CoGetClassObject, which looks first in the
 * process-wide table filled by CoRegisterClassObject and then loads the library named under the
 * class's InprocServer32 key. The class table and the library cache are shared by the whole
 * process, each behind its own mutex, while the initialisation count belongs to one thread.
 */
#include "com/create.h"

#include "com/bstr.h"
#include "com/ptr.h"
#include "com/taskmem.h"
#include "registry_keys.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

using tq::com::ClassKeyPath;
using tq::com::ReadClassesDefault;
using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);

struct RegisteredClass {
    DWORD cookie;
    CLSID clsid;
    ComPtr<IUnknown> factory;
};

struct ClassTable {
    std::mutex mutex;
    std::vector<RegisteredClass> classes;
    // The first registration gets cookie 1, and a revoked cookie is not handed out again until the
    // counter wraps.
    DWORD nextCookie = 1;
};

// Built on first use, so a registration made by another static initialiser already finds a
// constructed table.
ClassTable& Classes() {
    static ClassTable table;
    return table;
}

// Server libraries by path. They are never unloaded: objects and class
// objects of a library may live anywhere in the process until it ends.
struct Libraries {
    std::mutex mutex;
    std::map<std::string, GetClassObjectFunction> loaded;
};

Libraries& Loaded() {
    static Libraries libraries;
    return libraries;
}

thread_local unsigned tInitialised = 0;

// The reference is copied while the lock is held, so the factory stays alive even if another
// thread revokes it right afterwards. When a class is registered more than once, the earliest
// entry still present wins.
ComPtr<IUnknown> FindRegistered(REFCLSID clsid) {
    ClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    for (const RegisteredClass& entry : table.classes) {
        if (entry.clsid == clsid) {
            return entry.factory;
        }
    }
    return nullptr;
}

// The lock covers the lookup and the load together, so threads asking for one path resolve its
// entry point once. Failures are not remembered: the next call tries again.
HRESULT LoadServer(const std::string& path, GetClassObjectFunction* function) {
    Libraries& libraries = Loaded();
    std::lock_guard lock(libraries.mutex);
    auto found = libraries.loaded.find(path);
    if (found != libraries.loaded.end()) {
        *function = found->second;
        return S_OK;
    }
    // Tells a file that is absent (CO_E_DLLNOTFOUND) from one that exists but cannot be loaded or
    // lacks the entry point (CO_E_ERRORINDLL).
    if (::access(path.c_str(), F_OK) != 0) {
        return CO_E_DLLNOTFOUND;
    }
    // RTLD_NOW makes unresolved symbols fail here instead of in some later call.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return CO_E_ERRORINDLL;
    }
    auto entry = reinterpret_cast<GetClassObjectFunction>(::dlsym(library, "DllGetClassObject"));
    if (entry == nullptr) {
        return CO_E_ERRORINDLL;
    }
    libraries.loaded.emplace(path, entry);
    *function = entry;
    return S_OK;
}

// A CLSID key decides the result even when its text is malformed; only without one is CurVer
// followed. Depth runs from 0 to 4, so at most four CurVer steps are taken and a cycle of versions
// ends in CO_E_CLASSSTRING.
HRESULT ClsidOfProgId(const std::string& progId, CLSID* clsid, int depth) {
    std::string text;
    if (ReadClassesDefault(progId + "\\CLSID", &text)) {
        return GuidFromString(text, clsid) ? S_OK : CO_E_CLASSSTRING;
    }
    std::string current;
    if (depth < 4 && ReadClassesDefault(progId + "\\CurVer", &current) && !current.empty() &&
        current.find('\\') == std::string::npos) {
        return ClsidOfProgId(current, clsid, depth + 1);
    }
    return CO_E_CLASSSTRING;
}

} // namespace

HRESULT CoInitialize(void* reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

// The first call on a thread returns S_OK and nested ones S_FALSE, which is also a success.
HRESULT CoInitializeEx(void*, DWORD) {
    return tInitialised++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // The count is unsigned: a surplus call at zero would wrap it.
    if (tInitialised > 0) {
        --tInitialised;
    }
}

HRESULT CoGetClassObject(REFCLSID clsid, CLSCTX context, void*, REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if ((context & CLSCTX_ALL) == 0) {
        return E_INVALIDARG;
    }
    // A class object registered in this process takes precedence over a library in the registry.
    if (ComPtr<IUnknown> factory = FindRegistered(clsid)) {
        return factory->QueryInterface(iid, object);
    }
    std::string path;
    if (!ReadClassesDefault(ClassKeyPath(clsid) + "\\InprocServer32", &path) || path.empty()) {
        return REGDB_E_CLASSNOTREG;
    }
    GetClassObjectFunction getClassObject = nullptr;
    HRESULT hr = LoadServer(path, &getClassObject);
    if (FAILED(hr)) {
        return hr;
    }
    return getClassObject(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, CLSCTX context, REFIID iid,
                         void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.putVoid());
    if (FAILED(hr)) {
        return hr;
    }
    return factory->CreateInstance(outer, iid, object);
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, CLSCTX, DWORD, DWORD* cookie) {
    if (factory == nullptr || cookie == nullptr) {
        return E_INVALIDARG;
    }
    ClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    *cookie = table.nextCookie++;
    table.classes.push_back(RegisteredClass{*cookie, clsid, factory});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    // Declared outside the locked block so that the last release happens after the mutex is free.
    // A factory whose destructor registers or revokes something would otherwise block on the same
    // mutex.
    ComPtr<IUnknown> revoked;
    {
        ClassTable& table = Classes();
        std::lock_guard lock(table.mutex);
        for (auto it = table.classes.begin(); it != table.classes.end(); ++it) {
            if (it->cookie == cookie) {
                revoked = std::move(it->factory);
                table.classes.erase(it);
                break;
            }
        }
    }
    return revoked ? S_OK : E_INVALIDARG;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (progId == nullptr || clsid == nullptr) {
        return E_INVALIDARG;
    }
    *clsid = GUID_NULL;
    std::string name = Utf8FromUtf16(progId);
    // A program identifier names one key: it never reaches into another.
    if (name.empty() || name.find('\\') != std::string::npos) {
        return CO_E_CLASSSTRING;
    }
    return ClsidOfProgId(name, clsid, 0);
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
    if (progId == nullptr) {
        return E_INVALIDARG;
    }
    *progId = nullptr;
    std::string text;
    if (!ReadClassesDefault(ClassKeyPath(clsid) + "\\ProgID", &text) || text.empty()) {
        return REGDB_E_CLASSNOTREG;
    }
    std::u16string wide = Utf16FromUtf8(text);
    // One more unit than the text holds, for the terminator: six characters need seven. The caller
    // owns the block and frees it with CoTaskMemFree.
    auto* copy = static_cast<OLECHAR*>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (copy == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::copy(wide.begin(), wide.end(), copy);
    copy[wide.size()] = 0;
    *progId = copy;
    return S_OK;
}

HRESULT OleRun(IUnknown* object) {
    return object == nullptr ? E_INVALIDARG : S_OK;
}
