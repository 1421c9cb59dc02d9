#pragma once

#include "com/class_factory.h"
#include "com/export.h"
#include "com/guid.h"
#include "com/result.h"
#include "com/unknown.h"

// Creation of objects by class identifier and program identifier. A class
// is found in the process's own class table first, then in the registry
// store (HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32), whose library is
// loaded once and stays loaded for the life of the process.

using CLSCTX = DWORD;
inline constexpr CLSCTX CLSCTX_INPROC_SERVER = 0x1;
inline constexpr CLSCTX CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr CLSCTX CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr CLSCTX CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr CLSCTX CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr CLSCTX CLSCTX_SERVER =
    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr CLSCTX CLSCTX_ALL = CLSCTX_INPROC | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// Counted per thread: S_OK the first time, S_FALSE when already initialised.
// There are no apartments: every server is called directly.
TQ_COM_API HRESULT CoInitialize(void* reserved);
TQ_COM_API HRESULT CoInitializeEx(void* reserved, DWORD flags);
TQ_COM_API void CoUninitialize();

// Every context is served in process; a context without any server kind
// gives E_INVALIDARG.
TQ_COM_API HRESULT CoGetClassObject(REFCLSID clsid, CLSCTX context, void* serverInfo, REFIID iid,
                                    void** object);
TQ_COM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, CLSCTX context, REFIID iid,
                                    void** object);

// The process's class table: a factory registered here wins over the registry.
TQ_COM_API HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, CLSCTX context,
                                         DWORD flags, DWORD* cookie);
TQ_COM_API HRESULT CoRevokeClassObject(DWORD cookie);

// HKEY_CLASSES_ROOT\<progId>\CLSID, or, where the key has only a CurVer, that
// of the current version. CO_E_CLASSSTRING for an unknown program identifier.
TQ_COM_API HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// HKEY_CLASSES_ROOT\CLSID\{clsid}\ProgID, allocated with CoTaskMemAlloc.
// REGDB_E_CLASSNOTREG when the class has none.
TQ_COM_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);

// Starts a created object: nothing to do for in-process objects.
TQ_COM_API HRESULT OleRun(IUnknown* object);
