/*
 * Checks how grid columns travel between the registry, the descriptors of a GridColumnSet and a
 * live grid. The tests first store a layout, since loading reads it from the registry; reloading
 * then inserts the shown columns into the grid, and saving writes the widths and positions found
 * there back. Column choices take a second path: wishes in bDlgIncl are applied to the grid and
 * end up in bGridIncl. The sets of one test share a layout object, which supplies the catalogue,
 * the registry root and the flag that limits the reset message to one showing.
 */
#include "grid_test_support.h"
#include "scripted_dialogs.h"
#include "temp_registry.h"

#include "setup_program/zelka_grid_columns.h"
#include "window_classes/grid_columns.h"

#include <registry/registry.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

using registry::Hive;
using testing::ScriptedDialogs;

// Has to match the root that the layout from ZelkaLayout reads, otherwise the sets would find no
// stored columns.
const QString kRoot = QStringLiteral("Software\\T&Q\\Zelka VRP\\Zelka VRP");

// A column key of a grid as the layout file writes it.
struct StoredColumn {
    const char* name;
    int shown;
    int width;
    int order;
    int alignment = 0;
};

std::string ColumnPath(const QString& grid, const QString& column) {
    return (kRoot + "\\Grid\\" + grid + "\\Columns\\" + column).toStdString();
}

// The function returns void because ASSERT_EQ needs that. A failed assertion leaves this function
// but not the calling test, which goes on with an incomplete layout.
void Store(const QString& grid, std::initializer_list<StoredColumn> columns) {
    for (const StoredColumn& column : columns) {
        const std::string path = ColumnPath(grid, QString::fromLatin1(column.name));
        ASSERT_EQ(registry::WriteDword(Hive::CurrentUser, path, "GridIncl", column.shown),
                  registry::Status::Success);
        registry::WriteDword(Hive::CurrentUser, path, "Width", column.width);
        registry::WriteDword(Hive::CurrentUser, path, "Order", column.order);
        registry::WriteDword(Hive::CurrentUser, path, "Alignment", column.alignment);
    }
}

std::optional<std::uint32_t> Stored(const QString& grid, const char* column, const char* value) {
    return registry::ReadDword(Hive::CurrentUser, ColumnPath(grid, QString::fromLatin1(column)),
                               value);
}

// The order array lists column indexes by display position, so after a drag the names come out as
// the user sees them, while the list indexes stay as inserted.
QStringList DisplayedColumns(const CGridListCtrl& grid) {
    QStringList names;
    for (int index : grid.GetColumnOrderArray())
        names << grid.GetColumn(index)->text;
    return names;
}

// A fresh copy of the first program's layout, so that each test has its own message flag.
GridColumnLayout ZelkaLayout() {
    return setup_program::zelka::GridLayout();
}

class GridColumnsTest : public testing::TempRegistry {
protected:
    // Shared by the sets of a test, so a message shown through one set also silences the others.
    GridColumnLayout layout_ = ZelkaLayout();
    ScriptedDialogs dialogs_;
};

TEST_F(GridColumnsTest, CatalogueCodesAndEditKinds) {
    // A code is the zero-based position in the catalogue, and -1 means not found. The match is
    // exact, including case and trailing blanks, so a trimmed name would no longer find its
    // column.
    EXPECT_EQ(setup_program::zelka::FindColumnName("Amp"), 0);
    EXPECT_EQ(setup_program::zelka::FindColumnName("Position (Trans) "), 2);
    EXPECT_EQ(setup_program::zelka::FindColumnName("Position (Trans)"), -1)
        << "the trailing blank counts";
    EXPECT_EQ(setup_program::zelka::FindColumnName("units"), -1) << "case-sensitive";
    EXPECT_EQ(setup_program::zelka::FindColumnName("Charge Injection Calibration"), 24);
    const struct {
        int code;
        int kind;
    } kinds[] = {{0, 0},  {2, 1},  {3, 2},  {5, 2},   {16, 0}, {17, 17},
                 {18, 0}, {22, 1}, {24, 0}, {25, 25}, {-1, -1}};
    // The code -1 of an unknown name gives the kind -1, so the result of FindColumnName can be
    // passed on without a check.
    for (const auto& k : kinds)
        EXPECT_EQ(setup_program::zelka::GetColumnEditKind(k.code), k.kind) << "code " << k.code;
}

