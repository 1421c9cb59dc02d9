#pragma once

#include "com/export.h"
#include "com/guid.h"
#include "com/result.h"

#include <string>

namespace tq::com {

// The keys of one class under HKEY_CLASSES_ROOT:
//   <progId> = description, \CLSID = {clsid}
//   <versionIndependentProgId> = description, \CLSID = {clsid}, \CurVer = progId
//   CLSID\{clsid} = description, \ProgID = progId,
//       \VersionIndependentProgID, \Programmable (empty), \InprocServer32 =
//       module path with ThreadingModel, \TypeLib = {typeLib}
// Fields left null (or GUID_NULL, or false) write no key.
struct ClassRegistration {
    CLSID clsid;
    const char* description;
    const char* progId = nullptr;
    const char* versionIndependentProgId = nullptr;
    const char* threadingModel = "Free";
    GUID typeLib = GUID_NULL;
    bool programmable = false;
};

// HKEY_CLASSES_ROOT\TypeLib\{libid}\<version> = help, with \0\linux = the
// library's path, \FLAGS = "0" and \HELPDIR = its folder.
struct TypeLibRegistration {
    GUID libid;
    const char* version; // "1.0"
    const char* help;
};

// Writes the keys of a class; on failure removes again what it wrote.
TQ_COM_API HRESULT RegisterClassKeys(const ClassRegistration& entry, const std::string& modulePath);
// Removes exactly the keys RegisterClassKeys writes: CLSID\{clsid} whole,
// the program identifiers only while they still name this class, and a
// program identifier key itself only when nothing else is left in it.
TQ_COM_API HRESULT UnregisterClassKeys(const ClassRegistration& entry);

TQ_COM_API HRESULT RegisterTypeLibKeys(const TypeLibRegistration& entry,
                                       const std::string& modulePath);
TQ_COM_API HRESULT UnregisterTypeLibKeys(const TypeLibRegistration& entry);

// The full path of the shared library (or program) that holds address.
TQ_COM_API std::string ModulePathOf(const void* address);

} // namespace tq::com
