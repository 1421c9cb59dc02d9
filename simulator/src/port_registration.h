#pragma once

// The simulator's entry in the serial-port list.

#include <string>

namespace tq::sim {

// The port number now tied to device (wanted when it was free), or 0 when the list could not
// take it.
int RegisterSerialPort(const std::string& device, int wanted);
void UnregisterSerialPort(const std::string& device);

} // namespace tq::sim
