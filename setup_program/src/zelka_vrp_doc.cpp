/*
 * Keeps the document's items in step with the amplifiers found on the serial ports. A port is
 * opened, attached, connected for events and probed; OnProbeCompleted then builds the amplifier
 * and channel items and their tree nodes. Later events mark amplifiers offline or refresh the
 * views. Probing ports and amplifiers awaiting a read-back together form the pending count, which
 * drives the status text and the frame's transfer display.
 */
#include "setup_program/zelka_vrp_doc.h"

#include "setup_program/program_views.h"

#include "com/create.h"

#include <QDialog>

#include <cstdlib>
#include <memory>

namespace tq::setup_program {

using program_core::Warn;

CTQZelkaVRPDoc::CTQZelkaVRPDoc(FatalExit fatalExit) {
    SetViewKind<CTQZelkaVRPFileView>(kFileView);
    SetViewKind<CTQZelkaVRPLinkView>(kLinkView);
    SetViewKind<CAmpSetupView>(kAmpSetupView);
    SetViewKind<CTranSetupView>(kTranSetupView);
    SetViewKind<CTestSetupView>(kTestSetupView);
    SetGridKinds({kAmpSetupView, kTranSetupView, kTestSetupView});
    // The default handler ends the process. One passed in may return, and construction then
    // continues with a null root.
    CreateRoot(fatalExit ? fatalExit : [] { std::exit(-1); });
    RegisterCommands();
    RegisterCalibrationCommands();
}

CTQZelkaVRPDoc::~CTQZelkaVRPDoc() {
    // The order matters: the line stops first, the calibration lets go of its channels before the
    // items are deleted, and the items go before the root object they were obtained from.
    StopLine();
    calibration_.Forget();
    DeleteItems();
    m_pDictionary = nullptr;
    m_pRoot = nullptr;
}

void CTQZelkaVRPDoc::CreateRoot(const FatalExit& fatalExit) {
    ComPtr<IUnknown> object;
    // The && chain stops at the first failure, so the object is run only once created and queried
    // only once running.
    const bool created = SUCCEEDED(CoCreateInstance(CLSID_TQCondAmpRC, nullptr, CLSCTX_ALL,
                                                    IID_IUnknown, object.putVoid())) &&
                         SUCCEEDED(OleRun(object.get())) &&
                         SUCCEEDED(object.queryInterface(&m_pRoot));
    if (!created) {
        m_pRoot = nullptr;
        Warn(QStringLiteral("An exception occured trying to initialise the Zelka Remote Software"),
             QStringLiteral("Error"));
        fatalExit();
        // Needed for a handler that returns, since the lines below use the root.
        return;
    }
    if (FAILED(m_pRoot->get_Dictionary(m_pDictionary.put()))) {
        // A missing dictionary is not fatal; the pointer just stays null.
        m_pDictionary = nullptr;
    }
}

bool CTQZelkaVRPDoc::OnNewDocument() {
    m_nAmplifiers = 0;
    m_bMonitoringAll = false;
    m_nMonitoring = 0;
    m_bBacklightAll = false;
    m_nBacklightOn = 0;
    // Each amplifier leaves the pending read-backs and the calibration through this callback, so
    // neither keeps a pointer to a deleted item.
    ClearItems([this](CCondAmp& amplifier) { ForgetAmplifier(amplifier); });
    return true;
}

void CTQZelkaVRPDoc::RegisterCalibrationCommands() {
    OnGuardedCommand(ID_PERFORM_CIC, &CTQZelkaVRPDoc::PerformCIC);
    OnGuardedCommand(ID_CONTINUE_CIC, &CTQZelkaVRPDoc::ContinueCIC);
    OnGuardedCommand(ID_CANCEL_CIC, &CTQZelkaVRPDoc::CancelCIC);
    OnGuardedCommand(ID_PERFORM_MRT, &CTQZelkaVRPDoc::PerformMRT);
    OnGuardedCommand(ID_COPY_MRT_RESULTS, &CTQZelkaVRPDoc::CopyMRTResults);
    OnGuardedCommand(ID_OPTIONS_MRT, &CTQZelkaVRPDoc::OnOptionsMRT);
}

int CTQZelkaVRPDoc::RunModal(QDialog& dialog) {
    // A runner that has been set takes the place of exec, and its return value is used as the
    // dialog's result.
    return modalRunner_ ? modalRunner_(dialog) : dialog.exec();
}

CTQZelkaVRPLinkView* CTQZelkaVRPDoc::LinkView() const {
    // The cast relies on the constructor registering this class for kLinkView. The result is null
    // without such a view, so callers test it.
    return static_cast<CTQZelkaVRPLinkView*>(FindView(kLinkView));
}

bool CTQZelkaVRPDoc::OpenPort(int portNumber) {
    return m_pRoot && SUCCEEDED(m_pRoot->AddPort(portNumber));
}

bool CTQZelkaVRPDoc::AttachPort(CComPort& port) {
    // The object is tested as well as the result code, because a call can succeed and still
    // deliver null.
    return SUCCEEDED(m_pRoot->get_Port(port.m_nPortNumber, port.m_pPort.put())) && port.m_pPort;
}

bool CTQZelkaVRPDoc::ConnectPort(CComPort& port) {
    port.m_pDoc = this;
    try {
        port.m_PortEvents.Advise(port.m_pPort.get(), Dispatcher());
    } catch (const ComError& error) {
        Warn(ScanFailureText(port, QString::fromUtf8(error.what())), QStringLiteral("Error"));
        // A port whose events cannot be connected is taken off the probing list, as no completion
        // would arrive to do it.
        RemoveProbingPort(port.m_nPortNumber);
        return false;
    }
    return true;
}

std::function<void()> CTQZelkaVRPDoc::ProbeStep(CComPort& port) {
    // The closure holds its own reference to the model and none to the item, so it stays usable if
    // the port item is deleted meanwhile.
    return [model = port.m_pPort] {
        Check(model, model->PowerOn(kPowerOnAttempts));
        Check(model, model->Probe(VARIANT_FALSE));
    };
}

HRESULT CTQZelkaVRPDoc::OnProbeCompleted(CComPort& port, ReadBackWatches& watches) {
    // A probe the program did not start finds old items: they go as in a rescan.
    RemoveAmplifierItems(port);
    CTQZelkaVRPLinkView* tree = LinkView();
    // The port node is added once and outlasts rescans. It has to exist before the amplifier
    // nodes, which are placed under it.
    if (!port.m_bInTree && tree != nullptr) {
        tree->AddPortNode(port);
        port.m_bInTree = true;
    }
    HRESULT result = S_OK;
    try {
        for (LONG i = 1;; ++i) {
            // The count is read afresh on each pass, so the loop follows a number that changes
            // while the items are built.
            LONG count = 0;
            Check(port.m_pPort, port.m_pPort->get_NumberOfAmplifiers(&count));
            if (i > count) {
                break;
            }
            // Until the release below, a failing call destroys this unfinished amplifier, and the
            // port never lists it.
            auto amplifier = std::make_unique<CCondAmp>();
            amplifier->m_nKind = ITEM_ONLINE;
            amplifier->m_pParent = &port;
            amplifier->m_pDoc = this;
            Check(port.m_pPort, port.m_pPort->get_Amplifier(i, amplifier->m_pAmplifier.put()));
            const ComPtr<IAmplifier>& model = amplifier->m_pAmplifier;
            LONG serial = 0;
            Check(model, model->get_Serial(&serial));
            amplifier->m_strName = QString::number(serial);
            amplifier->m_ParameterEvents.Advise(model.get(), Dispatcher());
            LONG channels = 0;
            Check(model, model->get_NumberOfChannels(&channels));
            for (LONG k = 1; k <= channels; ++k) {
                auto channel = std::make_unique<CAmpChan>();
                channel->m_pParent = amplifier.get();
                channel->m_nChannel = k;
                channel->m_pDoc = this;
                ComPtr<IChannel> object;
                Check(model, model->get_Channel(k, object.put()));
                channel->Attach(object.get(), Dispatcher());
                amplifier->m_Channels.push_back(channel.release());
            }
            // The channels belong to the item just made, whatever its daisy-chain number.
            CCondAmp* made = amplifier.release();
            // The position in this list counts: OnAmplifierOffline finds amplifier n at index n -
            // 1.
            port.m_Amplifiers.push_back(made);
            if (tree != nullptr) {
                tree->AddAmplifierNode(*made);
                for (CAmpChan* channel : made->m_Channels) {
                    tree->AddChannelNode(*channel);
                }
            }
        }
    } catch (const ComError& error) {
        // The error is kept rather than passed on, so the closing steps below still run and the
        // amplifiers already built stay.
        result = error.hr();
    }
    ScanCompleted();
    RecountSwitches();
    RemoveProbingPort(port.m_nPortNumber);
    // Values that came in before the items listened reach them now, as their event would.
    for (CCondAmp* amplifier : port.m_Amplifiers) {
        if (watches.Take(amplifier->m_pAmplifier.get())) {
            OnAllParametersChanged(*amplifier);
        }
    }
    return result;
}

HRESULT CTQZelkaVRPDoc::OnAmplifierOffline(CComPort& port, LONG ampNo) {
    // Numbers start at 1: with three amplifiers, 3 means index 2, while 0 and 4 are ignored
    // without an error.
    if (ampNo < 1 || ampNo > static_cast<LONG>(port.m_Amplifiers.size())) {
        return S_OK;
    }
    CCondAmp& amplifier = *port.m_Amplifiers[ampNo - 1];
    amplifier.m_nKind = ITEM_OFFLINE;
    amplifier.SetAllCellStates(CELL_STATE_OFFLINE);
    // An offline amplifier answers nothing more.
    pendingReadBacks_.erase(&amplifier);
    UpdateTransferring();
    UpdateAllViews(nullptr, HINT_AMPLIFIER_STATE, &amplifier);
    // A failure is reported only if the calibration says that it lost channels with this
    // amplifier.
    if (calibration_.LoseChannels(amplifier)) {
        calibration_.ReportFailure();
    }
    return S_OK;
}

HRESULT CTQZelkaVRPDoc::OnAllParametersChanged(CCondAmp& amplifier) {
    // The views are refreshed before the read-back is struck off, so "Ready" does not appear ahead
    // of the new values.
    UpdateAllViews(nullptr, HINT_AMPLIFIER, &amplifier);
    pendingReadBacks_.erase(&amplifier);
    UpdateTransferring();
    return S_OK;
}

void CTQZelkaVRPDoc::SetStatusText(const QString& text) {
    if (frame_ != nullptr) {
        frame_->SetStatusText(text);
    }
}

void CTQZelkaVRPDoc::UpdateTransferring() {
    // One probing port and two awaited amplifiers make 3. Call this after a change to either
    // collection, or the display goes stale.
    SetPendingOperations(static_cast<int>(m_ProbingPorts.size() + pendingReadBacks_.size()));
}

void CTQZelkaVRPDoc::OnPendingOperationsChanged(int count) {
    const bool busy = count > 0;
    // Only the change between idle and busy matters: going from 3 to 2 does nothing, from 1 to 0
    // shows "Ready".
    if (busy == transferring_) {
        return;
    }
    transferring_ = busy;
    SetStatusText(busy ? QStringLiteral("Working...") : QStringLiteral("Ready"));
    if (frame_ != nullptr) {
        frame_->SetTransferring(busy);
    }
}

void CTQZelkaVRPDoc::AwaitReadBack(CCondAmp& amplifier) {
    // The entry is struck off when the parameters arrive, the amplifier goes offline or its item
    // is forgotten.
    pendingReadBacks_.insert(&amplifier);
    UpdateTransferring();
}

// Must run while the item still exists. It does not refresh the transfer state; after a removal
// OnAmplifiersRemoved does so. Unlike going offline, it reports no calibration failure.
void CTQZelkaVRPDoc::ForgetAmplifier(CCondAmp& amplifier) {
    pendingReadBacks_.erase(&amplifier);
    calibration_.LoseChannels(amplifier);
}

void CTQZelkaVRPDoc::OnRemovingAmplifier(CCondAmp& amplifier) {
    // The nodes go while the amplifier still lists its channels, which DeleteAmplifierNode walks
    // through.
    if (CTQZelkaVRPLinkView* tree = LinkView()) {
        tree->DeleteAmplifierNode(amplifier);
    }
    ForgetAmplifier(amplifier);
}

void CTQZelkaVRPDoc::OnAmplifiersRemoved(CComPort& /*port*/) {
    RecountSwitches();
    UpdateTransferring();
}

// Counts everything anew, so the totals cannot drift as amplifiers come and go.
void CTQZelkaVRPDoc::RecountSwitches() {
    int amplifiers = 0;
    int monitoring = 0;
    int backlit = 0;
    for (const CComPort* port : m_ComPorts) {
        for (const CCondAmp* amplifier : port->m_Amplifiers) {
            ++amplifiers;
            monitoring += amplifier->m_bMonitoring ? 1 : 0;
            backlit += amplifier->m_bBacklightOn ? 1 : 0;
        }
    }
    m_nAmplifiers = amplifiers;
    m_nMonitoring = monitoring;
    m_nBacklightOn = backlit;
    // With no amplifiers both comparisons would be 0 == 0 and switch the flags on, so they keep
    // their last state. Three monitored out of four gives false.
    if (amplifiers > 0) {
        m_bMonitoringAll = monitoring == amplifiers;
        m_bBacklightAll = backlit == amplifiers;
    }
}

QString CTQZelkaVRPDoc::RescanQuestion() const {
    return QStringLiteral(
        "All currently unsent parameter changes will be lost.\nDo you know wish to continue?");
}

long CTQZelkaVRPDoc::SerialOf(CCondAmp& amplifier) {
    LONG serial = 0;
    Check(amplifier.m_pAmplifier, amplifier.m_pAmplifier->get_Serial(&serial));
    return serial;
}

} // namespace tq::setup_program
