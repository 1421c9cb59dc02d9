/*
 * Declares the table model behind the grid, with cell texts held by row and column and header data
 * held by column. Owners change the structure through the Insert and Remove methods, and change
 * contents through the references from ColumnAt and RowAt, followed by a change notice.
 */
#pragma once

// The grid's stored cells: texts and images are kept as they were set and change only when the
// owner sets them again, so painting never computes a text.

#include "window_classes/grid_list_ctrl.h"

#include <QAbstractTableModel>

#include <vector>

namespace tq::window_classes {

class GridCellModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using Cell = GridCell;
    struct Row {
        // Indexed by column; it must stay as long as columns_.
        std::vector<Cell> cells;
        qintptr data = 0;
        int stateImage = 0;
    };

    explicit GridCellModel(QObject* parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    bool InsertColumn(int index, const GridColumn& column);
    bool RemoveColumn(int index);
    GridColumn& ColumnAt(int index) { return columns_[static_cast<std::size_t>(index)]; }
    const GridColumn& ColumnAt(int index) const {
        return columns_[static_cast<std::size_t>(index)];
    }
    void ColumnChanged(int index);

    bool InsertRow(int row);
    bool RemoveRow(int row);
    void RemoveAllRows();
    // There is no range check. The reference is into a vector, so do not keep it across an
    // insertion or removal of rows.
    Row& RowAt(int row) { return rows_[static_cast<std::size_t>(row)]; }
    const Row& RowAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    void CellChanged(int row, int column);

    // Only the pointer is kept, so the list must outlive its use here; null means no header
    // images.
    void SetHeaderImages(const QList<QPixmap>* images) { headerImages_ = images; }

private:
    std::vector<GridColumn> columns_;
    std::vector<Row> rows_;
    const QList<QPixmap>* headerImages_ = nullptr;
};

} // namespace tq::window_classes
