#include "port_registration.h"

#if TQ_SIM_HAVE_REGISTRY
#include "registry/serial_ports.h"
#endif

namespace tq::sim {

#if TQ_SIM_HAVE_REGISTRY

int RegisterSerialPort(const std::string& device, int wanted) {
    using namespace tq::registry;
    std::optional<int> number = AddSerialPort(device);
    if (!number)
        return 0;
    // The entry's data names the number: move it to the wanted one while that is free.
    if (wanted > 0 && *number != wanted && !DevicePathOfPort(wanted) &&
        WriteString(Hive::LocalMachine, kSerialCommPath, device, "COM" + std::to_string(wanted)) ==
            Status::Success)
        return PortOfDevice(device).value_or(*number);
    return *number;
}

void UnregisterSerialPort(const std::string& device) {
    tq::registry::RemoveSerialPort(device);
}

#else

int RegisterSerialPort(const std::string&, int) {
    return 0;
}
void UnregisterSerialPort(const std::string&) {}

#endif

} // namespace tq::sim
