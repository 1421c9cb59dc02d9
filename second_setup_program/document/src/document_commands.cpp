// The device and column commands of the document: sending, identification, overload resets,
// rescans, power off, factory recall, showing and hiding amplifiers, the grid columns and the
// port settings.

#include "second_setup_program/zelka_vrp_doc.h"

#include "window_classes/dialog_service.h"
#include "window_classes/grid_col_options_dlg.h"
#include "window_classes/grid_columns.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace tq::second_setup_program {

using window_classes::MessageAnswer;
using window_classes::MessageButtons;
using window_classes::MessageIcon;
using window_classes::MessageRequest;

// Binds each command identifier to a member function that takes no arguments. The handlers keep a
// plain pointer to the document, so none may run after the document is gone.
void CTQZelkaVRPDoc::RegisterCommands() {
    auto command = [this](int id, void (CTQZelkaVRPDoc::*operation)()) {
        // Each operation runs inside Guarded, so the ones below carry no error handling of their
        // own and simply leave on a failed call.
        OnCommand(id, [this, operation] { Guarded([this, operation] { (this->*operation)(); }); });
    };
    command(ID_SEND_CHANGED_PARAMS, &CTQZelkaVRPDoc::SendChangedParameters);
    command(ID_UPDATE_TRANSDUCER_IDS, &CTQZelkaVRPDoc::UpdateTransducerIDs);
    command(ID_RESET_OVERLOADS, &CTQZelkaVRPDoc::ResetOverloads);
    command(ID_RESCAN_ALL, &CTQZelkaVRPDoc::RescanAllPorts);
    command(ID_ROOT_RESCAN_ALL, &CTQZelkaVRPDoc::RescanAllPorts);
    command(ID_PORT_RESCAN, &CTQZelkaVRPDoc::RescanSelectedPort);
    command(ID_SHUT_DOWN_AMPS, &CTQZelkaVRPDoc::ShutDownAmps);
    command(ID_RECALL_PORT_FACTORY_DEFAULTS, &CTQZelkaVRPDoc::RecallPortFactoryDefaults);
    command(ID_UPDATE_PORT_TRANSDUCER_IDS, &CTQZelkaVRPDoc::UpdatePortTransducerIDs);
    command(ID_UPDATE_AMP_TRANSDUCER_IDS, &CTQZelkaVRPDoc::UpdateAmpTransducerIDs);
    command(ID_SHOW_MESSAGE_LOG, &CTQZelkaVRPDoc::ShowMessageLog);
    command(ID_COLUMNS_CUSTOMISE, &CTQZelkaVRPDoc::OnColumnsCustomise);
    command(ID_COLUMNS_FACTORY_DEFAULT, &CTQZelkaVRPDoc::OnColumnsFactoryDefault);
    command(ID_PORT_SETTINGS, &CTQZelkaVRPDoc::OnPortSettings);
    command(ID_SHOW_ALL_AMPS, &CTQZelkaVRPDoc::ShowAllAmplifiers);
    command(ID_HIDE_ALL_AMPS, &CTQZelkaVRPDoc::HideAllAmplifiers);
    command(ID_SHOW_PORT_AMPS, &CTQZelkaVRPDoc::ShowPortAmplifiers);
    command(ID_HIDE_PORT_AMPS, &CTQZelkaVRPDoc::HidePortAmplifiers);
    command(ID_SHOW_AMP, &CTQZelkaVRPDoc::ShowAmplifier);
    command(ID_HIDE_AMP, &CTQZelkaVRPDoc::HideAmplifier);
    command(ID_SHOW_DATA_SET, &CTQZelkaVRPDoc::ShowDataSet);
    command(ID_HIDE_DATA_SET, &CTQZelkaVRPDoc::HideDataSet);
    command(ID_SHOW_FILE_DATA_SETS, &CTQZelkaVRPDoc::ShowFileDataSets);
    command(ID_HIDE_FILE_DATA_SETS, &CTQZelkaVRPDoc::HideFileDataSets);
}

// ---- the device ----

