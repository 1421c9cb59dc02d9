#pragma once

// The second program's command numbers and the limits of its port setting, each defined once:
// the document, the trees and the frame's tables name the same commands.

#include "program_core/file_tree_view.h"
#include "program_core/port_tree_view.h"

namespace tq::second_setup_program {

// The main menu, the tool bar and the accelerators.
inline constexpr int ID_SEND_CHANGED_PARAMS = 108;
inline constexpr int ID_UPDATE_TRANSDUCER_IDS = 109;
inline constexpr int ID_RESET_OVERLOADS = 110;
inline constexpr int ID_RESCAN_ALL = 111;
inline constexpr int ID_ADD_PORTS_BUTTON = 113;
inline constexpr int ID_SAVE_ALL = 114;
inline constexpr int ID_FILE_SAVE = 115;
inline constexpr int ID_FILE_SAVE_AS = 116;
inline constexpr int ID_SHOW_ALL_AMPS = 117;
inline constexpr int ID_HIDE_ALL_AMPS = 118;
inline constexpr int ID_QUICK_REF_COLOURS = 119;
inline constexpr int ID_COLUMNS_CUSTOMISE = 201;
inline constexpr int ID_COLUMNS_FACTORY_DEFAULT = 203;
inline constexpr int ID_RESCAN_SELECTED = 204;
inline constexpr int ID_FILE_NEW = program_core::kNewFileToolCommand;
inline constexpr int ID_FILE_OPEN = 207;
inline constexpr int ID_SHOW_MESSAGE_LOG = 209;
inline constexpr int ID_PORT_SETTINGS = 32877;

// The pop-ups of the port tree.
inline constexpr int ID_HIDE_AMP = 2001;
inline constexpr int ID_SEND_PORT_CHANGES = program_core::kSendPortChangesCommand;
inline constexpr int ID_PORT_RESCAN = 2025;
inline constexpr int ID_SHOW_AMP = 3004;
inline constexpr int ID_ROOT_RESCAN_ALL = 3022;
inline constexpr int ID_SHOW_PORT_AMPS = 5001;
inline constexpr int ID_HIDE_PORT_AMPS = 5002;
inline constexpr int ID_RECALL_PORT_FACTORY_DEFAULTS = 32866;
inline constexpr int ID_RECALL_FACTORY_DEFAULT = 32867;
inline constexpr int ID_SET_TACHO = 32868;
inline constexpr int ID_UPDATE_AMP_TRANSDUCER_IDS = 32871;
inline constexpr int ID_CHANNEL_ENABLE_MUX = 32872;
inline constexpr int ID_CHANNEL_DISABLE_MUX = 32873;
inline constexpr int ID_CHANNEL_QUERY_TRANSDUCER = 32874;
inline constexpr int ID_UPDATE_PORT_TRANSDUCER_IDS = 32875;
inline constexpr int ID_SHUT_DOWN_AMPS = 32876;
inline constexpr int ID_POWER_ON_PORT = 32878;

// The pop-ups of the file tree.
inline constexpr int ID_NEW_DATA_FILE = program_core::kNewFileCommand;
inline constexpr int ID_DELETE_DATA_SET = program_core::kDeleteDataSetCommand;
inline constexpr int ID_OPEN_DATA_FILE = program_core::kOpenFileCommand;
inline constexpr int ID_CLOSE_FILE = program_core::kCloseFileCommand;
inline constexpr int ID_SHOW_DATA_SET = 5007;
inline constexpr int ID_HIDE_DATA_SET = 5008;
inline constexpr int ID_SHOW_FILE_DATA_SETS = 5009;
inline constexpr int ID_HIDE_FILE_DATA_SETS = 5011;

// "Max amps per port": what the port settings allow, and what is used when none is stored or
// the stored one is outside that range.
inline constexpr int kMinAmpsPerPort = 1;
inline constexpr int kMaxAmpsPerPort = 16;
inline constexpr int kDefaultMaxAmpsPerPort = 5;

} // namespace tq::second_setup_program
