// The factory layout "HovlekGrid.reg": both grids know every catalogue column, lead with "Amp"
// and "Channel", show their columns in orders without gaps, and every width fits its heading
// and the longest texts its cells can show, measured with the grid's and the header's fonts.

#include "second_setup_program/hovlek_grid_cells.h"
#include "second_setup_program/hovlek_grid_columns.h"

#include "test_support/factory_widths.h"
#include "window_classes/format_engineering.h"
#include "window_classes/grid_list_ctrl.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace tq::second_setup_program::testing {
namespace {

using tq::test_support::ColumnTexts;

// Gives, for each column heading, the texts that bound its width; keys must equal the headings
// exactly, including the blank that ends "Position (Trans) ". The optional number after the texts
// counts the images sharing the cell, 2 for "Amp" and 1 for "Channel". An empty entry supplies no
// cell texts of its own.
std::map<QString, ColumnTexts> LongestTexts() {
    QStringList sensitivities;
    // The values stretch the formatted number: 999.9e-3 puts three digits before the decimal point
    // once scaled to milli, and -999.9e-6 adds a minus sign to that.
    for (double value : {1e-12, 0.05, 999.9e-3, 123.4e-15, -999.9e-6})
        sensitivities << window_classes::FormatEngineering(value);
    QStringList units;
    // Units are taken from the live list, so a unit added there is measured here without touching
    // this table.
    for (const QString& unit : UnitsList())
        units << unit;
    return {
        // Port, daisy-chain number and a serial number of seven digits; the row's state image
        // and its own image.
        {"Amp", {{QStringLiteral("COM16 - 16 - 1234567")}, 2}},
        {"Channel", {{QStringLiteral("16  MUX")}, 1}},
        {"Position (Trans) ", {{QStringLiteral("left wing 12")}}},
        {"Type (Trans)",
         {{QStringLiteral("Voltage"), QStringLiteral("Lumivo"), QStringLiteral("65535")}}},
        {"Sensitivity (Trans)", {sensitivities}},
        {"Units", {units}},
        {"Supply Voltage", {}},
        {"Cable length", {}},
        {"Polarity", {}},
        {"Input Floating", {{QStringLiteral("Yes"), QStringLiteral("No")}}},
        {"Output Floating", {}},
        {"Appl.Corr.", {}},
        {"High Pass filter", {{QStringLiteral("0.1 Hz"), QStringLiteral("1 Hz")}}},
        {"Low Pass filter", {}},
        {"Aux filter",
         {{QStringLiteral("Diffuse Field Correction"), QStringLiteral("Double Integration"),
           QStringLiteral("Special 8")}}},
        {"Gain", {{QStringLiteral("-10 dB"), QStringLiteral("40 dB")}}},
        {"Peak Level Meter", {}},
        // Drawn centred, shortened when wider than the cell less 8 pixels.
        {"Overload", {{QStringLiteral("Transd. ")}}},
        {"Serial (Trans)", {{QStringLiteral("TQ-12345678")}}},
    };
}

class LayoutTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so neither test measures columns left
    // over from some other layout.
    void SetUp() override {
        ASSERT_TRUE(
            window_classes::RestoreFactoryColumns(GridLayout(), QStringLiteral(TQ_HOVLEKGRID_DIR)));
    }
};

TEST_F(LayoutTest, BothGridsKnowEveryColumnAndLeadWithAmpAndChannel) {
    ASSERT_EQ(GridLayout().gridNames,
              (QStringList{QStringLiteral("AmpSetupGrid"), QStringLiteral("TranSetupGrid")}));
    EXPECT_EQ(GridLayout().profile.Root(), QStringLiteral("Software\\T&Q\\Hovlek"));
    for (const QString& gridName : GridLayout().gridNames) {
        window_classes::GridColumnSet columns(GridLayout(), gridName);
        columns.LoadColumns();
        // The set folds duplicates, so its size must match the catalogue count and each catalogue
        // name must also be found; together the two checks rule out a missing, an extra and a
        // misspelt name.
        std::set<QString> names;
        std::vector<int> shownOrders;
        for (const window_classes::METACOLUMN& column : columns.Descriptors()) {
            names.insert(column.pszText);
            // Only shown columns have to form a sequence; the order stored for a hidden one is not
            // checked.
            if (column.bGridIncl)
                shownOrders.push_back(column.iOrder);
        }
        EXPECT_EQ(names.size(), static_cast<std::size_t>(kColumnCount)) << gridName.toStdString();
        for (const char* name : ColumnNames) {
            EXPECT_EQ(names.count(QString::fromLatin1(name)), 1u) << name;
        }
        // After sorting, the order at index i must be i. Orders 0, 1, 3 fail at index 2 because of
        // the gap, and 0, 1, 1 fail there because of the duplicate.
        std::sort(shownOrders.begin(), shownOrders.end());
        for (std::size_t i = 0; i < shownOrders.size(); ++i) {
            EXPECT_EQ(shownOrders[i], static_cast<int>(i)) << gridName.toStdString();
        }

        window_classes::CGridListCtrl grid;
        columns.InsertColumns(grid);
        // Fatal on purpose, since the next two lines dereference columns 0 and 1.
        ASSERT_GE(grid.GetColumnCount(), 2);
        EXPECT_EQ(grid.GetColumn(0)->text, QStringLiteral("Amp"));
        EXPECT_EQ(grid.GetColumn(1)->text, QStringLiteral("Channel"));
        // "Units" right after "Sensitivity (Trans)" when shown.
        const int sensitivity = columns.FindListColumn(grid, QStringLiteral("Sensitivity (Trans)"));
        // A negative index means the grid does not show the column, and the pair is then not
        // checked. If it is shown and "Units" is hidden, the comparison fails, as the expected
        // index is at least 1.
        if (sensitivity >= 0) {
            EXPECT_EQ(columns.FindListColumn(grid, QStringLiteral("Units")), sensitivity + 1);
        }
    }
}

TEST_F(LayoutTest, EveryFactoryWidthFitsItsHeadingAndTheLongestTextOfItsColumn) {
    const std::map<QString, ColumnTexts> longest = LongestTexts();
    // This grid stays without columns and serves only as the source of the two fonts, as header
    // and cells may use different ones.
    window_classes::CGridListCtrl grid;
    const QFontMetrics cells(grid.font());
    const QFontMetrics headings(grid.horizontalHeader()->font());
    for (const QString& gridName : GridLayout().gridNames) {
        window_classes::GridColumnSet columns(GridLayout(), gridName);
        columns.LoadColumns();
        test_support::ExpectWidthsFit(columns, cells, headings, longest);
    }
}

} // namespace
} // namespace tq::second_setup_program::testing
