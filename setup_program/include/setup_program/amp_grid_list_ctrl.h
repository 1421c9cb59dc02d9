#pragma once

// The amplifier grid: one row per channel of every shown amplifier, its cells computed from the
// channel's objects in the device model. Cell texts live in the list and are set when a row is
// inserted or the document reports a change; painting never asks the device model.

#include "setup_program/items.h"

#include "program_core/amp_grid_ctrl.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
struct SAFEARRAY;

namespace tq::window_classes {
class GridColumnSet;
}

namespace tq::setup_program {

class CAmpGridListView;
class CTQZelkaVRPDoc;

// The index of a channel type keyword: "C1" 0, "C1_L" 1, "P1" 2, "P1_L" 3, "I1" 4, "I1_L" 5,
// "CC1" 6, "CC1_L" 7; -1 for any other text.
int FindChannelType(const QString& keyword);

// Images of the grid's image list.
inline constexpr int kImageAmplifier = 1;
inline constexpr int kImageAmplifierOffline = 2;
inline constexpr int kImageAmplifierDataSet = 7;
inline constexpr int kImageChannel = 9;
inline constexpr int kImageChannelOverload = 10;
inline constexpr int kImageEmpty = 11;
inline constexpr int kImageChannelOffline = 28;
inline constexpr int kImageChannelDataSet = 29;

// The undo entry of a cell's menu.
inline constexpr int ID_UNDO_CELL = 110;

// Colours of the drawn cells.
inline constexpr QColor kMeterBlue{0, 130, 250};
inline constexpr QColor kIndicatorRed{250, 20, 80};
inline constexpr QColor kIndicatorCyan{30, 200, 220};

class CAmpGridListCtrl : public program_core::AmpGridCtrl {
    Q_OBJECT

public:
    // The grid of a view: the document and the column descriptors are the view's.
    explicit CAmpGridListCtrl(CAmpGridListView& view);
    // -- Cells -----------------------------------------------------------------------------
    // The text of a cell of a column code. A value the device model cannot deliver or convert
    // raises its ComError; a row without channel gives "NO DATA!".
    QString GetCellText(int row, int code) override;
    // The "Type (Trans)" cell's image from the channel type, when the grid has that column.
    void UpdateTypeImage(int row) override;
    // The channel item of a row, null when none.
    CAmpChan* ChannelAt(int row) const;

    // -- Rows and columns (the shared grid's, rows of this program's items) -----------------
    void RefreshTransducerColumns();

    // -- Editing (amp_grid_editing.cpp) -----------------------------------------------------
    // Whether a column code writes a parameter of its row (and so can be undone).
    static bool HasColumnParameter(int code);
    // The choice list of a drop-down cell from its column's parameter; the caller owns it.
    // Null when the column has none (the low-pass filter while the high-pass filter is
    // "F_A_F" or "F_I_F"). Raises the device model's ComError.
    SAFEARRAY* GetColumnRange(int row, int code);
    // Writes the text into the column's parameter, shows a refusal, re-texts the cell. An
    // editor whose cell no longer holds the channel and column it was opened on writes
    // nothing.
    void OnEndLabelEdit(int row, int column, const std::optional<QString>& text) override;
    // Writes a text into a column's parameter of a channel; raises the model's ComError.
    void WriteColumn(CAmpChan& channel, int code, const QString& text);
    // Undoes a column's parameter of a channel (a failure is shown).
    void UndoColumn(CAmpChan& channel, int code);
    // The undo menu of a cell: "Undo" (ID_UNDO_CELL), enabled for a changed or failed
    // setting of a column with a parameter on an amplifier that is not offline.
    std::unique_ptr<QMenu> MakeUndoMenu(int row, int column);
    bool CanUndo(int row, int column) const;
    // The cell's menu is the undo menu; "Undo" undoes the cell's parameter.
    std::unique_ptr<QMenu> MakeCellMenu(int row, int column) override {
        return MakeUndoMenu(row, column);
    }
    void RunCellCommand(int row, int column, int command) override;
    CAmpGridListView& View() const { return *view_; }
    // The view's document, null when the view has none of this program.
    CTQZelkaVRPDoc* Document() const;

protected:
    // The editor of the column's kind, none for an offline amplifier; a drop-down whose range
    // is an interval opens the text box.
    CellEditor ChooseCellEditor(int row, int code) override;
    int RowImage(const program_core::AmplifierItemBase& amplifier, std::size_t k) const override;
    int ChannelCellImage(const program_core::AmplifierItemBase& amplifier) const override;
    void SelectCellColours(int row, int column) override;
    bool DrawCustomCell(int row, int column, QPainter& painter, const QRect& cell) override;
    void DrawPeakMeter(CAmpChan& channel, QPainter& painter, const QRect& cell);
    void DrawOverloadIndicators(CAmpChan& channel, QPainter& painter, const QRect& cell);

    // Editing: begin and end of an edit, the choice lists, the undo menu and the column
    // limits (amp_grid_editing.cpp).

    // The background colours of the cell states, made with the grid.
    QColor windowColour_; // the system window colour at construction
    QColor yellow_{255, 255, 0};
    QColor green_{0, 255, 0};
    QColor red_{255, 0, 0};
    QColor lightRed_{255, 128, 128};
    QColor grey_{128, 128, 128};
    QColor lightGrey_{215, 215, 215};

private:
    QColor StateColour(int state, bool dataSet) const;
    // The drawn cells' background: grey for an offline amplifier, else the window colour.
    QColor DrawnBackground(const CCondAmp& amplifier) const;
    QString Translate(const VARIANT& keyword) const;

    CAmpGridListView* view_;
};

// The amplifier item of a channel item.
inline CCondAmp& AmplifierOf(const CAmpChan& channel) {
    return *static_cast<CCondAmp*>(channel.m_pParent);
}

} // namespace tq::setup_program
