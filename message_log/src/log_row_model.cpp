/*
 * Serves the stored rows to a Qt view as read-only text. Append and Clear touch rows_ only between
 * the base class's begin and end calls, which is how attached views learn of the change; altering
 * rows_ outside such a pair would leave them out of step.
 */
#include "log_row_model.h"

#include <iterator>

namespace tq::msglog {

namespace {

constexpr const char* kHeadings[kColumnCount] = {"Time", "Port #",  "Amp #",
                                                 "Ch #", "Error #", "Description"};

} // namespace

// The table is flat: a valid parent is a cell, and cells have no children.
int LogRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LogRowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant LogRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount)
        return {};
    if (role != Qt::DisplayRole)
        return {};
    const std::string& cell = rows_[static_cast<std::size_t>(index.row())].cells[index.column()];
    // Flattened on the way out, so Rows() still returns the text as it was added.
    return QString::fromStdString(SingleLineText(cell));
}

QVariant LogRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount)
        return {};
    return QString::fromLatin1(kHeadings[section]);
}

void LogRowModel::Append(std::vector<LogRow> rows) {
    // A request that only shows the window arrives with no rows; it would make the last row number
    // below smaller than the first.
    if (rows.empty())
        return;
    const int first = rowCount();
    // The last row number is inclusive: 3 rows added to 5 are announced as 5 to 7.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    endInsertRows();
}

void LogRowModel::Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

} // namespace tq::msglog