TEST_F(GridColumnsTest, LoadingReadsTheValuesImagesAndRemovableMarks) {
    // "Units" is written before "Total Gain" to tell the written order from the alphabetical one.
    // "Not a column" would sort between "High Pass filter" and "Total Gain", so leaving it out
    // must not disturb the numbering of the columns after it.
    Store("AmpSetupGrid", {{"Amp", 1, 150, 0},
                           {"Channel", 1, 60, 1, 2},
                           {"High Pass filter", 1, 90, 2},
                           {"Units", 0, 70, 3},
                           {"Total Gain", 1, 80, 4, 1},
                           {"Not a column", 1, 50, 5}});
    GridColumnSet set(layout_, "AmpSetupGrid");
    set.LoadColumns();
    EXPECT_TRUE(dialogs_.messages.empty());
    const std::vector<METACOLUMN>& d = set.Descriptors();
    ASSERT_EQ(d.size(), 5u) << "a key outside the catalogue is left out";
    // The store lists keys alphabetically, whatever order they were written in.
    EXPECT_EQ(d[0].pszText, "Amp");
    EXPECT_EQ(d[1].pszText, "Channel");
    EXPECT_EQ(d[2].pszText, "High Pass filter");
    EXPECT_EQ(d[3].pszText, "Total Gain");
    EXPECT_EQ(d[4].pszText, "Units");
    EXPECT_EQ(set.FindDescriptor("Units"), 4);
    EXPECT_EQ(set.FindDescriptor("Polarity"), -1);
    // iSubItem counts the accepted columns without holes: "Total Gain" gets 3, although the
    // skipped key stood before it in the alphabetical listing.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d[static_cast<std::size_t>(i)].iSubItem, i);
    EXPECT_EQ(d[1].fmt, 2);
    EXPECT_EQ(d[1].cx, 60);
    EXPECT_EQ(d[3].fmt, 1);
    EXPECT_FALSE(d[4].bGridIncl);
    EXPECT_EQ(d[0].iImage, 1);
    EXPECT_EQ(d[1].iImage, 9);
    EXPECT_EQ(d[2].iImage, 24);
    EXPECT_EQ(d[3].iImage, -1);
    // The image bit goes with a valid image index. "Total Gain" has the index -1, so its mask
    // holds the other four bits and no image.
    EXPECT_NE(d[2].mask & kColumnMaskImage, 0u);
    EXPECT_EQ(d[3].mask & kColumnMaskImage, 0u);
    EXPECT_EQ(d[3].mask,
              kColumnMaskFormat | kColumnMaskWidth | kColumnMaskText | kColumnMaskSubItem);
    EXPECT_FALSE(d[0].bRemovable);
    EXPECT_FALSE(d[1].bRemovable);
    EXPECT_TRUE(d[2].bRemovable);
    EXPECT_TRUE(d[3].bRemovable);
    EXPECT_FALSE(d[4].bRemovable);
    // Loading leaves the wishes false even for shown columns, so bDlgIncl says nothing about the
    // present state until a dialog or a test sets it.
    for (const METACOLUMN& column : d)
        EXPECT_FALSE(column.bDlgIncl);
}

