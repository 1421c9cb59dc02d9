#pragma once

#include "second_device_model/tqrv40data_if.h"

#include <functional>
#include <memory>

namespace tq::rv40data {

class TQController;

// A connected port as its controller holds it: made for one port number with its line open,
// kept until the controller is destroyed.
class ConnectedPort {
public:
    virtual ~ConnectedPort() = default;
    // The port's interface; its references are the controller's.
    virtual IPort* Interface() = 0;
    // Ends the port's engine; called once, with no lock of the controller held, before the
    // port is destroyed.
    virtual void Close() = 0;
};

// How a controller makes the port of a number (1-255): the port opens its line; a failure is
// raised (ModelError or ComError), and ConnectPort then fails with it.
using PortFactory =
    std::function<std::unique_ptr<ConnectedPort>(TQController& controller, LONG number)>;

// The server's own ports.
PortFactory ServerPortFactory();

} // namespace tq::rv40data
