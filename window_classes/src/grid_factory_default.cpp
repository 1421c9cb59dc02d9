/*
 * Replaces the stored column layouts of the program's grids with those from a factory registration
 * file. The present column keys are copied to memory, then deleted, and then the file is imported;
 * if that fails, the copy is written back and a message is shown. The copy has to be taken before
 * the deletion, because the way back has no other source.
 */
#include "window_classes/grid_columns.h"

#include <registry/reg_import.h>
#include <registry/registry.h>

#include <QDir>

#include <string>
#include <utility>
#include <vector>

namespace tq::window_classes {
namespace {

using registry::Hive;
using registry::Key;
using registry::Status;

// The path is relative to the hive, so it can go into the batch unchanged.
struct SavedKey {
    std::string path;
    std::vector<std::pair<std::string, registry::Value>> values;
};

std::string ColumnsPath(const GridColumnLayout& layout, const QString& gridName) {
    return layout.profile
        .SectionPath(QStringLiteral("Grid\\") + gridName + QStringLiteral("\\Columns"))
        .toStdString();
}

// The column keys of every grid as they stand, to put back when the import fails.
std::vector<SavedKey> SaveColumnKeys(const GridColumnLayout& layout) {
    std::vector<SavedKey> saved;
    for (const QString& grid : layout.gridNames) {
        const std::string columnsPath = ColumnsPath(layout, grid);
        Key columns;
        // A grid whose columns were never stored has no such key and adds nothing to the copy.
        if (columns.Open(Hive::CurrentUser, columnsPath, registry::Access::Read) != Status::Success)
            continue;
        std::vector<std::string> names;
        columns.SubKeyNames(names);
        for (const std::string& name : names) {
            Key column;
            if (column.Open(columns, name, registry::Access::Read) != Status::Success)
                continue;
            SavedKey key{columnsPath + "\\" + name, {}};
            std::vector<std::string> valueNames;
            column.ValueNames(valueNames);
            for (const std::string& valueName : valueNames) {
                registry::Value value;
                if (column.QueryValue(valueName, value) == Status::Success)
                    key.values.emplace_back(valueName, std::move(value));
            }
            saved.push_back(std::move(key));
        }
    }
    return saved;
}

void RestoreColumnKeys(const std::vector<SavedKey>& saved) {
    registry::Batch restore(Hive::CurrentUser);
    for (const SavedKey& key : saved) {
        // Created explicitly, so that a column key without values comes back too.
        restore.CreateKey(key.path);
        for (const auto& [name, value] : key.values)
            restore.SetValue(key.path, name, value);
    }
    restore.Commit();
}

} // namespace

bool RestoreFactoryColumns(const GridColumnLayout& layout, const QString& programDirectory,
                           QWidget* parent) {
    const std::string file = QDir(programDirectory).filePath(layout.factoryFile).toStdString();
    // The file may write only the program's grid layouts, so a replaced file cannot reach
    // other settings.
    const std::vector<std::string> allowed{
        std::string(registry::HiveName(Hive::CurrentUser)) + "\\" +
        layout.profile.SectionPath(QStringLiteral("Grid")).toStdString()};

    const std::vector<SavedKey> before = SaveColumnKeys(layout);
    // Deleting first keeps columns the file does not mention from outliving the import. The result
    // is also false for a grid with no stored columns, so by itself it does not signal a failure.
    for (const QString& grid : layout.gridNames)
        DeleteGridColumnKeys(layout, grid);
    // The allowed path has the hive name in front, unlike the paths passed along with a Hive
    // argument, because key lines in a registration file begin with it.
    const registry::ImportResult imported = registry::ImportRegFile(file, allowed);
    if (imported)
        return true;
    // The importer changed nothing; the layouts deleted for it come back as they were.
    RestoreColumnKeys(before);
    // Comes after the restore, so the old layouts are already written back while the message is
    // open.
    ShowMessage(parent, layout.factoryFailureText, layout.factoryFailureIcon, MessageButtons::Ok,
                layout.factoryFailureCaption);
    return false;
}

} // namespace tq::window_classes