void CTQZelkaVRPDoc::SendChangedParameters() {
    Check(m_pController, m_pController->SendChangedParameters());
}

void CTQZelkaVRPDoc::ShowMessageLog() {
    Check(m_pController, m_pController->ShowMessageLog());
}

// QueryTransducerIDs adds the identifications it starts to the pending count, and
// OnAmplifierZUDACompleted takes them off one at a time; the command itself does not wait for
// them.
void CTQZelkaVRPDoc::UpdateTransducerIDs() {
    for (CCondAmp* amplifier : PortAmplifiers()) {
        QueryTransducerIDs(*amplifier);
    }
}

void CTQZelkaVRPDoc::UpdatePortTransducerIDs() {
    if (CComPort* port = SelectedPort()) {
        for (CCondAmp* amplifier : port->m_Amplifiers) {
            QueryTransducerIDs(*amplifier);
        }
    }
}

void CTQZelkaVRPDoc::UpdateAmpTransducerIDs() {
    if (CCondAmp* amplifier = SelectedAmplifier()) {
        QueryTransducerIDs(*amplifier);
    }
}

void CTQZelkaVRPDoc::ResetOverloads() {
    for (CCondAmp* amplifier : PortAmplifiers()) {
        for (CAmpChan* channel : amplifier->m_Channels) {
            channel->ResetOverloadLatch();
            // The hint names a single channel, so an amplifier with 16 channels sends 16 updates.
            UpdateAllViews(nullptr, HINT_OVERLOAD, channel);
        }
    }
}

// Asks the same question as a rescan, about unsent parameter changes; just the caption tells the
// operations apart.
bool CTQZelkaVRPDoc::Confirm(const QString& caption) {
    return ConfirmRescan(RescanQuestion(), caption);
}

void CTQZelkaVRPDoc::ShutDownAmps() {
    CComPort* port = SelectedPort();
    if (port == nullptr || !Confirm(QStringLiteral("Shut Down Amps"))) {
        return;
    }
    // A failure here leaves the function before the wait is counted, so no pending operation is
    // left without a timer to end it.
    Check(port->m_pPort, port->m_pPort->PowerOff());
    // The amplifiers need the time to switch off; the window stays live meanwhile, with the
    // device commands held back as for any pending operation.
    ++powerOffWaits_;
    PendingChanged();
    // The timer keeps the port's number and not its pointer, because the port item may be deleted
    // during the wait. Qt drops the call if the dispatcher, its context object, is destroyed
    // first.
    QTimer::singleShot(kPowerOffWaitMs, &Dispatcher(), [this, number = port->m_nPortNumber] {
        // Lowered whether or not the port still exists; otherwise a deleted port would leave the
        // device commands held back.
        --powerOffWaits_;
        if (CComPort* item = FindPort(number)) {
            // SetAmplifierOff counts from 1: a port with three amplifiers gets the calls 1, 2 and
            // 3.
            for (LONG i = 1; i <= static_cast<LONG>(item->m_Amplifiers.size()); ++i) {
                item->SetAmplifierOff(i);
            }
        }
        PendingChanged();
    });
}

void CTQZelkaVRPDoc::RecallPortFactoryDefaults() {
    CComPort* port = SelectedPort();
    // A port that is not connected is passed over without a message, as is a missing selection.
    if (port == nullptr || !port->m_bConnected) {
        return;
    }
    // A failed recall ends the loop: the amplifiers before it stay recalled with their read-backs
    // awaited, and those after it are not touched.
    for (CCondAmp* amplifier : port->m_Amplifiers) {
        RecallAmplifierFactorySetup(*amplifier);
    }
}

void CTQZelkaVRPDoc::RecallAmplifierFactorySetup(CCondAmp& amplifier) {
    // Checked before the read-back is counted, since a recall that failed would leave a count with
    // no read-back to complete it.
    Check(amplifier.m_pAmplifier, amplifier.m_pAmplifier->RecallFactorySetup());
    // Each amplifier recalled is read back, and its read-back completes one operation.
    AwaitReadBack(amplifier);
}

