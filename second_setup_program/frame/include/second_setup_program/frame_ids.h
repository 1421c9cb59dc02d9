#pragma once

// The command numbers of the second program's menus, tool bar, accelerators and status panes,
// in a namespace of their own: the document and the trees name the commands they carry out
// beside them (the same numbers).

#include "program_core/framework_ids.h"

namespace tq::second_setup_program::frame_ids {

inline constexpr int ID_SEND_CHANGED_PARAMS = 108;
inline constexpr int ID_UPDATE_TRANSDUCER_IDS = 109;
inline constexpr int ID_RESET_OVERLOADS = 110;
inline constexpr int ID_RESCAN_ALL = 111;
inline constexpr int ID_ADD_PORTS_BUTTON = 113;
inline constexpr int ID_SAVE_ALL = 114;
inline constexpr int ID_FILE_SAVE = 115;
inline constexpr int ID_FILE_SAVE_AS = 116;
inline constexpr int ID_QUICK_REF_COLOURS = 119;
inline constexpr int ID_COLUMNS_CUSTOMISE = 201;
inline constexpr int ID_COLUMNS_FACTORY = 203;
inline constexpr int ID_RESCAN_SELECTED = 204;
inline constexpr int ID_FILE_NEW = 205;
inline constexpr int ID_FILE_OPEN = 207;
inline constexpr int ID_MESSAGE_LOG = 209;
inline constexpr int ID_PORT_SETTINGS = 32877;

// The pending-operation pane of the status bar.
inline constexpr int ID_INDICATOR_PENDING = program_core::ID_INDICATOR_WORK;

// The framework's commands, the same in both programs.
using namespace program_core::framework_ids;

} // namespace tq::second_setup_program::frame_ids
