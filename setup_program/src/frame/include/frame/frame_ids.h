/*
 * Gives names to the numbers by which a menu entry, a tool bar button, an accelerator and a
 * handler refer to the same command. The frame registers its handlers under these names, and the
 * tests look up actions by them, so a number must keep one meaning across all the tables. The
 * using directive at the end draws the framework's own commands into the same namespace, so both
 * kinds are written alike.
 */
#pragma once

// The command numbers of the main frame's menus, tool bar, accelerators and status panes.

#include "program_core/framework_ids.h"

namespace tq::setup_program::frame {

inline constexpr int ID_SEND_CHANGED_PARAMS = 111;
inline constexpr int ID_UPDATE_TRANSDUCER_IDS = 112;
inline constexpr int ID_RESET_PEAK_HOLD = 114;
inline constexpr int ID_RESET_OVERLOADS = 115;
inline constexpr int ID_RESCAN_ALL = 116;
inline constexpr int ID_TOGGLE_BACKLIGHTS = 117;
inline constexpr int ID_MONITORING = 118;
inline constexpr int ID_ADD_PORTS_BUTTON = 119;
inline constexpr int ID_SAVE_ALL = 122;
inline constexpr int ID_FILE_SAVE = 123;
inline constexpr int ID_FILE_SAVE_AS = 124;
inline constexpr int ID_QUICK_REF_COLOURS = 127;
inline constexpr int ID_QUICK_REF_OVERLOADS = 128;
inline constexpr int ID_COLUMNS_CUSTOMISE = 202;
inline constexpr int ID_COLUMNS_FACTORY = 203;
inline constexpr int ID_RESCAN_SELECTED = 204;
inline constexpr int ID_FILE_NEW = 205;
inline constexpr int ID_FILE_OPEN = 206;
inline constexpr int ID_MESSAGE_LOG = 207;
inline constexpr int ID_PERFORM_MRT = 210;
inline constexpr int ID_PERFORM_CIC = 211;
inline constexpr int ID_CONTINUE_CIC = 212;
inline constexpr int ID_CANCEL_CIC = 213;
inline constexpr int ID_COPY_MRT_RESULTS = 217;
inline constexpr int ID_DISPLAY_CONTRAST = 5012;
inline constexpr int ID_MRT_OPTIONS = 32865;

// Takes its value from the shared constant, so an update handler registered under this name
// reaches the same pane.
inline constexpr int ID_INDICATOR_TRANSFER = program_core::ID_INDICATOR_WORK;

// The framework's commands, the same in both programs.
using namespace program_core::framework_ids;

} // namespace tq::setup_program::frame
