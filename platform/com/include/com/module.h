#pragma once

#include "com/class_factory.h"
#include "com/export.h"
#include "com/registration.h"

#include <span>

// The module of an in-process server: its classes and its type library, and
// the four entry points every server library exports.
//
//     static tq::com::ClassFactory rootFactory(&tq::com::CreateAggregatable<CRoot>);
//     static const tq::com::ServerClass classes[] = {
//         {&rootFactory, {kClsidRoot, "Root Class", "Lib.Root.1", "Lib.Root", "Free", kLibid,
//         true}},
//     };
//     static const tq::com::TypeLibRegistration typeLib{kLibid, "1.0", "Lib 1.0 Type Library"};
//     TQ_COM_SERVER_MODULE(classes, &typeLib)
namespace tq::com {

struct ServerClass {
    ClassFactory* factory;
    ClassRegistration registration;
};

struct ServerModule {
    std::span<const ServerClass> classes;
    const TypeLibRegistration* typeLib; // null: none
};

// The class object of clsid (CLASS_E_CLASSNOTAVAILABLE for a class the
// module does not make).
inline HRESULT ModuleGetClassObject(const ServerModule& module, REFCLSID clsid, REFIID iid,
                                    void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    for (const ServerClass& entry : module.classes) {
        if (entry.registration.clsid == clsid) {
            return entry.factory->QueryInterface(iid, object);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

inline HRESULT ModuleCanUnloadNow() {
    return ThisModule().count() == 0 ? S_OK : S_FALSE;
}

// Registers the type library (SELFREG_E_TYPELIB on failure) and the keys of
// every class; when one fails, everything written is removed again and its
// code returned.
TQ_COM_API HRESULT ModuleRegisterServer(const ServerModule& module, const void* addressInModule);
TQ_COM_API HRESULT ModuleUnregisterServer(const ServerModule& module);

} // namespace tq::com

#define TQ_COM_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

// Defines the entry points of a server library over its classes and type library.
#define TQ_COM_SERVER_MODULE(classes, typeLib)                                                     \
    static const ::tq::com::ServerModule tqServerModule{classes, typeLib};                         \
    TQ_COM_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {    \
        return ::tq::com::ModuleGetClassObject(tqServerModule, clsid, iid, object);                \
    }                                                                                              \
    TQ_COM_SERVER_EXPORT HRESULT DllCanUnloadNow() {                                               \
        return ::tq::com::ModuleCanUnloadNow();                                                    \
    }                                                                                              \
    TQ_COM_SERVER_EXPORT HRESULT DllRegisterServer() {                                             \
        return ::tq::com::ModuleRegisterServer(tqServerModule,                                     \
                                               reinterpret_cast<const void*>(&DllRegisterServer)); \
    }                                                                                              \
    TQ_COM_SERVER_EXPORT HRESULT DllUnregisterServer() {                                           \
        return ::tq::com::ModuleUnregisterServer(tqServerModule);                                  \
    }
