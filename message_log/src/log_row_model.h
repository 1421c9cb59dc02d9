#pragma once

#include "log_row.h"

#include <QAbstractTableModel>

#include <vector>

namespace tq::msglog {

// The rows of the log window, in the order they were reported.
class LogRowModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Append(std::vector<LogRow> rows);
    void Clear();
    const std::vector<LogRow>& Rows() const { return rows_; }

private:
    std::vector<LogRow> rows_;
};

} // namespace tq::msglog