// ---- the grid columns and the port settings ----

void CTQZelkaVRPDoc::OnColumnsCustomise() {
    auto* amplifier = dynamic_cast<AmplifierRows*>(FindView(kAmpSetupView));
    auto* transducer = dynamic_cast<AmplifierRows*>(FindView(kTranSetupView));
    // Both grids must be open, because the dialog works directly on the column sets of the two
    // views.
    if (amplifier == nullptr || transducer == nullptr) {
        return;
    }
    // Same order as the dialog's pages, as the loop below picks the grid by page number: 0 is the
    // amplifier page, 1 the transducer page.
    const std::vector<AmplifierRows*> grids{amplifier, transducer};
    window_classes::CGridColOptionsDlg dialog(
        {{QStringLiteral("Amplifier"), 1001, 1002, &amplifier->Columns()},
         {QStringLiteral("Transducer"), 1000, 1004, &transducer->Columns()}},
        FindView(kAmpSetupView)->window());
    // A runner, when set, takes the place of the modal loop and decides alone whether the choices
    // are accepted.
    const bool accepted =
        columnsDialogRunner_ ? columnsDialogRunner_(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted) {
        return;
    }
    for (std::size_t page = 0; page < grids.size(); ++page) {
        // A grid whose page was left as it was is not laid out again.
        if (dialog.Changed(static_cast<int>(page))) {
            grids[page]->ApplyColumnChoices();
        }
    }
}

void CTQZelkaVRPDoc::OnColumnsFactoryDefault() {
    const std::vector<AmplifierRows*> grids = AmplifierGrids();
    if (grids.empty()) {
        return;
    }
    const QString folder = factoryLayoutFolder_.isEmpty() ? QCoreApplication::applicationDirPath()
                                                          : factoryLayoutFolder_;
    // The stored layout is restored before any grid is touched, so a failure here leaves the rows
    // and the shown counters as they are.
    if (!window_classes::RestoreFactoryColumns(GridLayout(), folder)) {
        return;
    }
    // The shown amplifiers, the ports' before the data files', go back in their row order.
    const std::vector<program_core::AmplifierItemBase*> shown =
        program_core::ShownAmplifiers(m_ComPorts, m_ZelkaFiles);
    // Rebuilding empties the grids, which is why the list of shown amplifiers is taken first.
    for (AmplifierRows* grid : grids) {
        grid->RebuildColumns();
    }
    std::vector<window_classes::ShownRows> rows;
    // The parent's counter counts an amplifier once per grid: with two grids and three shown
    // amplifiers of one port it goes down by 6 here, before the rows are inserted again.
    for (program_core::AmplifierItemBase* item : shown) {
        auto* amplifier = static_cast<CCondAmp*>(item);
        // Its rows went from every grid.
        if (int* counter = ShownCounterOf(amplifier->m_pParent)) {
            *counter -= static_cast<int>(grids.size());
        }
        // The old first row is copied as the sort position before the callback sets it to -1. The
        // resets stand ahead of the loop over the grids, so they happen once per amplifier. The
        // callback refers to the local list of grids and must therefore run before this function
        // returns.
        rows.push_back({amplifier->m_nFirstRow, [&grids, amplifier] {
                            amplifier->m_nFirstRow = -1;
                            for (CAmpChan* channel : amplifier->m_Channels) {
                                channel->m_nRow = -1;
                            }
                            for (AmplifierRows* grid : grids) {
                                grid->InsertAmplifierRows(*amplifier, -1);
                            }
                        }});
    }
    window_classes::ReinsertShownRows(std::move(rows));
}

// An empty answer keeps the present limit. A chosen one is used by the next ProbeStep and stored
// by WriteSettings when the document goes.
void CTQZelkaVRPDoc::OnPortSettings() {
    if (!portSettingsRunner_) {
        return;
    }
    if (const std::optional<int> chosen = portSettingsRunner_(m_nMaxAmpsPerPort)) {
        m_nMaxAmpsPerPort = *chosen;
    }
}

} // namespace tq::second_setup_program
