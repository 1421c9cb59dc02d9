/*
 * Writes and removes the HKEY_CLASSES_ROOT entries through which a class or a type library is
 * found by identifier or by name. Each register function chains its writes through one result
 * code, so the first failure stops the rest, and then calls its unregister counterpart to take
 * back what was written. Removal counts a missing key as success, so it also works on a
 * half-written registration and can be repeated. Keys that others may share are removed only while
 * they still name this class or hold nothing else.
 */
#include "com/registration.h"

#include "registry_keys.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace tq::com {

namespace {

using tq::registry::Hive;
using tq::registry::Key;
using tq::registry::Status;

// Creates a key under HKEY_CLASSES_ROOT, with its default value unless null.
HRESULT WriteKey(const std::string& path, const char* value, const char* name = "") {
    Key key;
    Status status = key.Create(Hive::ClassesRoot, path);
    if (status == Status::Success && value != nullptr) {
        status = key.SetString(name, value);
    }
    return ResultFromStatus(status);
}

// Turns NotFound into S_OK, so that removing something already gone is not a failure; other
// statuses keep their meaning.
HRESULT Ignoring(Status status) {
    return status == Status::NotFound ? S_OK : ResultFromStatus(status);
}

// Deletes a key that holds nothing but its default value, else that value.
HRESULT DeleteIfBare(const std::string& path) {
    Key key;
    if (key.Open(Hive::ClassesRoot, path, tq::registry::Access::Read) != Status::Success) {
        return S_OK;
    }
    std::vector<std::string> subkeys;
    std::vector<std::string> values;
    key.SubKeyNames(subkeys);
    key.ValueNames(values);
    // Closed before the deletion or the second open below, which reuses the same object with the
    // default access instead of Read.
    key.Close();
    // The default value is listed under an empty name, so a key is bare when no value has a name.
    // A key without values is bare too, since all_of is true for an empty range.
    bool bare = subkeys.empty() && std::all_of(values.begin(), values.end(),
                                               [](const std::string& v) { return v.empty(); });
    if (bare) {
        return Ignoring(Key::Root(Hive::ClassesRoot).DeleteKey(path));
    }
    // Others keep their part of the key; the default value was ours.
    if (key.Open(Hive::ClassesRoot, path) != Status::Success) {
        return S_OK;
    }
    return Ignoring(key.DeleteValue(""));
}

// Removes the keys of a program identifier, as long as it still names clsid.
HRESULT UnregisterProgId(const char* progId, const std::string& clsid, const char* currentVersion) {
    if (progId == nullptr) {
        return S_OK;
    }
    std::string name = progId;
    std::string named;
    // A name whose CLSID subkey is gone or now holds another class's GUID text belongs to someone
    // else and is left alone.
    if (!ReadClassesDefault(name + "\\CLSID", &named) || named != clsid) {
        return S_OK;
    }
    Key root = Key::Root(Hive::ClassesRoot);
    // The subkeys go first, because DeleteIfBare deletes the parent only once nothing is left
    // beneath it.
    HRESULT hr = Ignoring(root.DeleteKey(name + "\\CLSID"));
    std::string current;
    // CurVer goes only while it names the version being unregistered. If it names another version
    // it stays, and its presence then keeps the parent key from being deleted.
    if (SUCCEEDED(hr) && currentVersion != nullptr &&
        ReadClassesDefault(name + "\\CurVer", &current) && current == currentVersion) {
        hr = Ignoring(root.DeleteKey(name + "\\CurVer"));
    }
    return SUCCEEDED(hr) ? DeleteIfBare(name) : hr;
}

// Keeps the final slash: "/opt/app/lib.so" gives "/opt/app/", and a path without a slash gives an
// empty text.
std::string Folder(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string TypeLibPath(const TypeLibRegistration& entry) {
    return "TypeLib\\" + GuidToString(entry.libid) + "\\" + entry.version;
}

} // namespace

HRESULT RegisterClassKeys(const ClassRegistration& entry, const std::string& modulePath) {
    const std::string clsid = GuidToString(entry.clsid);
    const std::string classKey = ClassKeyPath(entry.clsid);
    HRESULT hr = S_OK;
    // Does nothing once hr has failed, so the calls below need no checks of their own and hr keeps
    // the first error.
    auto write = [&](const std::string& path, const char* value, const char* name = "") {
        if (SUCCEEDED(hr)) {
            hr = WriteKey(path, value, name);
        }
    };
    if (entry.progId != nullptr) {
        write(entry.progId, entry.description);
        write(std::string(entry.progId) + "\\CLSID", clsid.c_str());
    }
    if (entry.versionIndependentProgId != nullptr) {
        std::string name = entry.versionIndependentProgId;
        write(name, entry.description);
        write(name + "\\CLSID", clsid.c_str());
        // CurVer needs a versioned identifier to point at. UnregisterClassKeys passes the same
        // progId for comparison when it removes this key.
        if (entry.progId != nullptr) {
            write(name + "\\CurVer", entry.progId);
        }
    }
    write(classKey, entry.description);
    if (entry.progId != nullptr) {
        write(classKey + "\\ProgID", entry.progId);
    }
    if (entry.versionIndependentProgId != nullptr) {
        write(classKey + "\\VersionIndependentProgID", entry.versionIndependentProgId);
    }
    if (entry.programmable) {
        write(classKey + "\\Programmable", nullptr);
    }
    write(classKey + "\\InprocServer32", modulePath.c_str());
    if (entry.threadingModel != nullptr) {
        // A second write to the same key: this one adds a named value beside the default value,
        // which holds the module path.
        write(classKey + "\\InprocServer32", entry.threadingModel, "ThreadingModel");
    }
    if (entry.typeLib != GUID_NULL) {
        write(classKey + "\\TypeLib", GuidToString(entry.typeLib).c_str());
    }
    // The result of the rollback is dropped, so the caller sees the error that stopped the
    // registration.
    if (FAILED(hr)) {
        UnregisterClassKeys(entry);
    }
    return hr;
}

HRESULT UnregisterClassKeys(const ClassRegistration& entry) {
    const std::string clsid = GuidToString(entry.clsid);
    // The name keys are still attempted when this deletion fails; the first failure, in the order
    // class, progId, version-independent progId, is the one returned.
    HRESULT hr = Ignoring(Key::Root(Hive::ClassesRoot).DeleteTree(ClassKeyPath(entry.clsid)));
    HRESULT progIdResult = UnregisterProgId(entry.progId, clsid, nullptr);
    HRESULT independentResult =
        UnregisterProgId(entry.versionIndependentProgId, clsid, entry.progId);
    for (HRESULT each : {progIdResult, independentResult}) {
        if (SUCCEEDED(hr) && FAILED(each)) {
            hr = each;
        }
    }
    return hr;
}

HRESULT RegisterTypeLibKeys(const TypeLibRegistration& entry, const std::string& modulePath) {
    const std::string version = TypeLibPath(entry);
    HRESULT hr = WriteKey(version, entry.help);
    // For version "1.0" the first path ends in "\1.0\0\linux". HELPDIR gets the module's folder
    // with its final slash.
    for (auto [path, value] : {std::pair{version + "\\0\\linux", modulePath},
                               std::pair{version + "\\FLAGS", std::string("0")},
                               std::pair{version + "\\HELPDIR", Folder(modulePath)}}) {
        if (SUCCEEDED(hr)) {
            hr = WriteKey(path, value.c_str());
        }
    }
    if (FAILED(hr)) {
        UnregisterTypeLibKeys(entry);
    }
    return hr;
}

HRESULT UnregisterTypeLibKeys(const TypeLibRegistration& entry) {
    HRESULT hr = Ignoring(Key::Root(Hive::ClassesRoot).DeleteTree(TypeLibPath(entry)));
    if (FAILED(hr)) {
        return hr;
    }
    std::string library = "TypeLib\\" + GuidToString(entry.libid);
    Key key;
    std::vector<std::string> left;
    // The libid key is common to the versions of a library, so it is considered only when the
    // listing succeeds and shows no version left. Otherwise it stays, and the result remains that
    // of the tree deletion.
    if (key.Open(Hive::ClassesRoot, library, tq::registry::Access::Read) == Status::Success &&
        key.SubKeyNames(left) == Status::Success && left.empty()) {
        key.Close();
        hr = DeleteIfBare(library);
    }
    return hr;
}

// Asks the dynamic loader which module contains the address; an address in none gives an empty
// text. The resolved absolute path is preferred, and the loader's own name for the file is the
// fallback when it can't be resolved.
std::string ModulePathOf(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    char resolved[PATH_MAX];
    if (::realpath(info.dli_fname, resolved) == nullptr) {
        return info.dli_fname;
    }
    return resolved;
}

} // namespace tq::com
