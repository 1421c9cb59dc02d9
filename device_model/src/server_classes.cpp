// How the module's class factories make the two creatable classes.

#include "server_classes.h"

#include "root/root.h"
#include "setup/setup_file.h"

#include "com/class_factory.h"

namespace tq::device_model {

HRESULT CreateCondAmpRC(IUnknown* outer, REFIID iid, void** object) {
    return tq::com::CreateAggregatable<CTQCondAmpRC>(outer, iid, object);
}

HRESULT CreateSetupFile(IUnknown* outer, REFIID iid, void** object) {
    return tq::com::CreateAggregatable<CSetupFile>(outer, iid, object);
}

} // namespace tq::device_model
