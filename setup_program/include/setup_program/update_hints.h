#pragma once

// What the document tells its views (the hint numbers of UpdateAllViews), the states a grid
// cell can be in, and the fixed numbering of the grid columns.

namespace tq::setup_program {

enum UPDATE_HINT_T : int {
    HINT_AMPLIFIER_STATE = 1, // CCondAmp: online state changed
    HINT_OVERLOAD = 2,        // CAmpChan: overload indicators changed
    HINT_PEAK_LEVEL = 3,      // CAmpChan: peak level or peak hold changed
    HINT_PARAMETER = 4,       // CAmpChan: the cell of its last changed column changed
    HINT_ROW = 5,             // CAmpChan: refresh one row
    HINT_AMPLIFIER = 6,       // CCondAmp: every cell of the amplifier changed
    HINT_FILE_SAVED = 7,      // CAmpChan of a data set: its file was saved
};

// Cell states 0-5 are the object model's parameter states; these two are the program's.
inline constexpr int CELL_STATE_OFFLINE = 6;
inline constexpr int CELL_STATE_DATA_SET = 7;

// Grid column codes.
enum GridColumn : int {
    kColAmp = 0,
    kColChannel = 1,
    kColPosition = 2,
    kColTransducerType = 3,
    kColSensitivity = 4,
    kColUnits = 5,
    kColSupplyVoltage = 6,
    kColCableLength = 7,
    kColPolarity = 8,
    kColInputFloating = 9,
    kColOutputFloating = 10,
    kColApplicationCorrection = 11,
    kColHighPass = 12,
    kColLowPass = 13,
    kColAuxFilter = 14,
    kColOutputSensitivity = 15,
    kColTotalGain = 16,
    kColPeakLevel = 17,
    kColOverload = 18,
    kColTransducerMode = 19,
    kColMrDeviation = 20,
    kColMrMeasured = 21,
    kColMountedResonance = 22,
    kColChargeInjectionFrequency = 23,
    kColChargeInjectionCalibration = 24,
};
inline constexpr int kGridColumnCount = 25;

// The five overload indicators: the four boxes of the overload cell, then the signal box of
// the peak level cell.
inline constexpr int kOverloadIndicators = 5;

} // namespace tq::setup_program
