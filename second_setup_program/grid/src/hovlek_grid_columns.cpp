#include "second_setup_program/hovlek_grid_columns.h"

namespace tq::second_setup_program {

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

using window_classes::GridColumnLayout;
using window_classes::MessageIcon;
using window_classes::Profile;

GridColumnLayout MakeLayout() {
    GridColumnLayout layout{Profile(QStringLiteral("T&Q"), QStringLiteral("Hovlek"))};
    layout.gridNames = {QStringLiteral("AmpSetupGrid"), QStringLiteral("TranSetupGrid")};
    for (const char* name : ColumnNames)
        layout.catalogue << QString::fromLatin1(name);
    layout.fixedColumns = {QStringLiteral("Amp"), QStringLiteral("Channel"),
                           QStringLiteral("Units")};
    layout.sensitivityColumn = QStringLiteral("Sensitivity (Trans)");
    layout.unitsColumn = QStringLiteral("Units");
    layout.firstColumnImage = 1;  // the amplifier
    layout.secondColumnImage = 9; // the channel
    layout.namedHeaderImages = {{QStringLiteral("High Pass filter"), 24},
                                {QStringLiteral("Low Pass filter"), 26},
                                {QStringLiteral("Aux filter"), 25}};
    layout.resetMessage =
        QStringLiteral("Please reset columns by using menu Options / Columns / Factory Default");
    layout.factoryFile = QStringLiteral("HovlekGrid.reg");
    layout.factoryFailureText = QStringLiteral("Import of 'HovlekGrid.reg' has failed.");
    layout.factoryFailureIcon = MessageIcon::Stop;
    return layout;
}

} // namespace

int FindColumnName(const QString& name) {
    return window_classes::FindColumnName(GridLayout(), name);
}

const window_classes::GridColumnLayout& GridLayout() {
    static const GridColumnLayout layout = MakeLayout();
    return layout;
}

} // namespace tq::second_setup_program
