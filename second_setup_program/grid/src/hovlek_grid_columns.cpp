/*
 * Builds the grid's column layout from a fixed table of names and the profile and settings names,
 * once, on the first request. Every later request and each lookup by name then works on that same
 * shared object.
 */
#include "second_setup_program/hovlek_grid_columns.h"

#include "program_core/amp_grid_view.h"

namespace tq::second_setup_program {

// The position is the column code: index 3, "Type (Trans)", is the supply column and index 15 the
// gain. Too few names would still compile and leave null pointers at the end.
const std::array<const char*, kColumnCount> ColumnNames{{
    "Amp",
    "Channel",
    "Position (Trans) ", // the trailing blank is part of the name
    "Type (Trans)",
    "Sensitivity (Trans)",
    "Units",
    "Supply Voltage",
    "Cable length",
    "Polarity",
    "Input Floating",
    "Output Floating",
    "Appl.Corr.",
    "High Pass filter",
    "Low Pass filter",
    "Aux filter",
    "Gain",
    "Peak Level Meter",
    "Overload",
    "Serial (Trans)",
}};

namespace {

window_classes::GridColumnLayout MakeLayout() {
    QStringList catalogue;
    for (const char* name : ColumnNames)
        catalogue << QString::fromLatin1(name);
    return program_core::AmpGridLayout(
        window_classes::Profile(QStringLiteral("T&Q"), QStringLiteral("Hovlek")),
        {QStringLiteral("AmpSetupGrid"), QStringLiteral("TranSetupGrid")}, catalogue,
        QStringLiteral("HovlekGrid.reg"));
}

} // namespace

int FindColumnName(const QString& name) {
    return window_classes::FindColumnName(GridLayout(), name);
}

const window_classes::GridColumnLayout& GridLayout() {
    // The object lives until the program ends, so callers may keep the reference.
    static const window_classes::GridColumnLayout layout = MakeLayout();
    return layout;
}

} // namespace tq::second_setup_program
