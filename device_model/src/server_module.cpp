// The library's entry points: the only symbols it exports.

#include "server_classes.h"

#include "device_model/tqzelkad_if.h"

#include "com/module.h"

namespace {

tq::com::ClassFactory g_condAmpRCFactory(&tq::device_model::CreateCondAmpRC);
tq::com::ClassFactory g_setupFileFactory(&tq::device_model::CreateSetupFile);

// Each row pairs a factory with the class id it serves. "Free" registers the class for the
// multithreaded apartment, so calls can arrive on several threads at once and the objects must
// guard their own state.
const tq::com::ServerClass kClasses[] = {
    {&g_condAmpRCFactory,
     {CLSID_TQCondAmpRC, "TQCondAmpRC Class", kCondAmpRCProgId, kCondAmpRCVersionIndependentProgId,
      "Free", LIBID_TQZELKADLib, true}},
    {&g_setupFileFactory,
     {CLSID_SetupFile, "SetupFile Class", kSetupFileProgId, kSetupFileVersionIndependentProgId,
      "Free", LIBID_TQZELKADLib, true}},
};

const tq::com::TypeLibRegistration kTypeLib{LIBID_TQZELKADLib, "1.0", "TQZelkaD 1.0 Type Library"};

} // namespace

TQ_COM_SERVER_MODULE(kClasses, &kTypeLib)
