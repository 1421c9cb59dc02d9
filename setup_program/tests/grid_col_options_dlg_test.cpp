/*
 * Drives the column options dialog over three column sets whose layout is written to the registry
 * beforehand. The dialog fills its lists from the sets' descriptors, and accepting it puts wishes
 * into bDlgIncl without touching a displayed grid. ApplyColumnChoices later turns those wishes
 * into inserted or removed columns. The sets belong to the fixture and the dialog works through
 * pointers to them, so the tests read the outcome from the same objects.
 */
#include "grid_test_support.h"
#include "temp_registry.h"

#include "setup_program/zelka_grid_columns.h"
#include "window_classes/grid_col_options_dlg.h"

#include <registry/registry.h>

#include <QListWidget>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

// A checked entry gets a "+" suffix, so one comparison covers text, order and check state: a
// checked "Total Gain" reads "Total Gain+".
QStringList EntryTexts(const QListWidget& list) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts << list.item(row)->text() + (list.item(row)->checkState() == Qt::Checked ? "+" : "");
    return texts;
}

class GridColOptionsDlgTest : public testing::TempRegistry {
protected:
    void SetUp() override {
        const std::string root = "Software\\T&Q\\Zelka VRP\\Zelka VRP\\Grid\\";
        const struct {
            const char* grid;
            const char* column;
            int shown;
            int order;
        } stored[] = {
            {"TranSetupGrid", "Amp", 1, 0},       {"TranSetupGrid", "Channel", 1, 1},
            {"TranSetupGrid", "Units", 1, 3},     {"TranSetupGrid", "Sensitivity (Trans)", 1, 2},
            {"TranSetupGrid", "Polarity", 0, 4},  {"AmpSetupGrid", "Amp", 1, 0},
            {"AmpSetupGrid", "Total Gain", 1, 1}, {"TestSetupGrid", "Overload", 0, 0},
        };
        for (const auto& s : stored) {
            const std::string key = root + s.grid + "\\Columns\\" + s.column;
            registry::WriteDword(registry::Hive::CurrentUser, key, "GridIncl", s.shown);
            registry::WriteDword(registry::Hive::CurrentUser, key, "Order", s.order);
        }
        // Loading has to follow the writes, because the descriptors are built from what the
        // registry holds at that moment.
        tran_.LoadColumns();
        amp_.LoadColumns();
        test_.LoadColumns();
    }

    std::vector<CGridColOptionsDlg::Page> Pages() {
        return {{"Transducer", 1000, 1004, &tran_},
                {"Amplifier", 1001, 1002, &amp_},
                {"Test", 1003, 1005, &test_}};
    }

    // Declared before the sets, since members are constructed in declaration order and each set
    // takes the layout in its constructor.
    GridColumnLayout layout_ = setup_program::zelka::GridLayout();
    GridColumnSet tran_{layout_, "TranSetupGrid"};
    GridColumnSet amp_{layout_, "AmpSetupGrid"};
    GridColumnSet test_{layout_, "TestSetupGrid"};
};

TEST_F(GridColOptionsDlgTest, ListsTheRemovableColumnsOfEachGrid) {
    CGridColOptionsDlg dialog(Pages());
    EXPECT_EQ(dialog.windowTitle(), "Grid Columns");
    EXPECT_EQ(dialog.RadioChoice(), 0);
    // Entries come alphabetically: Sensitivity has the stored order 2 and Polarity 4, yet Polarity
    // is first.
    EXPECT_EQ(EntryTexts(*dialog.List(0)), (QStringList{"Polarity", "Sensitivity (Trans)+"}))
        << "no Amp, Channel or Units";
    EXPECT_EQ(EntryTexts(*dialog.List(1)), (QStringList{"Total Gain+"}));
    EXPECT_EQ(EntryTexts(*dialog.List(2)), (QStringList{"Overload"}));
    dialog.show();
    EXPECT_TRUE(dialog.List(0)->isVisible());
    EXPECT_FALSE(dialog.List(1)->isVisible());
    dialog.findChild<QRadioButton*>("radio1003")->click();
    EXPECT_EQ(dialog.RadioChoice(), 2);
    EXPECT_TRUE(dialog.List(2)->isVisible());
    EXPECT_FALSE(dialog.List(0)->isVisible());
    EXPECT_EQ(dialog.List(1)->objectName(), "list1002");
}

TEST_F(GridColOptionsDlgTest, OkWritesTheWishesOfTheChangedListsOnly) {
    CGridColOptionsDlg dialog(Pages());
    dialog.List(0)->item(0)->setCheckState(Qt::Checked);   // Polarity wanted
    dialog.List(0)->item(1)->setCheckState(Qt::Unchecked); // Sensitivity not
    dialog.accept();
    EXPECT_TRUE(dialog.Changed(0));
    EXPECT_FALSE(dialog.Changed(1));
    EXPECT_FALSE(dialog.Changed(2));
    const auto wish = [](const GridColumnSet& set, const char* name) {
        return set.Descriptors()[static_cast<std::size_t>(set.FindDescriptor(name))].bDlgIncl;
    };
    EXPECT_TRUE(wish(tran_, "Polarity"));
    EXPECT_FALSE(wish(tran_, "Sensitivity (Trans)"));
    // "Total Gain" is checked in its list, so a written wish would be true; false shows that
    // bDlgIncl still has its loaded value.
    EXPECT_FALSE(wish(amp_, "Total Gain")) << "an unchanged list writes nothing";

    testing::GridWindow<> w(0, 0);
    tran_.InsertColumns(*w.grid);
    ASSERT_GE(GridColumnSet::FindListColumn(*w.grid, "Units"), 0);
    // Units is not offered in the dialog; it leaves the grid because Sensitivity does.
    tran_.ApplyColumnChoices(*w.grid, {});
    EXPECT_EQ(GridColumnSet::FindListColumn(*w.grid, "Units"), -1);
    EXPECT_GE(GridColumnSet::FindListColumn(*w.grid, "Polarity"), 0);
}

} // namespace
} // namespace tq::window_classes
