#include "setup_program/zelka_vrp_doc.h"

#include "setup_program/program_views.h"

#include "window_classes/dialog_service.h"

#include "com/create.h"

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

namespace tq::setup_program {

using window_classes::MessageButtons;
using window_classes::MessageIcon;
using window_classes::MessageRequest;

namespace {

void Warn(const QString& text, const QString& caption) {
    window_classes::Dialogs().MessageBox(
        nullptr, MessageRequest{text, caption, MessageIcon::Warning, MessageButtons::Ok});
}

QString PortName(int portNumber) {
    return QStringLiteral("COM%1").arg(portNumber);
}

} // namespace

CTQZelkaVRPDoc::CTQZelkaVRPDoc(FatalExit fatalExit) {
    CreateRoot(fatalExit ? fatalExit : [] { std::exit(-1); });
    RegisterCommands();
    RegisterCalibrationCommands();
    cicTimer_ = std::make_unique<QtCICTimer>([this] { OnCICTimer(); });
}

CTQZelkaVRPDoc::~CTQZelkaVRPDoc() {
    // Nothing of a line step may reach the items about to go.
    lineSteps_.Stop();
    m_CICQueue.clear();
    cicSwitchOff_ = 0;
    for (CZelkaFile* file : m_ZelkaFiles) {
        delete file;
    }
    for (CComPort* port : m_ComPorts) {
        delete port;
    }
    m_pDictionary = nullptr;
    m_pRoot = nullptr;
}

void CTQZelkaVRPDoc::CreateRoot(const FatalExit& fatalExit) {
    ComPtr<IUnknown> object;
    const bool created = SUCCEEDED(CoCreateInstance(CLSID_TQCondAmpRC, nullptr, CLSCTX_ALL,
                                                    IID_IUnknown, object.putVoid())) &&
                         SUCCEEDED(OleRun(object.get())) &&
                         SUCCEEDED(object.queryInterface(&m_pRoot));
    if (!created) {
        m_pRoot = nullptr;
        Warn(QStringLiteral("An exception occured trying to initialise the Zelka Remote Software"),
             QStringLiteral("Error"));
        fatalExit();
        return;
    }
    if (FAILED(m_pRoot->get_Dictionary(m_pDictionary.put()))) {
        m_pDictionary = nullptr;
    }
}

bool CTQZelkaVRPDoc::OnNewDocument() {
    m_bScanComplete = false;
    m_nAmplifiers = 0;
    m_bMonitoringAll = false;
    m_nMonitoring = 0;
    m_bBacklightAll = false;
    m_nBacklightOn = 0;
    for (CZelkaFile* file : m_ZelkaFiles) {
        delete file;
    }
    m_ZelkaFiles.clear();
    for (CComPort* port : m_ComPorts) {
        for (CCondAmp* amplifier : port->m_Amplifiers) {
            ForgetAmplifier(*amplifier);
        }
        delete port;
    }
    m_ComPorts.clear();
    m_ProbingPorts.clear();
    UpdateTransferring();
    return true;
}

window_classes::CView* CTQZelkaVRPDoc::FindView(int kind) const {
    switch (kind) {
    case kFileView:
        return CDocument::FindView<CTQZelkaVRPFileView>();
    case kLinkView:
        return CDocument::FindView<CTQZelkaVRPLinkView>();
    case kAmpSetupView:
        return CDocument::FindView<CAmpSetupView>();
    case kTranSetupView:
        return CDocument::FindView<CTranSetupView>();
    case kTestSetupView:
        return CDocument::FindView<CTestSetupView>();
    default:
        return nullptr;
    }
}

CTQZelkaVRPLinkView* CTQZelkaVRPDoc::LinkView() const {
    return static_cast<CTQZelkaVRPLinkView*>(FindView(kLinkView));
}

bool CTQZelkaVRPDoc::IsPortActive(int portNumber) const {
    for (const CComPort* port : m_ComPorts) {
        if (port->m_nPortNumber == portNumber) {
            return true;
        }
    }
    return false;
}

void CTQZelkaVRPDoc::AddPort(int portNumber) {
    if (!m_pRoot || FAILED(m_pRoot->AddPort(portNumber))) {
        Warn(QStringLiteral("Port cannot be opened!"), QStringLiteral("Add Port"));
        return;
    }
    AddProbingPort(portNumber);
    auto* port = new CComPort;
    port->m_strName = PortName(portNumber);
    port->m_nPortNumber = portNumber;
    m_ComPorts.push_back(port);
    if (FAILED(m_pRoot->get_Port(portNumber, port->m_pPort.put())) || !port->m_pPort) {
        // Nothing half made stays behind: the item and the probing entry go.
        Warn(QStringLiteral("Could not get port!"), QStringLiteral("Add Port"));
        m_ComPorts.pop_back();
        delete port;
        RemoveProbingPort(portNumber);
        return;
    }
    port->m_pDoc = this;
    try {
        port->m_PortEvents.Advise(port->m_pPort.get(), dispatcher_);
    } catch (const ComError& error) {
        Warn(ScanFailureText(*port, QString::fromUtf8(error.what())), QStringLiteral("Error"));
        RemoveProbingPort(portNumber);
        return;
    }
    StartProbe(*port, ScanFailureText(*port, {}), QStringLiteral("Error"));
}

QString CTQZelkaVRPDoc::ScanFailureText(const CComPort& port, const QString& reason) {
    // Two ports failing at once must be told apart.
    return QStringLiteral("Failed to scan port\n") + port.m_strName + QStringLiteral(": ") + reason;
}

void CTQZelkaVRPDoc::StartProbe(CComPort& port, const QString& failureText,
                                const QString& caption) {
    const int number = port.m_nPortNumber;
    lineSteps_.Run(number,
                   [this, model = port.m_pPort, number, failureText,
                    caption]() -> window_classes::LineSteps::Continuation {
                       try {
                           Check(model, model->PowerOn(kPowerOnAttempts));
                           Check(model, model->Probe(VARIANT_FALSE));
                           return {};
                       } catch (const ComError& error) {
                           return [this, model, number, failureText, caption,
                                   reason = QString::fromUtf8(error.what())] {
                               for (CComPort* item : m_ComPorts) {
                                   if (item->m_nPortNumber == number && item->m_pPort == model) {
                                       RemoveProbingPort(number);
                                       PostMessage(failureText + reason, caption);
                                   }
                               }
                           };
                       }
                   });
}

void CTQZelkaVRPDoc::PostMessage(const QString& text, const QString& caption) {
    dispatcher_.Post(messages_, [text, caption] { Warn(text, caption); });
}

void CTQZelkaVRPDoc::AddProbingPort(int portNumber) {
    m_ProbingPorts.insert(portNumber);
    UpdateTransferring();
}

void CTQZelkaVRPDoc::RemoveProbingPort(int portNumber) {
    m_ProbingPorts.erase(portNumber);
    if (m_ProbingPorts.empty() && scanCompleteBeforeRescan_) {
        // No probe of a rescan of all ports completed: the commands come back as they were.
        m_bScanComplete = *scanCompleteBeforeRescan_;
        scanCompleteBeforeRescan_.reset();
    }
    UpdateTransferring();
}

int CTQZelkaVRPDoc::GetAmplifierCount() const {
    int count = 0;
    for (const CComPort* port : m_ComPorts) {
        count += static_cast<int>(port->m_Amplifiers.size());
    }
    return count;
}

int CTQZelkaVRPDoc::GetShownAmplifierCount() const {
    int count = 0;
    for (const CComPort* port : m_ComPorts) {
        for (const CCondAmp* amplifier : port->m_Amplifiers) {
            count += amplifier->m_nFirstRow != -1 ? 1 : 0;
        }
    }
    return count;
}

bool CTQZelkaVRPDoc::HideItemRows(int firstRow) {
    if (firstRow < 0) {
        return false;
    }
    bool removed = false;
    for (int kind : {kAmpSetupView, kTranSetupView, kTestSetupView}) {
        if (auto* grid = static_cast<CAmpGridListView*>(FindView(kind))) {
            removed = grid->GetListCtrl().RemoveAmplifierRows(firstRow);
        }
    }
    return removed;
}

HRESULT CTQZelkaVRPDoc::OnProbeCompleted(CComPort& port, ReadBackWatches& watches) {
    // A probe the program did not start finds old items: they go as in a rescan.
    RemoveAmplifierItems(port);
    CTQZelkaVRPLinkView* tree = LinkView();
    if (!port.m_bInTree && tree != nullptr) {
        tree->AddPortNode(port);
        port.m_bInTree = true;
    }
    HRESULT result = S_OK;
    try {
        for (LONG i = 1;; ++i) {
            LONG count = 0;
            Check(port.m_pPort, port.m_pPort->get_NumberOfAmplifiers(&count));
            if (i > count) {
                break;
            }
            auto amplifier = std::make_unique<CCondAmp>();
            amplifier->m_nKind = ITEM_ONLINE;
            amplifier->m_pParent = &port;
            amplifier->m_pDoc = this;
            Check(port.m_pPort, port.m_pPort->get_Amplifier(i, amplifier->m_pAmplifier.put()));
            const ComPtr<IAmplifier>& model = amplifier->m_pAmplifier;
            LONG serial = 0;
            Check(model, model->get_Serial(&serial));
            amplifier->m_strName = QString::number(serial);
            amplifier->m_ParameterEvents.Advise(model.get(), dispatcher_);
            LONG channels = 0;
            Check(model, model->get_NumberOfChannels(&channels));
            for (LONG k = 1; k <= channels; ++k) {
                auto channel = std::make_unique<CAmpChan>();
                channel->m_pParent = amplifier.get();
                channel->m_nChannel = k;
                channel->m_pDoc = this;
                ComPtr<IChannel> object;
                Check(model, model->get_Channel(k, object.put()));
                channel->Attach(object.get(), dispatcher_);
                amplifier->m_Channels.push_back(channel.release());
            }
            // The channels belong to the item just made, whatever its daisy-chain number.
            CCondAmp* made = amplifier.release();
            port.m_Amplifiers.push_back(made);
            if (tree != nullptr) {
                tree->AddAmplifierNode(*made);
                for (CAmpChan* channel : made->m_Channels) {
                    tree->AddChannelNode(*channel);
                }
            }
        }
    } catch (const ComError& error) {
        result = error.hr();
    }
    SetScanComplete(true);
    scanCompleteBeforeRescan_.reset();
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
    if (LoseCICChannels(amplifier)) {
        ReportCICFailure();
    }
    return S_OK;
}

HRESULT CTQZelkaVRPDoc::OnAllParametersChanged(CCondAmp& amplifier) {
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
    const bool busy = !m_ProbingPorts.empty() || !pendingReadBacks_.empty();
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
    pendingReadBacks_.insert(&amplifier);
    UpdateTransferring();
}

void CTQZelkaVRPDoc::ForgetAmplifier(CCondAmp& amplifier) {
    pendingReadBacks_.erase(&amplifier);
    LoseCICChannels(amplifier);
}

void CTQZelkaVRPDoc::RemoveAmplifierItems(CComPort& port) {
    if (port.m_Amplifiers.empty()) {
        return;
    }
    CTQZelkaVRPLinkView* tree = LinkView();
    for (CCondAmp* amplifier : port.m_Amplifiers) {
        HideItemRows(amplifier->m_nFirstRow);
        if (tree != nullptr) {
            tree->DeleteAmplifierNode(*amplifier);
        }
        ForgetAmplifier(*amplifier);
    }
    port.DeleteAmplifiers();
    RecountSwitches();
    UpdateTransferring();
}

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
    if (amplifiers > 0) {
        m_bMonitoringAll = monitoring == amplifiers;
        m_bBacklightAll = backlit == amplifiers;
    }
}

