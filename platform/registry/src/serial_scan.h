#pragma once

#include "registry/serial_ports.h"
#include "store.h"

namespace tq::registry::detail {

// Whether path (below HKEY_LOCAL_MACHINE) is one whose opening refreshes the serial-port list.
bool IsSerialListPath(const std::vector<std::string>& path);
// Scans the devices and merges them into the list of this store.
Status RefreshSerialPorts(Store& store, const SerialScanRoots& roots);

} // namespace tq::registry::detail
