// Placeholders until the root object and the setup file object exist; their
// own sources replace this file.

#include "server_classes.h"

namespace tq::device_model {

HRESULT CreateCondAmpRC(IUnknown*, REFIID, void** object) {
    if (object != nullptr) {
        *object = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CreateSetupFile(IUnknown*, REFIID, void** object) {
    if (object != nullptr) {
        *object = nullptr;
    }
    return E_NOTIMPL;
}

} // namespace tq::device_model
