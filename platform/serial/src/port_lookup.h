#pragma once

#include <optional>
#include <string>

namespace tq::serial {

// The device path that the serial-port list ties to "COMn".
std::optional<std::string> LookUpPort(int portNumber);

} // namespace tq::serial
