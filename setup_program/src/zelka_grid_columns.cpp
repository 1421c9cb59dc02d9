/*
 * Defines the grid columns with their names and edit kinds, and builds the layout that the three
 * setup grids share. The position of a column in the table is its code: lookups of the edit kind
 * index the table directly, and the names go to the layout in the same order. The layout is built
 * on first use and then kept.
 */
#include "setup_program/zelka_grid_columns.h"

#include "program_core/amp_grid_view.h"

#include <array>

namespace tq::setup_program::zelka {
namespace {

using window_classes::GridColumnLayout;
using window_classes::Profile;

struct CatalogueColumn {
    const char* name;
    int editKind;
};

// Moving a row changes the code of each column it passes. Code 3, "Type (Trans)", is edited as a
// list. Too many rows fail to compile, but too few leave trailing rows with a null name.
constexpr std::array<CatalogueColumn, kColumnCount> kCatalogue{{
    {"Amp", kEditNone},
    {"Channel", kEditNone},
    {"Position (Trans) ", kEditText}, // the trailing blank is part of the name
    {"Type (Trans)", kEditList},
    {"Sensitivity (Trans)", kEditText},
    {"Units", kEditList},
    {"Supply Voltage", kEditList},
    {"Cable length", kEditText},
    {"Polarity", kEditList},
    {"Input Floating", kEditList},
    {"Output Floating", kEditList},
    {"Appl.Corr.", kEditText},
    {"High Pass filter", kEditList},
    {"Low Pass filter", kEditList},
    {"Aux filter", kEditList},
    {"Output Sens.", kEditList},
    {"Total Gain", kEditNone},
    {"Peak Level Meter", 17},
    {"Overload", kEditNone},
    {"Mode (Trans)", kEditNone},
    {"Deviation (MR)", kEditNone},
    {"Measured (MR)", kEditNone},
    {"Mounted Res. Freq.", kEditText},
    {"Charge Injection Freq.", kEditNone},
    {"Charge Injection Calibration", kEditNone},
}};

GridColumnLayout MakeLayout() {
    QStringList catalogue;
    for (const CatalogueColumn& column : kCatalogue)
        catalogue << QString::fromLatin1(column.name);
    return program_core::AmpGridLayout(
        Profile(QStringLiteral("T&Q\\Zelka VRP"), QStringLiteral("Zelka VRP")),
        {QStringLiteral("AmpSetupGrid"), QStringLiteral("TranSetupGrid"),
         QStringLiteral("TestSetupGrid")},
        catalogue, QStringLiteral("ZlkGrid.reg"));
}

} // namespace

int FindColumnName(const QString& name) {
    return window_classes::FindColumnName(GridLayout(), name);
}

// A code outside the table comes back unchanged, so -1 gives -1; the range test also keeps the
// index valid.
int GetColumnEditKind(int code) {
    if (code < 0 || code >= kColumnCount)
        return code;
    return kCatalogue[static_cast<std::size_t>(code)].editKind;
}

const window_classes::GridColumnLayout& GridLayout() {
    // A local static is initialised once, even with several threads, so the returned reference
    // stays valid for the rest of the run.
    static const GridColumnLayout layout = MakeLayout();
    return layout;
}

} // namespace tq::setup_program::zelka
