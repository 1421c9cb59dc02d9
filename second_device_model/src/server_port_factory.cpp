#include "connected_port.h"

#include "method_guard.h"

namespace tq::rv40data {

PortFactory ServerPortFactory() {
    return [](TQController&, LONG) -> std::unique_ptr<ConnectedPort> {
        throw ModelError("Ports on the amplifiers' engine are not available in this version of "
                         "the server.",
                         E_NOTIMPL);
    };
}

} // namespace tq::rv40data
