/*
 * Writes the MessageLog COM server into the classes root of the registry and takes it out again.
 * Registration builds one table of key, value name and text from the class id, the two program ids
 * and the module path, then writes it from top to bottom. Unregistration deletes whole trees by
 * their top keys, so whatever lies under them goes too. Both directions take the class and library
 * keys from the same helpers, which keeps them on the same places.
 */
#include "registration.h"

#include "message_log/message_log_if.h"

#include "registry/registry.h"

#include <initializer_list>

namespace message_log {

namespace {

using tq::registry::Hive;
using tq::registry::Status;

constexpr const char* kClassHelp = "MessageLog Class";
constexpr const char* kTypeLibHelp = "TQMessageLog 1.0 Type Library";
constexpr const char* kTypeLibVersion = "1.0";

struct Entry {
    // Relative to the classes root, with backslashes between the key names.
    std::string path;
    std::string name; // empty: the key's default value
    std::string text;
};

std::string ClassKey() {
    return "CLSID\\" + GuidToString(CLSID_MessageLog);
}
std::string TypeLibKey() {
    return "TypeLib\\" + GuidToString(LIBID_TQMESSAGELOGLib);
}

// Module paths use forward slashes, unlike registry keys: "/opt/tq/libx.so" gives "/opt/tq", and a
// bare "libx.so" gives ".".
std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

HRESULT RegisterServer(const std::string& modulePath) {
    const std::string clsid = GuidToString(CLSID_MessageLog);
    const std::string progId = kMessageLogProgId;
    const std::string indep = kMessageLogVersionIndependentProgId;
    const std::string classKey = ClassKey();
    const std::string libKey = TypeLibKey() + "\\" + kTypeLibVersion;
    const Entry entries[] = {
        {progId, "", kClassHelp},
        {progId + "\\CLSID", "", clsid},
        {indep, "", kClassHelp},
        {indep + "\\CLSID", "", clsid},
        {indep + "\\CurVer", "", progId},
        {classKey, "", kClassHelp},
        {classKey + "\\ProgID", "", progId},
        {classKey + "\\VersionIndependentProgID", "", indep},
        {classKey + "\\InprocServer32", "", modulePath},
        {classKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {classKey + "\\TypeLib", "", GuidToString(LIBID_TQMESSAGELOGLib)},
        {libKey, "", kTypeLibHelp},
        {libKey + "\\0\\linux64", "", modulePath},
        {libKey + "\\FLAGS", "", "0"},
        {libKey + "\\HELPDIR", "", Folder(modulePath)},
    };
    // The first failed write ends the loop, and the entries before it stay written. The start of
    // the failing path picks the error code, so the TypeLib value under the class key, whose path
    // starts with CLSID, still counts as a class error.
    for (const Entry& entry : entries) {
        if (tq::registry::WriteString(Hive::ClassesRoot, entry.path, entry.name, entry.text) !=
            Status::Success)
            return entry.path.starts_with("TypeLib") ? SELFREG_E_TYPELIB : SELFREG_E_CLASS;
    }
    return S_OK;
}

HRESULT UnregisterServer() {
    HRESULT result = S_OK;
    for (const std::string& path :
         {std::string(kMessageLogProgId), std::string(kMessageLogVersionIndependentProgId),
          ClassKey(), TypeLibKey() + "\\" + kTypeLibVersion}) {
        // A tree that is already gone counts as removed, so unregistering twice succeeds. After a
        // real failure the remaining trees are still deleted.
        const Status status = tq::registry::DeleteTree(Hive::ClassesRoot, path);
        if (status != Status::Success && status != Status::NotFound)
            result = SELFREG_E_CLASS;
    }
    // The library's key goes with its last version.
    tq::registry::Key lib;
    std::vector<std::string> versions;
    if (lib.Open(Hive::ClassesRoot, TypeLibKey()) == Status::Success &&
        lib.SubKeyNames(versions) == Status::Success && versions.empty()) {
        // The handle on the key is released before the key itself is deleted.
        lib.Close();
        tq::registry::DeleteTree(Hive::ClassesRoot, TypeLibKey());
    }
    return result;
}

} // namespace message_log
