#include "connected_port.h"

#include "method_guard.h"
#include "port.h"

#include "model_core/engine_library.h"

#include <string>

namespace tq::rv40data {

PortFactory ServerPortFactory() {
    return [](TQController& controller, LONG number) -> std::unique_ptr<ConnectedPort> {
        // The first family's library exports a factory of the same name: this one is
        // loaded on its own, never linked.
        tq::rv40::CreateZelkaPortFunction create = nullptr;
        std::string reason;
        const HRESULT hr = tq::model_core::LoadEngineFactory(
            tq::rv40::kLibraryName, tq::rv40::kCreateZelkaPortSymbol, &create, &reason);
        if (FAILED(hr)) {
            throw ModelError("The amplifiers' engine cannot be loaded: " + reason, hr);
        }
        return MakePortFactory(create)(controller, number);
    };
}

} // namespace tq::rv40data
