#pragma once

#include "com/result.h"

#include <string>

namespace message_log {

// Writes the MessageLog class and its type library into the classes root, with the module
// at modulePath as the server.
HRESULT RegisterServer(const std::string& modulePath);
// Removes what RegisterServer wrote.
HRESULT UnregisterServer();

} // namespace message_log