TEST_F(GridColumnsTest, AMissingLayoutShowsTheResetMessageOncePerRun) {
    Store("TestSetupGrid", {{"Amp", 1, 100, 0}});
    GridColumnSet amp(layout_, "AmpSetupGrid");
    GridColumnSet tran(layout_, "TranSetupGrid");
    GridColumnSet test(layout_, "TestSetupGrid");
    testing::GridWindow<> a(0, 0), t(0, 0), s(0, 0);
    // The first reload finds no layout and shows the message. The two later reloads without a
    // layout, one of them through another set, stay quiet because the flag sits in the shared
    // layout.
    amp.ReloadColumns(*a.grid);
    tran.ReloadColumns(*t.grid);
    test.ReloadColumns(*s.grid);
    amp.ReloadColumns(*a.grid);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text,
              "Please reset columns by using menu Options / Columns / Factory Default");
    EXPECT_EQ(dialogs_.messages[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(a.grid->GetColumnCount(), 0);
    EXPECT_EQ(t.grid->GetColumnCount(), 0);
    // The grid that does have a stored layout gets its column, whether or not the message has been
    // shown.
    EXPECT_EQ(s.grid->GetColumnCount(), 1);
}

// The initializer_list does not own its entries. They live as long as the array of cases because
// they are written in its own braces; a case copied out of the array would still refer to them.
struct InsertCase {
    const char* name;
    std::initializer_list<StoredColumn> stored;
    QStringList shown;
};

TEST_F(GridColumnsTest, InsertionFollowsTheOrdersAndStopsAtAGap) {
    // Insertion looks for the shown column with order 0, then 1, and so on, and ends at the first
    // number nobody has. With the orders 0, 1 and 3, number 2 is missing, so "Units" at 3 stays
    // out. When "Polarity" and "Units" both have 2, "Polarity" takes the place, "Units" is passed
    // over and "Total Gain" follows at 3.
    const InsertCase cases[] = {
        {"in order",
         {{"Amp", 1, 100, 0}, {"Channel", 1, 50, 1}, {"Polarity", 1, 60, 2}, {"Units", 0, 60, 3}},
         {"Amp", "Channel", "Polarity"}},
        {"orders decide, not the listing",
         {{"Amp", 1, 100, 0}, {"Channel", 1, 50, 3}, {"Polarity", 1, 60, 1}, {"Units", 1, 60, 2}},
         {"Amp", "Polarity", "Units", "Channel"}},
        {"a gap ends the insertion",
         {{"Amp", 1, 100, 0}, {"Channel", 1, 50, 1}, {"Units", 1, 60, 3}},
         {"Amp", "Channel"}},
        {"of two with one order the first listed wins",
         {{"Amp", 1, 100, 0},
          {"Channel", 1, 50, 1},
          {"Polarity", 1, 60, 2},
          {"Units", 1, 60, 2},
          {"Total Gain", 1, 60, 3}},
         {"Amp", "Channel", "Polarity", "Total Gain"}},
        {"hidden columns take no order",
         {{"Amp", 1, 100, 0}, {"Channel", 1, 50, 1}, {"Polarity", 0, 60, 2}, {"Units", 1, 60, 2}},
         {"Amp", "Channel", "Units"}},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Columns of the previous case would otherwise remain stored. "Total Gain" with order 3
        // from the fourth case would appear after "Units" in the fifth.
        registry::DeleteTree(Hive::CurrentUser, kRoot.toStdString());
        Store("AmpSetupGrid", c.stored);
        GridColumnSet set(layout_, "AmpSetupGrid");
        testing::GridWindow<> w(0, 0);
        set.ReloadColumns(*w.grid);
        EXPECT_EQ(DisplayedColumns(*w.grid), c.shown);
        // Inserted in display order: list index and display position agree.
        for (int i = 0; i < w.grid->GetColumnCount(); ++i)
            EXPECT_EQ(w.grid->GetColumnDisplayPos(i), i);
    }
}

TEST_F(GridColumnsTest, InsertedColumnsCarryWidthAlignmentImageAndRemovableMark) {
    Store("AmpSetupGrid",
          {{"Amp", 1, 140, 0}, {"Channel", 1, 55, 1, 2}, {"Aux filter", 1, 77, 2, 1}});
    GridColumnSet set(layout_, "AmpSetupGrid");
    testing::GridWindow<> w(0, 0);
    set.ReloadColumns(*w.grid);
    ASSERT_EQ(w.grid->GetColumnCount(), 3);
    const GridColumn aux = *w.grid->GetColumn(2);
    EXPECT_EQ(aux.width, 77);
    EXPECT_EQ(aux.format, 1);
    EXPECT_EQ(aux.image, 25);
    // The grid column's data holds the removable mark: 1 for a column the user may take out, 0 for
    // a fixed one such as "Amp".
    EXPECT_EQ(aux.data, 1);
    EXPECT_EQ(w.grid->GetColumn(1)->format, 2);
    EXPECT_EQ(w.grid->GetColumn(1)->image, 9);
    EXPECT_EQ(w.grid->GetColumn(0)->data, 0) << "Amp cannot be removed";
}

TEST_F(GridColumnsTest, SavingWritesTheShownColumnsAndKeepsTheHiddenOnes) {
    Store("TranSetupGrid", {{"Amp", 1, 140, 0},
                            {"Channel", 1, 55, 1},
                            {"Polarity", 0, 66, 7, 1},
                            {"Total Gain", 1, 80, 2},
                            {"Units", 1, 70, 3}});
    GridColumnSet set(layout_, "TranSetupGrid");
    {
        // The window lives in its own block, so the grid is gone before the checks and these can
        // rely on the registry alone.
        testing::GridWindow<> w(0, 0);
        set.ReloadColumns(*w.grid);
        // The user widens a column and drags "Units" before "Total Gain".
        w.grid->SetColumnWidth(GridColumnSet::FindListColumn(*w.grid, "Total Gain"), 120);
        // Moves the section at display position 3 to position 2. The list indexes stay as they
        // were, "Total Gain" 2 and "Units" 3, so the later checks can tell whether saving uses
        // positions or indexes.
        w.grid->horizontalHeader()->moveSection(3, 2);
        ASSERT_EQ(DisplayedColumns(*w.grid),
                  (QStringList{"Amp", "Channel", "Units", "Total Gain"}));
        ASSERT_TRUE(set.SaveColumns(*w.grid));
    }
    EXPECT_EQ(Stored("TranSetupGrid", "Total Gain", "Width"), 120u);
    // "Total Gain" has list index 2 but display position 3, and the position is what gets stored.
    // Storing the index would lose the user's drag at the next load.
    EXPECT_EQ(Stored("TranSetupGrid", "Total Gain", "Order"), 3u);
    EXPECT_EQ(Stored("TranSetupGrid", "Units", "Order"), 2u);
    EXPECT_EQ(Stored("TranSetupGrid", "Amp", "Width"), 140u);
    // "Polarity" has no column in the grid, so there is no width or position to read for it. Its
    // order 7 also stays, although only four columns are shown.
    EXPECT_EQ(Stored("TranSetupGrid", "Polarity", "GridIncl"), 0u);
    EXPECT_EQ(Stored("TranSetupGrid", "Polarity", "Width"), 66u) << "hidden: kept";
    EXPECT_EQ(Stored("TranSetupGrid", "Polarity", "Order"), 7u);
    EXPECT_EQ(Stored("TranSetupGrid", "Polarity", "Alignment"), 1u);
    // Store writes no "Names" value, so this one comes from SaveColumns. It includes the hidden
    // "Polarity" and lists the names alphabetically, not in display order.
    const std::optional<std::string> names = registry::ReadString(
        Hive::CurrentUser, (kRoot + "\\Grid\\TranSetupGrid\\Columns").toStdString(), "Names");
    EXPECT_EQ(names, "Amp|Channel|Polarity|Total Gain|Units");

    // Loading again gives the saved layout.
    testing::GridWindow<> again(0, 0);
    // A new set and a new window carry nothing over, so the layout can come only from the
    // registry.
    GridColumnSet reloaded(layout_, "TranSetupGrid");
    reloaded.ReloadColumns(*again.grid);
    EXPECT_EQ(DisplayedColumns(*again.grid),
              (QStringList{"Amp", "Channel", "Units", "Total Gain"}));
    EXPECT_EQ(again.grid->GetColumnWidth(GridColumnSet::FindListColumn(*again.grid, "Total Gain")),
              120);
}

TEST_F(GridColumnsTest, AShownColumnLeftOutAfterAGapKeepsItsStoredValues) {
    // No column has the order 2, so insertion ends after "Channel", and "Polarity" is marked as
    // shown without being in the grid. Saving must treat it like a hidden column and leave its 66
    // and 5 alone.
    Store("AmpSetupGrid", {{"Amp", 1, 140, 0}, {"Channel", 1, 55, 1}, {"Polarity", 1, 66, 5}});
    GridColumnSet set(layout_, "AmpSetupGrid");
    testing::GridWindow<> w(0, 0);
    set.ReloadColumns(*w.grid);
    ASSERT_EQ(w.grid->GetColumnCount(), 2);
    EXPECT_TRUE(set.SaveColumns(*w.grid));
    EXPECT_EQ(Stored("AmpSetupGrid", "Polarity", "Width"), 66u);
    EXPECT_EQ(Stored("AmpSetupGrid", "Polarity", "Order"), 5u);
}

// Sets the dialog's wishes: every removable column wanted unless named.
void Want(GridColumnSet& set, const QStringList& unwanted, const QStringList& wanted) {
    // The unwanted list is looked at first, then the wanted one; a column in neither keeps its
    // present state. Fixed columns are skipped, so no wish can be set here for "Units".
    for (METACOLUMN& d : set.Descriptors()) {
        if (d.bRemovable)
            d.bDlgIncl = unwanted.contains(d.pszText) ? false
                         : wanted.contains(d.pszText) ? true
                                                      : d.bGridIncl;
    }
}

TEST_F(GridColumnsTest, SensitivityAndUnitsAreExcludedAndIncludedTogether) {
    // "Units" and "Polarity" share the order 3 without a clash, because the hidden "Polarity"
    // takes no part in the insertion.
    Store("TranSetupGrid", {{"Amp", 1, 140, 0},
                            {"Channel", 1, 55, 1},
                            {"Sensitivity (Trans)", 1, 100, 2},
                            {"Units", 1, 70, 3},
                            {"Mode (Trans)", 1, 90, 4},
                            {"Polarity", 0, 60, 3}});
    GridColumnSet set(layout_, "TranSetupGrid");
    testing::GridWindow<> w(0, 0);
    set.ReloadColumns(*w.grid);
    for (int row = 0; row < 3; ++row)
        w.grid->InsertItem(row, "amp");
    // The user moved the sensitivity and units columns to the end.
    w.grid->horizontalHeader()->moveSection(2, 4);
    // The same move twice: the first sends "Sensitivity (Trans)" to the end and brings "Units" to
    // position 2, the second sends "Units" after it.
    w.grid->horizontalHeader()->moveSection(2, 4);
    ASSERT_EQ(DisplayedColumns(*w.grid),
              (QStringList{"Amp", "Channel", "Mode (Trans)", "Sensitivity (Trans)", "Units"}));

    std::vector<std::pair<QString, int>> filled;
    const auto fill = [&](const QString& name, int index) { filled.emplace_back(name, index); };
    // Only the sensitivity is named. "Units" has to follow it out of the grid, as its values
    // belong to the sensitivity next to it.
    Want(set, {"Sensitivity (Trans)"}, {});
    set.ApplyColumnChoices(*w.grid, fill);
    EXPECT_EQ(DisplayedColumns(*w.grid), (QStringList{"Amp", "Channel", "Mode (Trans)"}));
    EXPECT_FALSE(
        set.Descriptors()[static_cast<std::size_t>(set.FindDescriptor("Units"))].bGridIncl);
    // The callback is for inserted columns, whose cells are still blank; removing columns gives it
    // nothing to do.
    EXPECT_TRUE(filled.empty());

    // "Mode (Trans)" is in neither list and is still shown, so it stays wanted and is not inserted
    // a second time.
    Want(set, {}, {"Sensitivity (Trans)", "Polarity"});
    set.ApplyColumnChoices(*w.grid, fill);
    const int sensitivity = GridColumnSet::FindListColumn(*w.grid, "Sensitivity (Trans)");
    const int units = GridColumnSet::FindListColumn(*w.grid, "Units");
    ASSERT_GE(sensitivity, 0);
    // The pair must be neighbours in the list and on the screen alike. Checking the index alone
    // would miss a unit column displayed elsewhere.
    EXPECT_EQ(units, sensitivity + 1);
    EXPECT_EQ(w.grid->GetColumnDisplayPos(units), w.grid->GetColumnDisplayPos(sensitivity) + 1);
    EXPECT_GE(GridColumnSet::FindListColumn(*w.grid, "Polarity"), 0);
    EXPECT_EQ(w.grid->GetColumn(units)->data, 0) << "units keep their not-removable mark";
    EXPECT_EQ(w.grid->GetColumn(sensitivity)->data, 1);
    // Three columns are new, and they are reported in descriptor order. The indexes given for the
    // last two still hold after the call, so a caller can fill cells with them at once.
    ASSERT_EQ(filled.size(), 3u);
    EXPECT_EQ(filled[0].first, "Polarity");
    EXPECT_EQ(filled[1], (std::pair<QString, int>{"Sensitivity (Trans)", sensitivity}));
    EXPECT_EQ(filled[2], (std::pair<QString, int>{"Units", units}));
    for (const METACOLUMN& d : set.Descriptors())
        EXPECT_TRUE(d.bGridIncl) << d.pszText.toStdString();
    EXPECT_FALSE(
        set.Descriptors()[static_cast<std::size_t>(set.FindDescriptor("Polarity"))].bDlgIncl)
        << "an included column's wish is used up";
    EXPECT_EQ(w.grid->GetItemCount(), 3) << "the rows stay";
}

// A second program's catalogue of 19 columns and two grids, through the same code.
TEST_F(GridColumnsTest, AnotherProgramsCatalogueAndGrids) {
    // The profile has other names and thus another registry root, and this layout has its own
    // message flag, separate from that of layout_.
    GridColumnLayout second{Profile("T&Q", "Hovlek")};
    second.gridNames = {"AmpSetupGrid", "TranSetupGrid"};
    second.catalogue = {"Amp",
                        "Channel",
                        "Position (Trans) ",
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
                        "Serial (Trans)"};
    // These become the columns that cannot be removed. The names must be spelled as in the
    // catalogue, since the match is exact.
    second.fixedColumns = {"Amp", "Channel", "Units"};
    second.resetMessage = "reset";
    const std::string path = "Software\\T&Q\\Hovlek\\Grid\\TranSetupGrid\\Columns\\";
    // "Output Sens." has the next free order, 3, so it would be inserted if it were in the
    // catalogue.
    for (const auto& [name, order] : std::vector<std::pair<std::string, int>>{
             {"Amp", 0}, {"Channel", 1}, {"Serial (Trans)", 2}, {"Output Sens.", 3}}) {
        registry::WriteDword(Hive::CurrentUser, path + name, "GridIncl", 1);
        registry::WriteDword(Hive::CurrentUser, path + name, "Order", order);
        registry::WriteDword(Hive::CurrentUser, path + name, "Width", 80);
    }
    GridColumnSet set(second, "TranSetupGrid");
    testing::GridWindow<> w(0, 0);
    set.ReloadColumns(*w.grid);
    EXPECT_EQ(DisplayedColumns(*w.grid), (QStringList{"Amp", "Channel", "Serial (Trans)"}))
        << "a first-program name is not in this catalogue";
    EXPECT_EQ(FindColumnName(second, "Serial (Trans)"), 18);
    EXPECT_TRUE(set.SaveColumns(*w.grid));
    EXPECT_EQ(registry::ReadDword(Hive::CurrentUser, path + "Serial (Trans)", "Width"), 80u);
    // The first program's root must not appear: a path fixed in the code instead of taken from the
    // layout would create it during the save.
    EXPECT_FALSE(registry::KeyExists(Hive::CurrentUser, kRoot.toStdString()));
    // This grid has no stored layout, so loading shows the message with the text of this layout.
    // One message in total means that the earlier reload, which found its columns, showed none.
    GridColumnSet amp(second, "AmpSetupGrid");
    amp.LoadColumns();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, "reset");
}

