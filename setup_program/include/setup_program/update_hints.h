#pragma once

// The first program's fixed numbering of the grid columns, beside the shared hints and cell
// states.

#include "program_core/update_hints.h"

namespace tq::setup_program {

using program_core::CELL_STATE_DATA_SET;
using program_core::CELL_STATE_OFFLINE;
using program_core::HINT_AMPLIFIER;
using program_core::HINT_AMPLIFIER_STATE;
using program_core::HINT_FILE_SAVED;
using program_core::HINT_OVERLOAD;
using program_core::HINT_PARAMETER;
using program_core::HINT_PEAK_LEVEL;
using program_core::HINT_ROW;
using program_core::UPDATE_HINT_T;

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
