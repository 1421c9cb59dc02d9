#pragma once

// The first program's grid columns: its catalogue of 25 columns, their edit kinds, its three
// grids and its settings; the layout file "ZlkGrid.reg" beside the program uses them.

#include "window_classes/grid_columns.h"

namespace tq::setup_program::zelka {

inline constexpr int kEditNone = 0;
inline constexpr int kEditText = 1;
inline constexpr int kEditList = 2;

inline constexpr int kColumnCount = 25;

// The column code of a header text, -1 for a name outside the catalogue.
int FindColumnName(const QString& name);
// 0 none, 1 text box, 2 drop-down; the code itself for the drawn peak meter (17) and for
// codes outside the catalogue, which callers treat as a column without editor.
int GetColumnEditKind(int code);

// The program's column layout (its settings, grids, catalogue and texts), one for the run.
const window_classes::GridColumnLayout& GridLayout();

} // namespace tq::setup_program::zelka
