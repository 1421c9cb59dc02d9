/*
 * Restores the factory grid columns from a ZlkGrid.reg file and checks what ends up in the current
 * user's registry hive. The fixture copies the shipped layout file into a temporary directory, and
 * RestoreFactoryColumns is called with that directory. The tests then read the result back, either
 * as raw registry values or through a GridColumnSet that loads its columns into a grid widget. For
 * the refusal cases the copy is overwritten or removed before the call, and the earlier registry
 * content has to survive. The scripted dialogs record the messages, so a successful restore must
 * leave that list empty.
 */
#include "grid_test_support.h"
#include "scripted_dialogs.h"
#include "temp_registry.h"

#include "setup_program/zelka_grid_columns.h"
#include "window_classes/grid_columns.h"

#include <registry/registry.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

using registry::Hive;
using testing::ScriptedDialogs;

// Ends in a backslash, so a grid name is appended directly: kGrid + "AmpSetupGrid\\Columns".
const std::string kGrid = "Software\\T&Q\\Zelka VRP\\Zelka VRP\\Grid\\";

// The layout file that the build puts beside the programs.
QString ShippedLayoutFile() {
    // QStringLiteral needs a string literal, so the build must define TQ_ZLKGRID_FILE as a quoted
    // path.
    return QStringLiteral(TQ_ZLKGRID_FILE);
}

