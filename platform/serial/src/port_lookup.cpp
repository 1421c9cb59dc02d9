#include "port_lookup.h"

namespace tq::serial {

std::optional<std::string> LookUpPort(int /*portNumber*/) {
    return std::nullopt;
}

} // namespace tq::serial
