#pragma once

// The serial-port list HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM, the one place where
// a port number "COMn" is tied to a device: value name = device path, data = "COMn".
// It holds the machine's serial devices (found by a scan) and entries a user or the simulator
// added. A device keeps its number while its entry exists; a new one gets the lowest free
// number from 1. A scanned entry goes when its device is gone; an added one stays until it is
// removed.

#include "registry/export.h"
#include "registry/registry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::registry {

inline constexpr const char* kSerialCommPath = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

struct SerialPort {
    int number = 0;     // n of "COMn"
    std::string device; // device path

    bool operator==(const SerialPort&) const = default;
};

// Where the scan looks; empty members take $TQ_DEV_DIR (else "/dev") and $TQ_SYS_TTY_DIR
// (else "/sys/class/tty").
struct SerialScanRoots {
    std::string devDir;
    std::string sysTtyDir;
};

// Scans the machine's serial devices, merges them into the list and returns the list sorted
// by number.
TQ_REGISTRY_API std::vector<SerialPort> ListSerialPorts(const SerialScanRoots& roots = {});
// Lookups in the list as it stands (no scan).
TQ_REGISTRY_API std::optional<std::string> DevicePathOfPort(int number);
TQ_REGISTRY_API std::optional<int> PortOfDevice(std::string_view device);
// Adds a user entry (kept even while the device is absent); a device already listed keeps
// its number. nullopt when the store cannot be written or the path is not a valid name.
TQ_REGISTRY_API std::optional<int> AddSerialPort(std::string_view device);
TQ_REGISTRY_API Status RemoveSerialPort(std::string_view device);

// The port number in a list entry's data as the programs read it: the decimal number that
// starts at the first digit ("COM12" gives 12), 0 when there is none.
TQ_REGISTRY_API int PortNumberOfEntry(std::string_view data);

} // namespace tq::registry
