/*
 * Keeps the column layout of a named grid in the current user's registry and applies it to the
 * list control. Loading turns the column subkeys into descriptors_, inserting builds list columns
 * from those descriptors, and saving writes widths, alignments and display positions back from the
 * live grid. Descriptors and list columns are matched by column name, because their indexes are
 * independent of each other. The columns have to be loaded before choices are applied or the
 * layout is saved, since both steps walk descriptors_.
 */
#include "window_classes/grid_columns.h"

#include "window_classes/grid_list_ctrl.h"
#include "window_classes/registry.h"

#include <algorithm>

namespace tq::window_classes {
namespace {

QString GridKeyPath(const GridColumnLayout& layout, const QString& gridName) {
    return layout.profile.SectionPath(QStringLiteral("Grid\\") + gridName);
}

} // namespace

// The match is exact and case-sensitive; a name outside the catalogue gives -1.
int FindColumnName(const GridColumnLayout& layout, const QString& name) {
    return static_cast<int>(layout.catalogue.indexOf(name));
}

// Keeps the address of the layout, not a copy, so the layout has to outlive this set.
GridColumnSet::GridColumnSet(const GridColumnLayout& layout, QString gridName)
    : layout_(&layout), gridName_(std::move(gridName)) {}

// Relative to the profile's root. The profile's readers take this string as it stands, while
// SaveColumns passes it through SectionPath to get the full key path for the batch.
QString GridColumnSet::SectionOf(const QString& column) const {
    return QStringLiteral("Grid\\") + gridName_ + QStringLiteral("\\Columns\\") + column;
}

// The result is an index into descriptors_, not a list index, and goes stale with the next
// LoadColumns.
int GridColumnSet::FindDescriptor(const QString& name) const {
    for (std::size_t i = 0; i < descriptors_.size(); ++i) {
        if (descriptors_[i].pszText == name)
            return static_cast<int>(i);
    }
    return -1;
}

// Gives the list index, which dragging a header does not change. A column that is not in the list
// gives -1, and DeleteColumn answers that with false and changes nothing.
int GridColumnSet::FindListColumn(const CGridListCtrl& grid, const QString& name) {
    for (int index = 0; index < grid.GetColumnCount(); ++index) {
        if (grid.GetColumn(index)->text == name)
            return index;
    }
    return -1;
}

// Descriptors end up in the order the subkeys are enumerated, not sorted by Order. A grid key that
// cannot be opened leaves descriptors_ empty, so a following InsertColumns adds nothing.
void GridColumnSet::LoadColumns() {
    descriptors_.clear();
    CRegistry settings(true, registry::Hive::CurrentUser);
    if (!settings.Open(registry::Hive::CurrentUser,
                       GridKeyPath(*layout_, gridName_).toStdString())) {
        // The flag sits in the layout, not in this set, so several grids using the same layout
        // show the message once between them.
        if (!layout_->resetMessageShown) {
            layout_->resetMessageShown = true;
            ShowMessage(nullptr, layout_->resetMessage, MessageIcon::Warning);
        }
        return;
    }
    std::vector<std::string> names;
    settings.EnumSubKeys("Columns", names);
    for (const std::string& key : names) {
        const QString name = QString::fromStdString(key);
        // A key that is no catalogue column could never get a cell text; a name cut to fit a
        // buffer would be another key. Both are left out.
        if (FindColumnName(*layout_, name) < 0)
            continue;
        METACOLUMN column;
        column.pszText = name;
        column.mask = kColumnMaskFormat | kColumnMaskWidth | kColumnMaskText | kColumnMaskSubItem;
        const QString section = SectionOf(name);
        const Profile& profile = layout_->profile;
        // Each missing value reads as 0: a column without GridIncl stays hidden, and one without
        // Order claims the first place.
        column.fmt = profile.GetProfileInt(section, QStringLiteral("Alignment"), 0);
        column.cx = profile.GetProfileInt(section, QStringLiteral("Width"), 0);
        column.iOrder = profile.GetProfileInt(section, QStringLiteral("Order"), 0);
        column.bGridIncl = profile.GetProfileInt(section, QStringLiteral("GridIncl"), 0) != 0;
        // Taken before the push, so it equals the index this descriptor is about to get.
        column.iSubItem = static_cast<int>(descriptors_.size());
        column.iImage = -1;
        column.bDlgIncl = false;
        // The stored order picks the header image for the first two places; an entry for the
        // column's name in the loop below replaces it. If a name is listed twice, the later entry
        // wins.
        if (column.iOrder == 0 && layout_->firstColumnImage >= 0)
            column.iImage = layout_->firstColumnImage;
        else if (column.iOrder == 1 && layout_->secondColumnImage >= 0)
            column.iImage = layout_->secondColumnImage;
        for (const auto& [imageColumn, image] : layout_->namedHeaderImages) {
            if (imageColumn == name)
                column.iImage = image;
        }
        // Insertion goes by this mask bit, not by iImage, so the two have to be set together.
        if (column.iImage >= 0)
            column.mask |= kColumnMaskImage;
        descriptors_.push_back(column);
    }
    MarkRemovableColumns();
}

// Has to run after the last descriptor is added. ApplyColumnChoices takes out columns marked here,
// and the units column along with the sensitivity column whatever its own mark.
void GridColumnSet::MarkRemovableColumns() {
    for (METACOLUMN& column : descriptors_)
        column.bRemovable = !layout_->fixedColumns.contains(column.pszText);
}

// wanted is the order looked for next and rises only on a hit. With shown orders 0, 1 and 3, the
// first two columns go in, 2 is not found, and wanted stays at 2, so the column with order 3 is
// left out. Of two shown columns with the same order, the first descriptor is taken.
void GridColumnSet::InsertColumns(CGridListCtrl& grid) const {
    int wanted = 0;
    for (std::size_t position = 0; position < descriptors_.size(); ++position) {
        const auto shown = std::find_if(descriptors_.begin(), descriptors_.end(),
                                        [wanted](const METACOLUMN& column) {
                                            return column.bGridIncl && column.iOrder == wanted;
                                        });
        if (shown == descriptors_.end())
            continue;
        grid.InsertColumn(static_cast<int>(position),
                          {shown->pszText, shown->fmt, shown->cx,
                           (shown->mask & kColumnMaskImage) != 0 ? shown->iImage : -1,
                           shown->bRemovable ? 1 : 0});
        ++wanted;
    }
}

// Expects a grid without columns, because insertion starts at index 0, in front of whatever is
// there.
void GridColumnSet::ReloadColumns(CGridListCtrl& grid) {
    LoadColumns();
    InsertColumns(grid);
}

// Columns are deleted from the last index down, so the indexes still to be deleted do not shift.
// The rows go too, and the caller has to fill the grid again.
void GridColumnSet::RebuildColumns(CGridListCtrl& grid) {
    grid.DeleteAllItems();
    for (int index = grid.GetColumnCount() - 1; index >= 0; --index)
        grid.DeleteColumn(index);
    descriptors_.clear();
    ReloadColumns(grid);
}

// For a hidden column GridIncl alone is written, so the width, alignment and order of its last
// showing are still there when it comes back.
bool GridColumnSet::SaveColumns(const CGridListCtrl& grid) const {
    // One rewrite of the settings for the whole layout, not one per value.
    registry::Batch settings(registry::Hive::CurrentUser);
    const auto number = [](int value) { return static_cast<std::uint32_t>(value); };
    QStringList names;
    for (const METACOLUMN& column : descriptors_) {
        const std::string key =
            layout_->profile.SectionPath(SectionOf(column.pszText)).toStdString();
        names << column.pszText;
        settings.SetDword(key, "GridIncl", column.bGridIncl ? 1 : 0);
        if (!column.bGridIncl)
            continue;
        // A shown column that never made it into the list (after a gap in the orders) keeps
        // its stored values like a hidden one.
        const int index = FindListColumn(grid, column.pszText);
        if (index < 0)
            continue;
        const GridColumn shown = *grid.GetColumn(index);
        settings.SetDword(key, "Width", number(shown.width));
        settings.SetDword(key, "Alignment", number(shown.format));
        // Stores the display position, not the list index. A third column dragged to the front is
        // stored as 0, and the next InsertColumns makes it list column 0.
        settings.SetDword(key, "Order", number(grid.GetColumnDisplayPos(index)));
    }
    // LoadColumns goes by the subkeys and does not read this list.
    settings.SetString(
        (GridKeyPath(*layout_, gridName_) + QStringLiteral("\\Columns")).toStdString(), "Names",
        names.join(u'|').toStdString());
    return settings.Commit() == registry::Status::Success;
}

void GridColumnSet::InsertDescriptor(CGridListCtrl& grid, METACOLUMN& descriptor, int index,
                                     const FillColumnFn& fillColumn) {
    // InsertColumn may clamp the index, so fillColumn gets the one it returns. If the insertion
    // fails, both flags stay as they were.
    index = grid.InsertColumn(index,
                              {descriptor.pszText, descriptor.fmt, descriptor.cx,
                               (descriptor.mask & kColumnMaskImage) != 0 ? descriptor.iImage : -1,
                               descriptor.bRemovable ? 1 : 0});
    if (index < 0)
        return;
    descriptor.bGridIncl = true;
    descriptor.bDlgIncl = false;
    if (fillColumn)
        fillColumn(descriptor.pszText, index);
}

// bDlgIncl brings the choice in: a removable shown column without it is taken out, a hidden column
// with it is put in. LoadColumns leaves it false, so it must be set beforehand for each removable
// column that is to stay. descriptors_ does not grow in the loop, so unitsIndex and the references
// into it hold.
void GridColumnSet::ApplyColumnChoices(CGridListCtrl& grid, const FillColumnFn& fillColumn) {
    const QString& sensitivity = layout_->sensitivityColumn;
    const int unitsIndex = FindDescriptor(layout_->unitsColumn);
    for (METACOLUMN& descriptor : descriptors_) {
        const bool isSensitivity = !sensitivity.isEmpty() && descriptor.pszText == sensitivity;
        if (descriptor.bRemovable && descriptor.bGridIncl && !descriptor.bDlgIncl) {
            grid.DeleteColumn(FindListColumn(grid, descriptor.pszText));
            descriptor.bGridIncl = false;
            if (isSensitivity && unitsIndex >= 0) {
                // Looked up by name: the units column need not sit at the same list index.
                METACOLUMN& units = descriptors_[static_cast<std::size_t>(unitsIndex)];
                grid.DeleteColumn(FindListColumn(grid, units.pszText));
                units.bGridIncl = false;
            }
        } else if (!descriptor.bGridIncl && descriptor.bDlgIncl) {
            const int count = grid.GetColumnCount();
            // An order below the last list index is used as it is; a higher one appends. With 5
            // columns, order 2 inserts at 2, while order 4 gives index 5, the end.
            const int index = descriptor.iOrder < count - 1 ? descriptor.iOrder : count;
            InsertDescriptor(grid, descriptor, index, fillColumn);
            if (isSensitivity && unitsIndex >= 0) {
                METACOLUMN& units = descriptors_[static_cast<std::size_t>(unitsIndex)];
                // The units column goes directly to the right in list order. If the sensitivity
                // column could not be inserted, this is -1 and the units column stays out as well.
                const int at = FindListColumn(grid, descriptor.pszText);
                if (!units.bGridIncl && at >= 0)
                    InsertDescriptor(grid, units, at + 1, fillColumn);
            }
        }
    }
}

// Removes the keys below Columns but keeps Columns itself with its values. The result is also
// false when the grid has no such key. The names are collected first, so the deletion does not
// disturb the enumeration.
bool DeleteGridColumnKeys(const GridColumnLayout& layout, const QString& gridName) {
    CRegistry settings(false, registry::Hive::CurrentUser);
    const std::string columns =
        (GridKeyPath(layout, gridName) + QStringLiteral("\\Columns")).toStdString();
    if (!settings.Open(registry::Hive::CurrentUser, columns))
        return false;
    std::vector<std::string> names;
    settings.EnumSubKeys("", names);
    registry::Batch deletion(registry::Hive::CurrentUser);
    for (const std::string& name : names)
        deletion.DeleteTree(columns + "\\" + name);
    return deletion.Commit() == registry::Status::Success;
}

// Blocks go back in ascending order of their first row, so one recorded at row 2 is inserted
// before one at row 5. Blocks with the same first row keep the order they were passed in.
void ReinsertShownRows(std::vector<ShownRows> shown) {
    std::stable_sort(shown.begin(), shown.end(), [](const ShownRows& a, const ShownRows& b) {
        return a.firstRow < b.firstRow;
    });
    for (const ShownRows& rows : shown) {
        if (rows.insert)
            rows.insert();
    }
}

} // namespace tq::window_classes
