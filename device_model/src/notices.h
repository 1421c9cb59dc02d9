#pragma once

#include "parameter_sink.h"

#include "model_core/notices.h"

namespace tq::device_model {

// ParameterChanged events gathered under the model lock and fired after it is let go.
using Notices = tq::model_core::Notices<IParameterSink, &IParameterSink::NotifyParameterChanged>;

} // namespace tq::device_model
