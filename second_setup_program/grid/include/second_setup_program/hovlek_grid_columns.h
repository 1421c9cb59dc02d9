#pragma once

// The second program's grid columns: its catalogue of 19 columns (the grids' headers and the
// names of the column model), the editor each column opens, its two grids and its settings;
// the layout file "HovlekGrid.reg" beside the program uses them.

#include "window_classes/grid_columns.h"

#include <QString>

#include <array>

namespace tq::second_setup_program {

inline constexpr int kColumnCount = 19;

// Column codes: the index of a name in ColumnNames.
enum ColumnCode : int {
    kColAmp = 0,
    kColChannel = 1,
    kColPosition = 2,
    kColSupply = 3, // "Type (Trans)": voltage or current supply, or the identified type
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
    kColGain = 15,
    kColPeakLevel = 16,
    kColOverload = 17,
    kColSerial = 18,
};

extern const std::array<const char*, kColumnCount> ColumnNames;

// The code of a header text (exact, case-sensitive), -1 for a name outside the catalogue.
int FindColumnName(const QString& name);

// Editor kinds.
inline constexpr int kEditNone = 0;
inline constexpr int kEditText = 1;
inline constexpr int kEditList = 2;

// The program's column layout (its settings under "Software\T&Q\Hovlek", its two grids, the
// catalogue and texts), one for the run.
const window_classes::GridColumnLayout& GridLayout();

} // namespace tq::second_setup_program
