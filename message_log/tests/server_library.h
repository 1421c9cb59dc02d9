#pragma once

// The built message log library, loaded as a client process loads a server.

#include "class_factory.h"
#include "message_log/message_log_if.h"

#include "com/ptr.h"

namespace message_log::test {

class ServerLibrary {
public:
    ServerLibrary();
    ~ServerLibrary();
    ServerLibrary(const ServerLibrary&) = delete;
    ServerLibrary& operator=(const ServerLibrary&) = delete;

    HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** object) const;
    HRESULT canUnloadNow() const;
    HRESULT registerServer() const;
    HRESULT unregisterServer() const;

    // A new log object through the class factory; fails the test when there is none.
    ComPtr<IMessageLog> create() const;

private:
    void* symbol(const char* name) const;
    void* m_handle;
};

} // namespace message_log::test
