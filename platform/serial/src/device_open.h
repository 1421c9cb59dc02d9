#pragma once

#include "serial/serial_port.h"

#include <string>

namespace tq::serial {

// Opens a serial device for this process alone, non-blocking. Returns the
// descriptor, or -1 with error filled in.
int OpenDeviceExclusive(const std::string& path, PortError& error);

// A failure of a call on the open device, with the system's reason.
PortError DeviceError(const std::string& what, const std::string& path, int err);

} // namespace tq::serial
