#pragma once

// The second program's grid: one row per channel of every shown amplifier and data set, its
// cells read from the channel's amplifier in the second device model. It gives the shared
// column grid its cell texts, images, colours, the drawn overload cell, the editors and their
// writes, and the right-click menu.

#include "second_setup_program/hovlek_grid_cells.h"

#include "program_core/amp_grid_ctrl.h"

#include <QString>

#include <memory>
#include <optional>

class QMenu;

namespace tq::window_classes {
class CDocument;
}

namespace tq::second_setup_program {

// What the grid reads of the program's items beyond the shared item bases: the amplifier a
// channel item holds, its overload and latch, and the controller's display texts.
class GridChannelSource {
public:
    virtual ~GridChannelSource() = default;
    // The row's channel: the item's counted amplifier, its channel number, the amplifier
    // item's state and its owner's name.
    virtual GridChannel RowOf(const program_core::ChannelItemBase& channel) const = 0;
    virtual int OverloadOf(const program_core::ChannelItemBase& channel) const = 0;
    virtual int OverloadLatchOf(const program_core::ChannelItemBase& channel) const = 0;
    // The controller's TranslateID of a value: the model's display text, empty for none.
    virtual QString TranslateId(const VARIANT& id) const = 0;
};

class CAmpGridListCtrl : public program_core::AmpGridCtrl {
    Q_OBJECT

public:
    CAmpGridListCtrl(QWidget* parent, const window_classes::GridColumnSet& columns,
                     const GridChannelSource& source, window_classes::CDocument* document);

    // The text of a cell; code 0 of channel 16 sets the tacho image, code 1 the channel's
    // image. A row without channel reads "NO DATA!".
    QString GetCellText(int row, int code) override;
    // The row's channel as its cells read it; none for a row without channel.
    std::optional<GridChannel> RowAt(int row) const;
    // The "Channel" cell's image from the channel's mode and overload; the overload cell's
    // text is cleared when no overload is shown.
    void UpdateChannelImage(int row);
    void RefreshTransducerColumns();

    // -- Editing ---------------------------------------------------------------------------
    // The end of an edit: CommitCellEdit.
    void OnEndLabelEdit(int row, int column, const std::optional<QString>& text) override {
        CommitCellEdit(row, column, text);
    }
    // Writes the text, shows a refusal's text, re-texts the cell from the model. An editor
    // whose cell no longer holds the channel and column it was opened on writes nothing.
    void CommitCellEdit(int row, int column, const std::optional<QString>& text);
    // The drop-down choices of a row's column (the caller owns the array), null for none.
    SAFEARRAY* GetColumnRange(int row, int code) const;

    // The right-click menu of a cell; its actions carry their command in data().
    std::unique_ptr<QMenu> MakeCellMenu(int row, int column) override;
    // Carries out a command of the menu (a failure is shown).
    void RunCellCommand(int row, int column, int command) override;

    const QColor& WindowColour() const { return windowColour_; }

protected:
    // The editor of the column's kind, none for an offline amplifier.
    CellEditor ChooseCellEditor(int row, int code) override;
    int RowImage(const program_core::AmplifierItemBase& amplifier, std::size_t k) const override;
    int ChannelCellImage(const program_core::AmplifierItemBase& amplifier) const override;
    void OnRowInserted(int /*row*/) override {}
    void SelectCellColours(int row, int column) override;
    bool DrawCustomCell(int row, int column, QPainter& painter, const QRect& cell) override;

private:
    // A data set's objects send no events: the document tells the views.
    void HintParameter(program_core::ChannelItemBase& channel, int code);

    const GridChannelSource* source_;
    window_classes::CDocument* document_;
    // The system window colour, read once with the grid.
    QColor windowColour_;
};

} // namespace tq::second_setup_program
