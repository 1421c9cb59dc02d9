#pragma once

// What the document tells its views (the hint numbers of UpdateAllViews) and the states a
// grid cell can be in besides the parameter states.

namespace tq::second_setup_program {

enum UPDATE_HINT_T : int {
    HINT_AMPLIFIER_STATE = 1, // CCondAmp: online state changed
    HINT_OVERLOAD = 2,        // CAmpChan: overload changed (also after a mode change)
    HINT_PARAMETER = 4,       // CAmpChan: the cell of its last changed column changed
    HINT_AMPLIFIER = 6,       // CCondAmp: every cell of the amplifier changed
    HINT_FILE_SAVED = 7,      // CAmpChan of a data set: its file was saved
};

// Cell states 0-5 are the object model's parameter states; these two are the program's.
inline constexpr int CELL_STATE_OFFLINE = 6;
inline constexpr int CELL_STATE_DATA_SET = 7;

} // namespace tq::second_setup_program
