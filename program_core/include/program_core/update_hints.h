#pragma once

// What a program's document tells its views (the hint numbers of UpdateAllViews) and the
// states a grid cell can be in beyond the object model's own; both programs use the same.

namespace tq::program_core {

enum UPDATE_HINT_T : int {
    HINT_AMPLIFIER_STATE = 1, // amplifier item: online state changed
    HINT_OVERLOAD = 2,        // channel item: overload indicators changed
    HINT_PEAK_LEVEL = 3,      // channel item: peak level or peak hold changed
    HINT_PARAMETER = 4,       // channel item: the cell of its last changed column changed
    HINT_ROW = 5,             // channel item: refresh one row
    HINT_AMPLIFIER = 6,       // amplifier item: every cell of the amplifier changed
    HINT_FILE_SAVED = 7,      // channel item of a data set: its file was saved
};

// Cell states 0-5 are the object model's parameter states; these two are the program's.
inline constexpr int CELL_STATE_OFFLINE = 6;
inline constexpr int CELL_STATE_DATA_SET = 7;

} // namespace tq::program_core