TEST_F(GridColumnsTest, DeletingTheColumnKeysKeepsTheColumnsKeyAndItsNames) {
    Store("AmpSetupGrid", {{"Amp", 1, 140, 0}, {"Channel", 1, 55, 1}});
    // "Names" is a value of the Columns key itself, while the columns are its subkeys. Deleting
    // the whole Columns key would therefore take the names with it.
    registry::WriteString(Hive::CurrentUser,
                          (kRoot + "\\Grid\\AmpSetupGrid\\Columns").toStdString(), "Names",
                          "Amp|Channel");
    EXPECT_TRUE(DeleteGridColumnKeys(layout_, "AmpSetupGrid"));
    registry::Key columns;
    ASSERT_EQ(
        columns.Open(Hive::CurrentUser, (kRoot + "\\Grid\\AmpSetupGrid\\Columns").toStdString()),
        registry::Status::Success);
    std::vector<std::string> names;
    columns.SubKeyNames(names);
    EXPECT_TRUE(names.empty());
    std::string text;
    EXPECT_EQ(columns.QueryString("Names", text), registry::Status::Success);
    // A grid without stored columns gives false, so a caller can tell that there was nothing to
    // delete.
    EXPECT_FALSE(DeleteGridColumnKeys(layout_, "TranSetupGrid")) << "no such grid";
}

} // namespace
} // namespace tq::window_classes
