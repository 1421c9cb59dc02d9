#pragma once

#include "amplifier.h"

#include "com/object.h"
#include "com/ptr.h"

namespace tq::device_model {

// An amplifier as the server holds it: the counted object itself, whose members the port
// and the setup file call directly.
using AmplifierObject = tq::com::ComObject<CAmplifier>;
using AmplifierRef = ComPtr<AmplifierObject>;

} // namespace tq::device_model
