#pragma once

#include "model_core/engine_binding.h"
#include "serial_link/zelka_mgr_if.h"

namespace tq::device_model {

// The port's hold on the first family's engine.
using EngineBinding = tq::model_core::EngineBinding<zelka::CZelkaMgrIF, zelka::CZelkaMgrIFEvents>;

} // namespace tq::device_model