void CTQZelkaVRPDoc::Guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const ComError& error) {
        ReportFailure(error);
    }
}

void CTQZelkaVRPDoc::ReportFailure(const ComError& error) {
    Warn(QString::fromUtf8(error.what()), QCoreApplication::applicationName());
}

std::vector<CCondAmp*> CTQZelkaVRPDoc::PortAmplifiers() const {
    std::vector<CCondAmp*> all;
    for (const CComPort* port : m_ComPorts) {
        all.insert(all.end(), port->m_Amplifiers.begin(), port->m_Amplifiers.end());
    }
    return all;
}

CBaseItem* CTQZelkaVRPDoc::SelectedIn(int kind) const {
    auto* tree = static_cast<CItemTreeView*>(FindView(kind));
    return tree != nullptr ? tree->GetSelectedItem() : nullptr;
}

CComPort* CTQZelkaVRPDoc::SelectedPort() const {
    return dynamic_cast<CComPort*>(SelectedIn(kLinkView));
}

CCondAmp* CTQZelkaVRPDoc::SelectedAmplifier() const {
    return dynamic_cast<CCondAmp*>(SelectedIn(kLinkView));
}

CZelkaFile* CTQZelkaVRPDoc::SelectedFile() const {
    return dynamic_cast<CZelkaFile*>(SelectedIn(kFileView));
}

CCondAmp* CTQZelkaVRPDoc::SelectedDataSet() const {
    return dynamic_cast<CCondAmp*>(SelectedIn(kFileView));
}

} // namespace tq::setup_program
