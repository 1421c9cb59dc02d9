/*
 * Serves stored columns and rows to Qt's views and keeps both in step when columns or rows come
 * and go. Insertions and removals check the index, then change the vectors between Qt's begin and
 * end calls, so that views and headers can adjust. Edits made through ColumnAt or RowAt are silent
 * until ColumnChanged or CellChanged announces them.
 */
#include "grid_cell_model.h"

#include <QIcon>

namespace tq::window_classes {

int GridCellModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells in a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GridCellModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant GridCellModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return RowAt(index.row()).cells[static_cast<std::size_t>(index.column())].text;
}

QVariant GridCellModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const GridColumn& column = ColumnAt(section);
    switch (role) {
    case Qt::DisplayRole:
        return column.text;
    case Qt::TextAlignmentRole:
        // The two low bits of format hold the alignment; other bits are masked out and do not
        // affect it.
        switch (column.format & 3) {
        case kColumnFormatRight:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case kColumnFormatCenter:
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        default:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
    case Qt::DecorationRole:
        // An index outside the image list, such as -1, means no image and is not an error.
        if (headerImages_ != nullptr && column.image >= 0 && column.image < headerImages_->size())
            return QIcon(headerImages_->at(column.image));
        return {};
    default:
        return {};
    }
}

bool GridCellModel::InsertColumn(int index, const GridColumn& column) {
    // An index equal to columnCount() is allowed and appends.
    if (index < 0 || index > columnCount())
        return false;
    beginInsertColumns({}, index, index);
    columns_.insert(columns_.begin() + index, column);
    // Existing rows get an empty cell at the same place. data() indexes cells by column without a
    // check, so the sizes must match.
    for (Row& row : rows_)
        row.cells.insert(row.cells.begin() + index, Cell{});
    endInsertColumns();
    return true;
}

bool GridCellModel::RemoveColumn(int index) {
    if (index < 0 || index >= columnCount())
        return false;
    beginRemoveColumns({}, index, index);
    columns_.erase(columns_.begin() + index);
    for (Row& row : rows_)
        row.cells.erase(row.cells.begin() + index);
    endRemoveColumns();
    return true;
}

void GridCellModel::ColumnChanged(int index) {
    emit headerDataChanged(Qt::Horizontal, index, index);
}

bool GridCellModel::InsertRow(int row) {
    if (row < 0 || row > rowCount())
        return false;
    beginInsertRows({}, row, row);
    Row added;
    // The new row starts with one empty cell per column, which keeps that rule for rows added
    // later.
    added.cells.resize(columns_.size());
    rows_.insert(rows_.begin() + row, std::move(added));
    endInsertRows();
    return true;
}

bool GridCellModel::RemoveRow(int row) {
    if (row < 0 || row >= rowCount())
        return false;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    return true;
}

void GridCellModel::RemoveAllRows() {
    // With no rows the last index would be -1, which is no valid range for beginRemoveRows.
    if (rows_.empty())
        return;
    // A model reset would also forget the header's widths and display order.
    beginRemoveRows({}, 0, rowCount() - 1);
    rows_.clear();
    endRemoveRows();
}

void GridCellModel::CellChanged(int row, int column) {
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

} // namespace tq::window_classes
