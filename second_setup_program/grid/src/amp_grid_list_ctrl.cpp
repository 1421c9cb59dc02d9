/*
 * Resolves a grid row to its channel item, has the source turn that item into a GridChannel, and
 * hands it to the free cell functions, which read or write the device model. Text, images,
 * colours, editors and the menu take this path, and the images are renewed as a side effect of
 * fetching text. Changes run the other way: a committed edit or a menu command is written first,
 * then the views are told. For a data set this control sends those hints itself, while for other
 * amplifiers it leaves them to the model's events.
 */
#include "second_setup_program/amp_grid_list_ctrl.h"

#include "program_core/update_hints.h"

#include "window_classes/document.h"

#include "com/com_error.h"

#include <QMenu>
#include <QPainter>

namespace tq::second_setup_program {
namespace {

using program_core::AmplifierItemBase;
using program_core::ChannelItemBase;

// The channel must already hang under an amplifier item, since the parent is dereferenced and cast
// without a test.
AmplifierItemBase& AmplifierItemOf(const ChannelItemBase& channel) {
    return static_cast<AmplifierItemBase&>(*channel.m_pParent);
}

} // namespace

// Keeps bare pointers to the source and the document, so both must outlive the grid. The window
// colour is read from the palette once, here.
CAmpGridListCtrl::CAmpGridListCtrl(QWidget* parent, const window_classes::GridColumnSet& columns,
                                   const GridChannelSource& source,
                                   window_classes::CDocument* document)
    : AmpGridCtrl(parent, columns), source_(&source), document_(document),
      windowColour_(palette().color(QPalette::Base)) {}

// Built anew on each call, so the amplifier's state and the owner's name are those of the moment.
// A row without a channel item gives an empty result, which callers must test.
std::optional<GridChannel> CAmpGridListCtrl::RowAt(int row) const {
    const ChannelItemBase* channel = ChannelItemAt(row);
    if (channel == nullptr)
        return std::nullopt;
    return source_->RowOf(*channel);
}

// Besides returning the text, this keeps the images of list columns 0 and 1 in step with the
// model. For channel 16 the "Amp" cell gets the tacho image; the other "Amp" cells keep the image
// they were inserted with.
QString CAmpGridListCtrl::GetCellText(int row, int code) {
    const std::optional<GridChannel> channel = RowAt(row);
    if (!channel)
        return QStringLiteral("NO DATA!");
    // The namespace is spelled out because the member of the same name would hide the free
    // function. The text comes first, so a ComError raised here leaves the cell's image untouched.
    const QString text = second_setup_program::GetCellText(*channel, code);
    if (code == kColAmp && channel->channel == kChannelsPerAmplifier)
        SetSubItemImage(row, 0, TachoImage(*channel));
    else if (code == kColChannel)
        UpdateChannelImage(row);
    return text;
}

// Works from the overload bits the source reports now, so it can be called on its own when only
// the overload has changed. A ComError from reading the channel's mode passes through to the
// caller.
void CAmpGridListCtrl::UpdateChannelImage(int row) {
    const ChannelItemBase* channel = ChannelItemAt(row);
    if (channel == nullptr)
        return;
    const int image = ChannelImage(source_->RowOf(*channel), source_->OverloadOf(*channel));
    SetSubItemImage(row, 1, image);
    // The overload cell is drawn; a text it may hold goes with the overload. Found by its
    // name: a fixed list index would blank whatever column stands there.
    if (image == kImageChannel || image == kImageChannelDataSet) {
        if (const int overload = FindCodeColumn(kColOverload); overload >= 0)
            SetItemText(row, overload, QString());
    }
}

// These three cells are read from the transducer's own data and not from a parameter, so no
// parameter hint can be relied on to renew them. The call names no channel, hence the pass over
// every row.
void CAmpGridListCtrl::RefreshTransducerColumns() {
    for (int row = 0; row < GetItemCount(); ++row) {
        RetextCell(row, kColSerial);
        RetextCell(row, kColSensitivity);
        RetextCell(row, kColUnits);
    }
}

// The index k counts channels from 0: k = 0 shows the amplifier's state, k = 15 (15 + 1 = 16) the
// tacho output, and the rows between are blank. "On" is a starting image, replaced by the real one
// when that cell's text is fetched.
int CAmpGridListCtrl::RowImage(const AmplifierItemBase& amplifier, std::size_t k) const {
    if (k == 0)
        return FirstRowImage(amplifier.m_nKind);
    return k + 1 == static_cast<std::size_t>(kChannelsPerAmplifier) ? kImageTachoOn : kImageBlank;
}

int CAmpGridListCtrl::ChannelCellImage(const AmplifierItemBase& amplifier) const {
    return InsertedChannelImage(amplifier.m_nKind);
}

// -- Colours and drawing ---------------------------------------------------------------------

void CAmpGridListCtrl::SelectCellColours(int row, int column) {
    const ChannelItemBase* channel = ChannelItemAt(row);
    const int code = GetColumnCode(column);
    // CellBackground needs a cell state, and that exists per channel and catalogue column, so
    // anything else takes the plain window colour.
    if (channel == nullptr || code < 0 || code >= kColumnCount) {
        SetCellBackgroundColour(windowColour_);
        return;
    }
    SetCellBackgroundColour(CellBackground(
        channel->GetCellState(code),
        AmplifierItemOf(*channel).m_nKind == program_core::ITEM_DATA_SET, windowColour_));
}

bool CAmpGridListCtrl::DrawCustomCell(int row, int column, QPainter& painter, const QRect& cell) {
    const ChannelItemBase* channel = ChannelItemAt(row);
    if (channel == nullptr)
        return false;
    const AmplifierItemBase& amplifier = AmplifierItemOf(*channel);
    // Tested before the column, so a data set's "Overload" cell is filled grey like its neighbours
    // and gets no overload box.
    if (amplifier.m_nKind == program_core::ITEM_DATA_SET) {
        painter.fillRect(cell, QColor(215, 215, 215));
        return false;
    }
    if (GetColumnCode(column) != kColOverload)
        return false;
    // The overload text is drawn with this painter, so it needs the grid's font set explicitly.
    painter.setFont(font());
    DrawOverloadCell(painter, cell, amplifier.m_nKind == program_core::ITEM_OFFLINE,
                     source_->OverloadOf(*channel), source_->OverloadLatchOf(*channel),
                     windowColour_);
    return true;
}

// -- Editing ---------------------------------------------------------------------------------

program_core::AmpGridCtrl::CellEditor CAmpGridListCtrl::ChooseCellEditor(int row, int code) {
    const std::optional<GridChannel> channel = RowAt(row);
    CellEditor editor;
    // A default editor has neither text nor choices, which means the cell cannot be edited.
    // Offline amplifiers stop here, before the model is asked anything.
    if (!channel || channel->IsOffline())
        return editor;
    switch (GetColumnEditKind(code, *channel)) {
    case kEditText:
        editor.text = true;
        break;
    // The translate function captures this control, so the choices must not be used after the grid
    // is gone.
    case kEditList:
        // Initial entry 0 only when the current value is none of the choices.
        editor.choices = MakeColumnChoices(
            *channel, code, [this](const VARIANT& id) { return source_->TranslateId(id); });
        break;
    default:
        break;
    }
    return editor;
}

// The caller owns the returned array and must destroy it. Null stands for a row without a channel
// as well as for a column without a range.
SAFEARRAY* CAmpGridListCtrl::GetColumnRange(int row, int code) const {
    const std::optional<GridChannel> channel = RowAt(row);
    return channel ? second_setup_program::GetColumnRange(*channel, code) : nullptr;
}

void CAmpGridListCtrl::HintParameter(ChannelItemBase& channel, int code) {
    // Must be stored before the update: a parameter hint carries just the channel, and the
    // receiving view reads the column from this field. The null sender matters too, because the
    // grid views skip parameter hints that name one.
    channel.m_nLastColumn = code;
    if (document_ != nullptr)
        document_->UpdateAllViews(nullptr, program_core::HINT_PARAMETER, &channel);
}

void CAmpGridListCtrl::CommitCellEdit(int row, int column, const std::optional<QString>& text) {
    // The editor was opened for one channel's column; if the cell under it no longer holds
    // them, the text belongs nowhere.
    if (!TakeEditTarget(row, column))
        return;
    ChannelItemBase* channel = ChannelItemAt(row);
    const int code = GetColumnCode(column);
    // Without a text nothing is written, yet the steps below still run and put the cell back to
    // the model's value.
    if (text) {
        if (const ChangeFailure failure = WriteColumn(source_->RowOf(*channel), code, *text))
            ShowFailure(*failure);
    }
    // The hint is sent here for a data set alone; for a connected amplifier the model's own events
    // bring the views up to date.
    if (AmplifierItemOf(*channel).m_nKind == program_core::ITEM_DATA_SET)
        HintParameter(*channel, code);
    // Shows what the model now holds and not what was typed, so a refused or adjusted entry does
    // not stay in the cell.
    ShowModelValue(row, column, channel);
}

// -- The right-click menu --------------------------------------------------------------------

std::unique_ptr<QMenu> CAmpGridListCtrl::MakeCellMenu(int row, int column) {
    const ChannelItemBase* channel = ChannelItemAt(row);
    const int code = GetColumnCode(column);
    if (channel == nullptr || code < 0)
        return nullptr;
    std::vector<CellMenuEntry> entries;
    // The entries are gathered before any menu exists. If the model fails, the user sees the error
    // and the caller gets null, meaning no menu to open.
    try {
        entries = second_setup_program::MakeCellMenu(source_->RowOf(*channel), code,
                                                     channel->GetCellState(code));
    } catch (const ComError& error) {
        ShowFailure(QString::fromUtf8(error.what()));
        return nullptr;
    }
    // The grid is the menu's Qt parent, but the caller owns it; deleting the menu first detaches
    // it from the parent, so it is not deleted twice.
    auto menu = std::make_unique<QMenu>(this);
    for (const CellMenuEntry& entry : entries) {
        QAction* action = menu->addAction(entry.text);
        // The action carries the command number that RunCellCommand expects back.
        action->setData(entry.command);
        action->setEnabled(entry.enabled);
    }
    return menu;
}

void CAmpGridListCtrl::RunCellCommand(int row, int column, int command) {
    ChannelItemBase* channel = ChannelItemAt(row);
    const int code = GetColumnCode(column);
    if (channel == nullptr || code < 0)
        return;
    // Taken before the command runs, so that the data set branches below can give the affected
    // cells the state the clicked cell had.
    const int state = channel->GetCellState(code);
    if (const ChangeFailure failure =
            second_setup_program::RunCellCommand(source_->RowOf(*channel), code, command)) {
        ShowFailure(*failure);
        return;
    }
    AmplifierItemBase& amplifier = AmplifierItemOf(*channel);
    if (amplifier.m_nKind != program_core::ITEM_DATA_SET)
        return; // the model's events follow
    switch (command) {
    case ID_SET_MUX:
        // One channel holds the multiplexer, so moving it changes two cells: from channel 3 to 7,
        // row 3 loses its "MUX" and row 7 gains it. Hinting all channels covers both without
        // knowing the former holder.
        for (std::size_t k = 0; k < amplifier.ChannelCount(); ++k) {
            ChannelItemBase& each = amplifier.ChannelAt(k);
            each.SetCellState(kColChannel, state);
            HintParameter(each, kColChannel);
        }
        break;
    case ID_TACHO:
        // The tacho output is shown in the "Amp" cell of channel 16, at index 15, whichever row
        // was clicked. An amplifier with another channel count gets no hint.
        if (amplifier.ChannelCount() == kChannelsPerAmplifier) {
            ChannelItemBase& last = amplifier.ChannelAt(kChannelsPerAmplifier - 1);
            last.SetCellState(kColAmp, state);
            HintParameter(last, kColAmp);
        }
        break;
    case ID_SET_ALL_CHANNELS:
        // One hint for the whole amplifier replaces sixteen for its channels. The grid views here
        // do not act on it themselves.
        if (document_ != nullptr)
            document_->UpdateAllViews(nullptr, program_core::HINT_AMPLIFIER, &amplifier);
        break;
    default:
        break;
    }
}

} // namespace tq::second_setup_program
