/*
 * Loads the message log's library straight from its built path and calls its COM entry points by
 * name, so create() needs no registration. The constructor takes the dlopen handle that symbol()
 * searches, and the destructor gives it back, so objects taken from the library must be released
 * before this one goes. A failed load or lookup is recorded as a test failure, and the entry point
 * calls then return E_FAIL.
 */
#include "server_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace message_log::test {

ServerLibrary::ServerLibrary() : m_handle(dlopen(TQ_MESSAGE_LOG_LIBRARY, RTLD_NOW)) {
    if (m_handle == nullptr)
        ADD_FAILURE() << dlerror();
}

ServerLibrary::~ServerLibrary() {
    if (m_handle != nullptr)
        dlclose(m_handle);
}

void* ServerLibrary::symbol(const char* name) const {
    void* address = m_handle != nullptr ? dlsym(m_handle, name) : nullptr;
    if (address == nullptr)
        ADD_FAILURE() << "no " << name << " in " << TQ_MESSAGE_LOG_LIBRARY;
    return address;
}

HRESULT ServerLibrary::getClassObject(REFCLSID clsid, REFIID iid, void** object) const {
    auto* entry =
        reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(symbol("DllGetClassObject"));
    return entry != nullptr ? entry(clsid, iid, object) : E_FAIL;
}

HRESULT ServerLibrary::canUnloadNow() const {
    auto* entry = reinterpret_cast<HRESULT (*)()>(symbol("DllCanUnloadNow"));
    return entry != nullptr ? entry() : E_FAIL;
}

HRESULT ServerLibrary::registerServer() const {
    auto* entry = reinterpret_cast<HRESULT (*)()>(symbol("DllRegisterServer"));
    return entry != nullptr ? entry() : E_FAIL;
}

HRESULT ServerLibrary::unregisterServer() const {
    auto* entry = reinterpret_cast<HRESULT (*)()>(symbol("DllUnregisterServer"));
    return entry != nullptr ? entry() : E_FAIL;
}

ComPtr<IMessageLog> ServerLibrary::create() const {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(getClassObject(CLSID_MessageLog, IClassFactory::iid, factory.putVoid()), S_OK);
    ComPtr<IMessageLog> log;
    // The EXPECT above lets the test go on, so a missing factory has to be skipped here; the
    // caller then gets a null log.
    if (factory) {
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IMessageLog, log.putVoid()), S_OK);
    }
    EXPECT_TRUE(log);
    return log;
}

} // namespace message_log::test
