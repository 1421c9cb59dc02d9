#pragma once

// One dispatch table per dual interface: the names, member identifiers, kinds
// and help strings by which late-bound clients reach the server's objects.
// Classes derive from tq::com::DispatchImpl<I, kITable>.

#include "device_model/tqzelkad_if.h"

#include "com/dispatch.h"

namespace tq::device_model {

extern const tq::com::DispatchTable kICondAmpRCTable;
extern const tq::com::DispatchTable kIPortTable;
extern const tq::com::DispatchTable kIAmplifierTable;
extern const tq::com::DispatchTable kIChannelTable;
extern const tq::com::DispatchTable kITransducerTable;
extern const tq::com::DispatchTable kIAuxFilterTable;
extern const tq::com::DispatchTable kIParameterTable;
extern const tq::com::DispatchTable kIDictionaryTable;
extern const tq::com::DispatchTable kISetupFileTable;

} // namespace tq::device_model
