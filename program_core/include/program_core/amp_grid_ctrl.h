#pragma once

// The column grid of both programs: one row per channel of every shown amplifier, the columns
// those of the program's catalogue, looked up by their header texts (never by fixed list
// indices). Cell texts live in the list: they are set when a row goes in or the document
// reports a change, and painting never asks the object model. A program derives its grid and
// gives its cells' texts, images and editing.

#include "program_core/items.h"

#include "window_classes/grid_columns.h"
#include "window_classes/grid_list_ctrl.h"

#include <QMenu>
#include <QPointer>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

namespace tq::program_core {

// Images of the grids' image list that both programs use alike.
inline constexpr int kGridImageBlank = 11;

inline constexpr int kMinColumnWidth = 30;

class AmpGridCtrl : public window_classes::CGridListCtrl {
    Q_OBJECT

public:
    // The grid of a view; columns are the view's descriptors, saved when the grid goes.
    AmpGridCtrl(QWidget* parent, const window_classes::GridColumnSet& columns);
    ~AmpGridCtrl() override;

    const window_classes::GridColumnLayout& Layout() const { return columns_->Layout(); }

    // -- Cells -----------------------------------------------------------------------------
    // The text of a cell of a column code; the object model's failure as its ComError.
    virtual QString GetCellText(int row, int code) = 0;
    // The per-row hook after a column was filled (the first program's type image).
    virtual void UpdateTypeImage(int /*row*/) {}
    // The channel item of a row, null when none.
    ChannelItemBase* ChannelItemAt(int row) const;
    // Sets a cell's text from GetCellText and repaints it; nothing when the grid has no
    // column of that code.
    void RetextCell(int row, int code);
    void InvalidateCell(int row, int code);
    void InvalidateRow(int row);

    // -- Rows ------------------------------------------------------------------------------
    // Appends one row per channel (every position appends: the row numbers recorded in the
    // items are shared by all grids). True when the last channel's row was inserted. A cell
    // the model cannot give stays empty; its ComError is raised once the rows are in.
    bool InsertAmplifierRows(AmplifierItemBase& amplifier, int position = -1);
    // Removes the rows of the amplifier whose first row this is and renumbers the rows below.
    bool RemoveAmplifierRows(int firstRow);
    void RefreshAmplifierRows(AmplifierItemBase& amplifier);

    // -- Columns ---------------------------------------------------------------------------
    QString GetColumnText(int index) const;
    // The column code of a list column's header text, -1 when none.
    int GetColumnCode(int index) const;
    int FindListColumn(const QString& name) const;
    // The list column of a column code, -1 when the grid does not show it.
    int FindCodeColumn(int code) const;
    int FindDisplayedColumn(const QString& name) const;
    void DeleteAllColumns();
    bool SaveColumns() const;

    // -- Editors ---------------------------------------------------------------------------
    void CloseInPlaceEdit();
    void CloseInPlaceCombo();
    // F2 or a second click on the current cell: the editor ChooseCellEditor gives, remembered
    // for the row's channel and the column's code; the model's failure in a message box.
    void OnBeginLabelEdit(int row, int column, const QString& text) final;

    // -- The right-click menu of a cell -----------------------------------------------------
    // The menu of a cell, null for none; its actions carry their command in data().
    virtual std::unique_ptr<QMenu> MakeCellMenu(int row, int column) = 0;
    // Carries out a command of the menu on the cell.
    virtual void RunCellCommand(int row, int column, int command) = 0;
    // A right-button press at a viewport point: the menu of the cell there, its command
    // carried out while the row still holds the same channel; false beside the cells.
    bool OnRButtonDown(const QPoint& point);

    // The header's drag notifications: the fixed columns neither move nor take a drop onto
    // their places.
    bool OnHeaderBeginDrag(int item) const;
    bool OnHeaderEndDrag(int item, int dropPosition);

protected:
    // The images of an amplifier's rows as they go in: the "Amp" cell of channel index k
    // (0-based) and the "Channel" cell.
    virtual int RowImage(const AmplifierItemBase& amplifier, std::size_t k) const = 0;
    virtual int ChannelCellImage(const AmplifierItemBase& amplifier) const = 0;
    // After a row went in, before its texts (the first program's type image).
    virtual void OnRowInserted(int row) { UpdateTypeImage(row); }

    // The cells of one row from GetCellText; the first failure is the caller's to raise.
    std::exception_ptr SetRowTexts(int row);

    // A failure's text in a message box of the grid (the application's name as caption).
    void ShowFailure(const QString& text);

    // The editor just opened is for the row's channel and the column's code.
    void RememberEditTarget(int row, int column, int code);
    // The editor a cell opens: none, the text box, or a drop-down of these choices.
    struct CellEditor {
        bool text = false;
        std::unique_ptr<window_classes::InPlaceComboChoices> choices;
    };
    // The program's choice for a row's column; raises the model's ComError.
    virtual CellEditor ChooseCellEditor(int row, int code) = 0;
    // After an edit ended: the cell shows what the model holds now (the parsed value, or the
    // old one, empty when the model fails), if its row still holds the channel edited.
    void ShowModelValue(int row, int column, const ChannelItemBase* edited);
    // Whether an ending edit's cell still holds the channel and column its editor was opened
    // on; the target is forgotten either way.
    bool TakeEditTarget(int row, int column);

    void mousePressEvent(QMouseEvent* event) override;

    // The editors this grid opened, null when none.
    QPointer<window_classes::CInPlaceCombo> inPlaceCombo_;
    QPointer<window_classes::CInPlaceEdit> inPlaceEdit_;

private:
    // The channel and column an open editor was opened for, in its cell.
    struct EditTarget {
        int row = -1;
        int column = -1;
        const ChannelItemBase* channel = nullptr;
        int code = -1;
    };

    void ConnectColumnLimits();
    bool IsFixedColumn(const QString& name) const;

    const window_classes::GridColumnSet* columns_;
    EditTarget editTarget_;
    // The column code of each list column, made again when the columns change: painting and
    // the hints of 99 polled amplifiers look codes up all the time.
    mutable std::vector<int> columnCodes_;
    mutable bool columnCodesValid_ = false;
};

} // namespace tq::program_core
