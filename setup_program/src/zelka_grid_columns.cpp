#include "setup_program/zelka_grid_columns.h"

#include <array>

namespace tq::setup_program::zelka {
namespace {

using window_classes::GridColumnLayout;
using window_classes::MessageIcon;
using window_classes::Profile;

struct CatalogueColumn {
    const char* name;
    int editKind;
};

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
    GridColumnLayout layout{Profile(QStringLiteral("T&Q\\Zelka VRP"), QStringLiteral("Zelka VRP"))};
    layout.gridNames = {QStringLiteral("AmpSetupGrid"), QStringLiteral("TranSetupGrid"),
                        QStringLiteral("TestSetupGrid")};
    for (const CatalogueColumn& column : kCatalogue)
        layout.catalogue << QString::fromLatin1(column.name);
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
    layout.factoryFile = QStringLiteral("ZlkGrid.reg");
    layout.factoryFailureText = QStringLiteral("Import of 'ZlkGrid.reg' has failed.");
    layout.factoryFailureIcon = MessageIcon::Stop;
    return layout;
}

} // namespace

int FindColumnName(const QString& name) {
    return window_classes::FindColumnName(GridLayout(), name);
}

int GetColumnEditKind(int code) {
    if (code < 0 || code >= kColumnCount)
        return code;
    return kCatalogue[static_cast<std::size_t>(code)].editKind;
}

const window_classes::GridColumnLayout& GridLayout() {
    static const GridColumnLayout layout = MakeLayout();
    return layout;
}

} // namespace tq::setup_program::zelka
