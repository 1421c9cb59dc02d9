#pragma once

// A report list turned into a spreadsheet-like grid: one current column shared by all rows,
// stored cell texts and images, owner-drawn cells with grid lines and no selection colour, a
// header whose columns can be reordered, and two in-place editors laid over a cell.
//
// Columns are addressed by list index (the order in which they were inserted, the sub-item
// number); the header's display order may differ after the user dragged a column. The current
// column is kept as a display position.

#include "window_classes/in_place_combo.h"
#include "window_classes/in_place_edit.h"

#include "window_classes/grid_cell.h"

#include <QColor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTableView>

#include <memory>
#include <optional>

namespace tq::window_classes {

class CFlatHeaderCtrl;
class CImageList;
class GridCellModel;

// The column formats of the platform's list (only the alignment is used).
inline constexpr int kColumnFormatLeft = 0;
inline constexpr int kColumnFormatRight = 1;
inline constexpr int kColumnFormatCenter = 2;

// What a column carries besides its cells.
struct GridColumn {
    QString text;
    int format = kColumnFormatLeft;
    int width = 100;
    int image = -1; // header image, -1 none
    // Whatever the owner keeps with the header item (the grid views keep a removable mark).
    qintptr data = 0;
};

class CGridListCtrl : public QTableView {
    Q_OBJECT

public:
    explicit CGridListCtrl(QWidget* parent = nullptr);
    ~CGridListCtrl() override;

    // The flat header over the columns; the program's grids answer its drag notifications.
    CFlatHeaderCtrl* GetHeaderCtrl() const;

    // -- Columns -------------------------------------------------------------------------
    int GetColumnCount() const; // the header's item count
    // Inserts at list index `index` (clamped to the count); the new column is displayed at that
    // position too. Returns the list index, -1 on failure.
    int InsertColumn(int index, const GridColumn& column);
    bool DeleteColumn(int index);
    std::optional<GridColumn> GetColumn(int index) const; // with the current width
    bool SetColumn(int index, const GridColumn& column);
    int GetColumnWidth(int index) const;
    bool SetColumnWidth(int index, int width);
    // The display position of a list index, -1 when absent.
    int GetColumnDisplayPos(int index) const;
    // The list index shown at a display position, -1 when none.
    int GetColumnAtDisplayPos(int position) const;
    // List indices in display order.
    QList<int> GetColumnOrderArray() const;
    bool SetColumnOrderArray(const QList<int>& order);
    // The width that shows every column: the columns, the frame and a vertical scroll bar.
    int ColumnsExtent() const;

    // -- Rows and cells ------------------------------------------------------------------
    int GetItemCount() const;
    // Inserts a row (clamped to the count) with the text of column 0 and the image of its
    // first cell; returns its index or -1.
    int InsertItem(int row, const QString& text, int image = -1);
    bool DeleteItem(int row);
    bool DeleteAllItems();
    QString GetItemText(int row, int column) const;
    bool SetItemText(int row, int column, const QString& text);
    int GetSubItemImage(int row, int column) const;
    // Sets only the image index of one cell (-1 none).
    bool SetSubItemImage(int row, int column, int image);
    qintptr GetItemData(int row) const;
    bool SetItemData(int row, qintptr data);
    // The state image of a row, drawn in column 0 (0 none).
    int GetItemStateImage(int row) const;
    bool SetItemStateImage(int row, int image);
    // The row with the focus (the list's current row), -1 when none.
    int GetFocusedRow() const;
    void SetFocusedRow(int row);

    // The grid's images: small images for cells and header items, state images for rows.
    void SetImageList(QList<QPixmap> images);
    void SetImageList(const CImageList& images);
    void SetStateImageList(QList<QPixmap> images);
    const QList<QPixmap>& ImageList() const { return images_; }

    // -- The current cell ----------------------------------------------------------------
    int GetCurrentColumn() const { return currentColumn_; } // display position, -1 none
    int GetLastClickedRow() const { return lastClickedRow_; }
    int GetLastClickedColumn() const { return lastClickedColumn_; }
    // Scrolls horizontally so that the column (list index) is inside the client area.
    void EnsureColumnVisible(int column);
    // Whether a selected row counts as highlighted while the grid lacks the focus.
    void SetShowSelectionAlways(bool always);

    // -- Editors -------------------------------------------------------------------------
    // The text editor over a cell, or null when the cell cannot be shown or its column is
    // narrower than 5 pixels.
    CInPlaceEdit* ShowInPlaceEdit(int row, int column, const QString& text);
    // The drop-down editor over a cell, or null when the cell cannot be shown, its column is
    // narrower than 10 pixels or there is nothing to choose. The editor owns the choices. It
    // opens on the entry that shows the cell's current text, else on initialSelection.
    CInPlaceCombo* ShowInPlaceCombo(int row, int column,
                                    std::unique_ptr<InPlaceComboChoices> choices,
                                    int initialSelection, int columnCode);
    CInPlaceEdit* OpenInPlaceEdit() const { return openEdit_; }
    CInPlaceCombo* OpenInPlaceCombo() const { return openCombo_; }

    // The rectangle of a cell in viewport coordinates (list index), empty when absent.
    QRect GetCellRect(int row, int column) const;

    // Called by the editors when they end; hands the result to OnEndLabelEdit.
    void EndLabelEdit(int row, int column, const std::optional<QString>& text);

    // Paints one cell as the grid does (the paint step of a row, one cell of it).
    void PaintCell(QPainter& painter, const QRect& cell, int row, int column) const;

protected:
    // Hooks for the program's grids.
    // Called once the control and its header are set up.
    virtual void OnGridCreated() {}
    // Chooses the background of the cell about to be drawn with SetCellBackgroundColour.
    virtual void SelectCellColours(int row, int column);
    // Draws the whole cell and returns true, or returns false to let the standard drawing run.
    virtual bool DrawCustomCell(int row, int column, QPainter& painter, const QRect& cell);
    // The begin label edit notification: F2 or a second click on the current cell.
    virtual void OnBeginLabelEdit(int row, int column, const QString& text);
    // The end label edit notification: the new text, or none when the edit was cancelled.
    virtual void OnEndLabelEdit(int row, int column, const std::optional<QString>& text);

    void SetCellBackgroundColour(const QColor& colour) { cellBackground_ = colour; }
    QColor CellBackgroundColour() const { return cellBackground_; }

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class GridCellDelegate;

    void RepaintFocusedRow();
    void CancelEditors();
    bool ScrollCellIntoView(int row, int column);
    void ScrollToCellLeft(int row, int column, bool rightEdgeToo);
    void ApplyColumnWidth(int index, int width);
    QRect LabelRect(int row, int column, const QRect& cell) const;
    void OnSectionMoved();
    const QFontMetrics& Metrics() const;
    void DrawCellText(QPainter& painter, const GridCell& cell, const QRect& area, int format) const;

    GridCellModel* model_ = nullptr;
    int currentColumn_ = -1;
    int lastClickedRow_ = -1;
    int lastClickedColumn_ = -1;
    QColor cellBackground_;
    bool showSelectionAlways_ = false;
    QList<QPixmap> images_;
    QList<QPixmap> stateImages_;
    QPointer<CInPlaceEdit> openEdit_;
    QPointer<CInPlaceCombo> openCombo_;
    mutable std::optional<QFontMetrics> metrics_;
    int fontGeneration_ = 0;
    QColor textColour_;
    bool created_ = false;
    bool destroying_ = false;
};

} // namespace tq::window_classes
