#pragma once

// What the frame's tables name beside the second program's commands: the framework's commands,
// the same in both programs, and the pending-operation pane of the status bar.

#include "second_setup_program/command_ids.h"

#include "program_core/framework_ids.h"

namespace tq::second_setup_program::frame_ids {

inline constexpr int ID_INDICATOR_PENDING = program_core::ID_INDICATOR_WORK;

using namespace program_core::framework_ids;

} // namespace tq::second_setup_program::frame_ids
