#pragma once

// The framework's command numbers, the same in both programs: editing, help, the bars, the
// panes and the port choice.

namespace tq::program_core {

// A program brings them in with one using-directive.
inline namespace framework_ids {

inline constexpr int ID_PORTS_ADD = 200;
// The status pane both frames keep for their work indicator.
inline constexpr int ID_INDICATOR_WORK = 106;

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

} // namespace framework_ids

} // namespace tq::program_core
