#pragma once

// The command numbers of the main frame's menus, tool bar, accelerators and status panes.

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
inline constexpr int ID_PORTS_ADD = 200;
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

inline constexpr int ID_INDICATOR_TRANSFER = 106;

inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_HELP_FINDER = 57667;
inline constexpr int ID_CONTEXT_HELP = 57669;
inline constexpr int ID_HELP = 57670;
inline constexpr int ID_DEFAULT_HELP = 57671;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;

// Caps lock and num lock indicators of the status bar.
inline constexpr int ID_INDICATOR_CAPS = 59137;
inline constexpr int ID_INDICATOR_NUM = 59138;

inline constexpr int kTabWndId = 4677;
inline constexpr int kPaneFirstId = 59648;

} // namespace tq::setup_program::frame
