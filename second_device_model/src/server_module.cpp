// The library's entry points: the only symbols it exports.

#include "controller.h"

#include "second_device_model/tqrv40data_if.h"

#include "com/class_factory.h"
#include "com/module.h"

namespace {

using tq::rv40data::CLSID_TQController;
using tq::rv40data::kControllerProgId;
using tq::rv40data::kTypeLibraryVersion;
using tq::rv40data::LIBID_TQRv40DATALib;

// The controller cannot be aggregated.
tq::com::ClassFactory g_controllerFactory(&tq::com::CreatePlain<tq::rv40data::TQController>);

// No version-independent program identifier and no Programmable key: the class, its server
// with the threading model, its type library and its one program identifier.
const tq::com::ServerClass kClasses[] = {
    {&g_controllerFactory,
     {CLSID_TQController, "TQController", kControllerProgId, nullptr, "Free", LIBID_TQRv40DATALib,
      false}},
};

const tq::com::TypeLibRegistration kTypeLib{LIBID_TQRv40DATALib, kTypeLibraryVersion,
                                            "TQRv40DATALib"};

} // namespace

TQ_COM_SERVER_MODULE(kClasses, &kTypeLib)
