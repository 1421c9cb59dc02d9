/*
 * Keeps the amplifier grids in step with the document. A change arrives in OnUpdate as a hint with
 * an amplifier or channel, whose stored row number says which cells to retext, repaint or give
 * another image. Most hints are acted on only when they come without a sender. The three concrete
 * views differ in the name they give their grid, and the test view adds a timer that calls a
 * handler.
 */
#include "setup_program/amp_grid_list_view.h"

#include "setup_program/zelka_vrp_doc.h"

#include "setup_program/zelka_grid_columns.h"

#include "com/com_error.h"

#include <QTimerEvent>

namespace tq::setup_program {

CAmpGridListView::CAmpGridListView(window_classes::CDocument* document, QString gridName,
                                   QWidget* parent)
    : AmpGridView(document, setup_program::zelka::GridLayout(), std::move(gridName), parent) {
    // The grid is created in the body because its constructor asks the view for its columns, which
    // needs the base class to be complete. The view is also passed to the grid's base class.
    InstallGrid(new CAmpGridListCtrl(*this));
}

void CAmpGridListView::OnRefreshTransducerColumns() {
    Reported([this] { GetListCtrl().RefreshTransducerColumns(); });
}

// -- Document updates ------------------------------------------------------------------------

void CAmpGridListView::OnUpdate(window_classes::CView* sender, int hint,
                                window_classes::CObject* hintObject) {
    CAmpGridListCtrl& grid = GetListCtrl();
    if (hint == HINT_AMPLIFIER_STATE) {
        auto* amplifier = dynamic_cast<CCondAmp*>(hintObject);
        // A negative row means that the item has no row in the grid, so there is nothing to
        // redraw.
        if (sender != nullptr || amplifier == nullptr || amplifier->m_nFirstRow < 0)
            return;
        const bool online = amplifier->m_nKind == ITEM_ONLINE;
        grid.SetSubItemImage(amplifier->m_nFirstRow, 0,
                             online ? kImageAmplifier : kImageAmplifierOffline);
        for (const CAmpChan* channel : amplifier->m_Channels) {
            if (channel->m_nRow < 0)
                continue;
            grid.SetSubItemImage(channel->m_nRow, 1, online ? kImageChannel : kImageChannelOffline);
            grid.InvalidateRow(channel->m_nRow);
        }
        return;
    }
    auto* channel = dynamic_cast<CAmpChan*>(hintObject);
    if (channel == nullptr || channel->m_nRow < 0)
        return;
    const int row = channel->m_nRow;
    // A value the device model cannot give leaves the cell as it was; the other views still
    // hear the hint.
    try {
        // This hint is handled before the sender test below because it depends on who sent it. A
        // hint from another view fetches the amplifier cell's text again; one from this view or
        // from nobody only repaints it.
        if (hint == HINT_FILE_SAVED) {
            if (sender != nullptr && sender != this)
                grid.RetextCell(row, kColAmp);
            else
                grid.InvalidateCell(row, kColAmp);
            return;
        }
        if (sender != nullptr)
            return;
        switch (hint) {
        case HINT_OVERLOAD:
            if (channel->m_bOverload) {
                grid.SetSubItemImage(row, 1, kImageChannelOverload);
                grid.InvalidateCell(row, kColChannel);
            } else {
                grid.SetSubItemImage(row, 1, kImageChannel);
                grid.SetItemText(row, grid.FindCodeColumn(kColOverload), QString());
            }
            grid.InvalidateCell(row, kColOverload);
            break;
        case HINT_PEAK_LEVEL:
            grid.InvalidateCell(row, kColPeakLevel);
            break;
        case HINT_PARAMETER: {
            // The changed column was stored in the channel before the hint was sent. Columns
            // computed from it follow: a new sensitivity also refreshes the units and the total
            // gain, while a new high-pass setting refreshes the low-pass cell.
            const int code = channel->m_nLastColumn;
            if (grid.FindCodeColumn(code) < 0)
                return;
            grid.RetextCell(row, code);
            if (code == kColSensitivity)
                grid.RetextCell(row, kColUnits);
            if (code == kColHighPass)
                grid.RetextCell(row, kColLowPass); // its text follows the high-pass setting
            if (code == kColSensitivity || code == kColApplicationCorrection ||
                code == kColAuxFilter || code == kColOutputSensitivity)
                grid.RetextCell(row, kColTotalGain);
            break;
        }
        case HINT_ROW:
            grid.InvalidateRow(row);
            break;
        default: // HINT_AMPLIFIER: the port tree refreshes the rows
            break;
        }
    } catch (const ComError&) {
    }
}

// -- The three grids -------------------------------------------------------------------------

CAmpSetupView::CAmpSetupView(window_classes::CDocument* document, QWidget* parent)
    : CAmpGridListView(document, QStringLiteral("AmpSetupGrid"), parent) {}

CTranSetupView::CTranSetupView(window_classes::CDocument* document, QWidget* parent)
    : CAmpGridListView(document, QStringLiteral("TranSetupGrid"), parent) {}

CTestSetupView::CTestSetupView(window_classes::CDocument* document, QWidget* parent)
    : CAmpGridListView(document, QStringLiteral("TestSetupGrid"), parent) {}

void CTestSetupView::SetTimer(int periodMs) {
    // The running timer is stopped first, so a second call replaces the period instead of leaving
    // two timers. An id of 0 stands for no timer, which is also what startTimer returns on
    // failure.
    KillTimer();
    timerId_ = startTimer(periodMs);
}

void CTestSetupView::KillTimer() {
    if (timerId_ != 0)
        killTimer(timerId_);
    timerId_ = 0;
}

void CTestSetupView::timerEvent(QTimerEvent* event) {
    // Only this view's own timer calls the handler, and only if one is set. Every event still goes
    // on to the base class.
    if (event->timerId() == timerId_ && timerHandler_)
        timerHandler_();
    CAmpGridListView::timerEvent(event);
}

} // namespace tq::setup_program
