#pragma once

// One dispatch table per dual interface: the names, member identifiers, kinds and help
// strings by which late-bound clients reach the server's objects. Classes derive from
// tq::com::DispatchImpl<I, kITable>.

#include "second_device_model/tqrv40data_if.h"

#include "com/dispatch.h"

namespace tq::rv40data {

extern const tq::com::DispatchTable kIAmplifierCollectionTable;
extern const tq::com::DispatchTable kIPortTable;
extern const tq::com::DispatchTable kISetupFileTable;
extern const tq::com::DispatchTable kIControllerTable;
extern const tq::com::DispatchTable kIAmplifierTable;
extern const tq::com::DispatchTable kIRv40AmplifierTable;
extern const tq::com::DispatchTable kIParameterTable;

} // namespace tq::rv40data