class FactoryDefaultTest : public testing::TempRegistry {
protected:
    void SetUp() override {
        ASSERT_TRUE(programDir_.isValid());
        // The tests work on a copy because some of them overwrite or delete it. QFile::copy
        // refuses to replace an existing file, which is no obstacle in a fresh directory.
        ASSERT_TRUE(QFile::copy(ShippedLayoutFile(), programDir_.filePath("ZlkGrid.reg")));
    }
    void WriteLayoutFile(const QByteArray& text) {
        QFile file(programDir_.filePath("ZlkGrid.reg"));
        file.remove();
        // Opened without QIODevice::Text, so the \r\n pairs in the test data reach the disk
        // unchanged. The QFile destructor closes the file, so the text is written out before the
        // caller starts the restore.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Returns an empty list when the Columns key cannot be opened, so a missing key and a key
    // without sub keys look the same to the caller.
    std::vector<std::string> ColumnKeys(const std::string& grid) {
        registry::Key columns;
        std::vector<std::string> names;
        if (columns.Open(Hive::CurrentUser, kGrid + grid + "\\Columns") ==
            registry::Status::Success)
            columns.SubKeyNames(names);
        return names;
    }

    GridColumnLayout layout_ = setup_program::zelka::GridLayout();
    ScriptedDialogs dialogs_;
    QTemporaryDir programDir_;
};

TEST_F(FactoryDefaultTest, TheShippedFileGivesEveryGridTheWholeCatalogue) {
    ASSERT_TRUE(RestoreFactoryColumns(layout_, programDir_.path()));
    EXPECT_TRUE(dialogs_.messages.empty());
    for (const QString& grid : layout_.gridNames) {
        SCOPED_TRACE(grid.toStdString());
        // A fresh set for each grid, so the descriptors come from that grid's own registry keys.
        GridColumnSet set(layout_, grid);
        testing::GridWindow<> w(0, 0);
        set.ReloadColumns(*w.grid);
        ASSERT_EQ(set.Descriptors().size(),
                  static_cast<std::size_t>(setup_program::zelka::kColumnCount));
        // Every shown column was inserted: the orders run without a gap.
        int shown = 0;
        // A set drops duplicates: if two columns shared an order, it would hold fewer entries than
        // there are descriptors.
        std::set<int> orders;
        for (const METACOLUMN& d : set.Descriptors()) {
            shown += d.bGridIncl ? 1 : 0;
            orders.insert(d.iOrder);
            EXPECT_GE(d.cx, 30) << d.pszText.toStdString();
        }
        EXPECT_EQ(orders.size(), set.Descriptors().size()) << "one order per column";
        // The descriptors include hidden columns, but the grid holds just the ones with bGridIncl
        // set.
        EXPECT_EQ(w.grid->GetColumnCount(), shown);
        EXPECT_EQ(w.grid->GetColumn(w.grid->GetColumnAtDisplayPos(0))->text, "Amp");
        EXPECT_EQ(w.grid->GetColumn(w.grid->GetColumnAtDisplayPos(1))->text, "Channel");
        // A negative result means that this grid does not show the column. Where it is shown,
        // Units must stand directly to its right.
        const int sensitivity = GridColumnSet::FindListColumn(*w.grid, "Sensitivity (Trans)");
        if (sensitivity >= 0) {
            EXPECT_EQ(GridColumnSet::FindListColumn(*w.grid, "Units"), sensitivity + 1);
        }
    }
}

// The keys of the user layout must give way to the factory ones, while values beside and outside
// those keys stay.
TEST_F(FactoryDefaultTest, ReplacesTheColumnKeysTwiceInARow) {
    // A user layout with a column the factory layout hides and a stray key.
    registry::WriteDword(Hive::CurrentUser, kGrid + "AmpSetupGrid\\Columns\\Units", "GridIncl", 1);
    registry::WriteDword(Hive::CurrentUser, kGrid + "AmpSetupGrid\\Columns\\Stray", "GridIncl", 1);
    // This value sits on the Columns key itself, not in a column's sub key, and is expected to
    // outlive the restore.
    registry::WriteString(Hive::CurrentUser, kGrid + "AmpSetupGrid\\Columns", "Names", "x");
    registry::WriteDword(Hive::CurrentUser, "Software\\T&Q\\Zelka VRP\\Zelka VRP\\Settings", "Kept",
                         7);

    ASSERT_TRUE(RestoreFactoryColumns(layout_, programDir_.path()));
    const std::vector<std::string> first = ColumnKeys("AmpSetupGrid");
    // The count can match only if Stray was deleted, because the catalogue's columns alone already
    // make up kColumnCount.
    EXPECT_EQ(first.size(), static_cast<std::size_t>(setup_program::zelka::kColumnCount))
        << "the stray key went";
    EXPECT_EQ(
        registry::ReadDword(Hive::CurrentUser, kGrid + "AmpSetupGrid\\Columns\\Units", "GridIncl"),
        0u);
    // The second run starts from factory keys instead of a user layout and must give the same
    // names in the same order.
    ASSERT_TRUE(RestoreFactoryColumns(layout_, programDir_.path()));
    EXPECT_EQ(ColumnKeys("AmpSetupGrid"), first);
    EXPECT_EQ(registry::ReadString(Hive::CurrentUser, kGrid + "AmpSetupGrid\\Columns", "Names"),
              "x");
    EXPECT_EQ(registry::ReadDword(Hive::CurrentUser,
                                  "Software\\T&Q\\Zelka VRP\\Zelka VRP\\Settings", "Kept"),
              7u);
    EXPECT_TRUE(dialogs_.messages.empty());
}

struct BrokenFileCase {
    const char* name;
    std::optional<QByteArray> text; // none: no file at all
};

TEST_F(FactoryDefaultTest, ABrokenLayoutFileIsRefusedWithNothingChanged) {
    // The last case begins with a valid entry, Width 0x10 (16), before the foreign key. Width must
    // still read 99 afterwards, so an import that wrote entries as it parsed them would fail here.
    const BrokenFileCase cases[] = {
        {"no file", std::nullopt},
        {"not a registry file", "hello\r\n"},
        {"a malformed line",
         "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\T&Q\\Zelka VRP\\Zelka VRP\\Grid\\"
         "AmpSetupGrid\\Columns\\Amp]\r\n\"Width\"=dword:zz\r\n"},
        {"a key outside the grid layouts",
         "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\T&Q\\Zelka VRP\\Zelka VRP\\Grid\\"
         "AmpSetupGrid\\Columns\\Amp]\r\n\"Width\"=dword:00000010\r\n\r\n"
         "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"x\"=\"y\"\r\n"},
    };
    for (const BrokenFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the registry and the messages of the case before are
        // cleared. Otherwise the second case would count two messages.
        registry::DeleteTree(Hive::CurrentUser, "Software");
        dialogs_.messages.clear();
        registry::WriteDword(Hive::CurrentUser, kGrid + "AmpSetupGrid\\Columns\\Amp", "Width", 99);
        registry::WriteDword(Hive::CurrentUser, kGrid + "AmpSetupGrid\\Columns\\Amp", "Order", 0);
        registry::WriteDword(Hive::CurrentUser, kGrid + "TestSetupGrid\\Columns\\Channel", "Width",
                             44);
        if (c.text)
            WriteLayoutFile(*c.text);
        else
            QFile::remove(programDir_.filePath("ZlkGrid.reg"));

        EXPECT_FALSE(RestoreFactoryColumns(layout_, programDir_.path()));
        // Fatal on a mismatch, because the next lines index the first message.
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text, "Import of 'ZlkGrid.reg' has failed.");
        EXPECT_EQ(dialogs_.messages[0].icon, MessageIcon::Stop);
        // Amp is still the only sub key, so no factory column was added before the refusal.
        EXPECT_EQ(ColumnKeys("AmpSetupGrid"), std::vector<std::string>{"Amp"});
        EXPECT_EQ(
            registry::ReadDword(Hive::CurrentUser, kGrid + "AmpSetupGrid\\Columns\\Amp", "Width"),
            99u);
        // A second grid is checked too, as the refusal must cover the whole file and not just the
        // grid named in it.
        EXPECT_EQ(registry::ReadDword(Hive::CurrentUser, kGrid + "TestSetupGrid\\Columns\\Channel",
                                      "Width"),
                  44u);
        EXPECT_FALSE(registry::KeyExists(Hive::CurrentUser, "Software\\Other"));
    }
}

