#pragma once

#include "log_row.h"

#include <QAbstractTableModel>

#include <vector>

namespace message_log {

// The rows of the log window, in the order they were reported.
class LogRowModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void append(std::vector<LogRow> rows);
    void clear();
    const std::vector<LogRow>& rows() const { return rows_; }

private:
    std::vector<LogRow> rows_;
};

} // namespace message_log
