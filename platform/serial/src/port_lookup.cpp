#include "port_lookup.h"

#include "registry/serial_ports.h"

#include <algorithm>

namespace tq::serial {

std::optional<std::string> LookUpPort(int portNumber) {
    if (auto device = registry::DevicePathOfPort(portNumber))
        return device;
    // A list that was never built, or lacks a device plugged in since: scan
    // the machine once and look again.
    auto ports = registry::ListSerialPorts();
    auto found = std::find_if(ports.begin(), ports.end(),
                              [&](const auto& port) { return port.number == portNumber; });
    if (found == ports.end())
        return std::nullopt;
    return found->device;
}

} // namespace tq::serial