TEST_F(FactoryDefaultTest, RebuildingTheGridsKeepsTheShownRowsInTheirOrder) {
    ASSERT_TRUE(RestoreFactoryColumns(layout_, programDir_.path()));
    GridColumnSet set(layout_, "AmpSetupGrid");
    testing::GridWindow<> w(0, 0);
    set.ReloadColumns(*w.grid);
    // Two amplifiers shown, the second one (of two channels) above the first.
    struct Amp {
        QString name;
        int channels;
        int firstRow;
    };
    // A1 has one row at 2 and A2 has two rows at 0 and 1, so the vector order is the opposite of
    // the order on the grid.
    std::vector<Amp> amps{{"A1", 1, 2}, {"A2", 2, 0}};
    const auto insertRows = [&](Amp& amp) {
        // Noted before the rows go in: the current row count is the index the first new row will
        // get.
        amp.firstRow = w.grid->GetItemCount();
        for (int c = 0; c < amp.channels; ++c)
            w.grid->InsertItem(w.grid->GetItemCount(), amp.name);
    };
    insertRows(amps[1]);
    insertRows(amps[0]);
    // The second round starts from the rows that the first one put back, so a row lost or doubled
    // by reinserting would show up.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(RestoreFactoryColumns(layout_, programDir_.path()));
        // Rebuilding empties the grid, and the shown rows have to be put back afterwards.
        set.RebuildColumns(*w.grid);
        EXPECT_EQ(w.grid->GetItemCount(), 0);
        std::vector<ShownRows> shown;
        // The entries are handed over as A1 (row 2), then A2 (row 0), so ReinsertShownRows has to
        // order them by row. The row number is copied into the entry here, before insertRows
        // overwrites firstRow, and the pointer capture gives each callback its own amplifier.
        for (Amp& amp : amps)
            shown.push_back({amp.firstRow, [&, a = &amp] { insertRows(*a); }});
        ReinsertShownRows(std::move(shown));
        ASSERT_EQ(w.grid->GetItemCount(), 3);
        EXPECT_EQ(w.grid->GetItemText(0, 0), "A2");
        EXPECT_EQ(w.grid->GetItemText(1, 0), "A2");
        EXPECT_EQ(w.grid->GetItemText(2, 0), "A1");
        EXPECT_EQ(amps[0].firstRow, 2);
        EXPECT_EQ(amps[1].firstRow, 0);
        EXPECT_EQ(w.grid->GetColumnCount(), 13);
    }
}

} // namespace
} // namespace tq::window_classes
