#pragma once

// The one document of the second program: the controller of the second object model, the
// items of the active ports and open data files, the device and column commands, and the
// setting of the most amplifiers per port. The controller's events arrive on its worker
// threads; the document's one sink queues them, in order, to the user-interface thread.

#include "second_setup_program/items.h"
#include "second_setup_program/program_views.h"

#include "second_device_model/tqrv40data_if.h"
#include "window_classes/document.h"
#include "window_classes/event_dispatcher.h"
#include "window_classes/line_steps.h"

#include "com/ptr.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tq::window_classes {
class CGridColOptionsDlg;
}

namespace tq::second_setup_program {

class ControllerEventsSink;

// What the document tells the main frame: the pending-operation count changed (the frame
// shows it and disables the device commands while it is above 0).
class DocumentFrame {
public:
    virtual ~DocumentFrame() = default;
    virtual void OnPendingOperationsChanged(int count) = 0;
};

// Command ids the document carries out.
enum DocumentCommand : int {
    ID_SEND_CHANGED_PARAMS = 108,
    ID_UPDATE_TRANSDUCER_IDS = 109,
    ID_RESET_OVERLOADS = 110,
    ID_RESCAN_ALL = 111,
    ID_SHOW_ALL_AMPS = 117,
    ID_HIDE_ALL_AMPS = 118,
    ID_COLUMNS_CUSTOMISE = 201,
    ID_COLUMNS_FACTORY_DEFAULT = 203,
    ID_SHOW_MESSAGE_LOG = 209,
    ID_HIDE_AMP = 2001,
    ID_PORT_RESCAN = 2025,
    ID_SHOW_AMP = 3004,
    ID_ROOT_RESCAN_ALL = 3022,
    ID_SHOW_PORT_AMPS = 5001,
    ID_HIDE_PORT_AMPS = 5002,
    ID_SHOW_DATA_SET = 5007,
    ID_HIDE_DATA_SET = 5008,
    ID_SHOW_FILE_DATA_SETS = 5009,
    ID_HIDE_FILE_DATA_SETS = 5011,
    ID_RECALL_PORT_FACTORY_DEFAULTS = 32866,
    ID_UPDATE_AMP_TRANSDUCER_IDS = 32871,
    ID_UPDATE_PORT_TRANSDUCER_IDS = 32875,
    ID_SHUT_DOWN_AMPS = 32876,
    ID_PORT_SETTINGS = 32877,
};

// "Max amps per port" when none is stored or the stored one is outside what the port
// settings allow.
inline constexpr int kDefaultMaxAmpsPerPort = 5;
inline constexpr int kMinAmpsPerPort = 1;
inline constexpr int kMaxAmpsPerPort = 16;
// How long the device commands wait after a power off.
inline constexpr int kPowerOffWaitMs = 2000;

class CTQZelkaVRPDoc : public window_classes::CDocument {
public:
    // Runs when the controller cannot be created or advised, after the message; by default
    // the process ends with -1.
    using FatalExit = std::function<void()>;
    // Runs the port settings dialog from the current maximum: the value chosen, or none.
    using PortSettingsRunner = std::function<std::optional<int>(int current)>;
    // Runs the columns dialog: true when it was closed with OK. By default it runs modally.
    using ColumnsDialogRunner = std::function<bool(window_classes::CGridColOptionsDlg& dialog)>;

    explicit CTQZelkaVRPDoc(FatalExit fatalExit = {});
    ~CTQZelkaVRPDoc() override;

    void SetFrame(DocumentFrame* frame) { frame_ = frame; }
    void SetPortSettingsRunner(PortSettingsRunner runner) {
        portSettingsRunner_ = std::move(runner);
    }
    void SetColumnsDialogRunner(ColumnsDialogRunner runner) {
        columnsDialogRunner_ = std::move(runner);
    }
    // The folder of "HovlekGrid.reg" (by default the program's own).
    void SetFactoryLayoutFolder(QString folder) { factoryLayoutFolder_ = std::move(folder); }
    window_classes::UiEventDispatcher& Dispatcher() { return dispatcher_; }

    bool OnNewDocument();

    window_classes::CView* FindView(int kind) const;
    bool IsPortActive(int portNumber) const;
    ComPtr<rv40data::IController> GetController() const { return m_pController; }
    int GetMaxAmpsPerPort() const { return m_nMaxAmpsPerPort; }
    void SetMaxAmpsPerPort(int count) { m_nMaxAmpsPerPort = count; }
    bool IsScanComplete() const { return m_bScanComplete; }
    void SetScanComplete(bool complete) { m_bScanComplete = complete; }
    // A port being discovered counts as one pending operation until it leaves the set.
    void AddProbingPort(int portNumber);
    void RemoveProbingPort(int portNumber);
    bool IsPortProbing(int portNumber) const { return m_ProbingPorts.count(portNumber) != 0; }
    bool IsAnyPortProbing() const { return !m_ProbingPorts.empty(); }
    int GetAmplifierCount() const;
    int GetShownAmplifierCount() const;
    bool HideItemRows(int firstRow);
    void AddPort(int portNumber);

    // The pending operations: the ports being discovered, the read-backs and transducer
    // identifications awaited, and those added here. Never below 0.
    int GetPendingOperations() const;
    void AddPendingOperations(int count);
    void CompletePendingOperations(int count);
    // An amplifier's read-back is awaited (completed by its all-parameters event).
    void AwaitReadBack(const CCondAmp& amplifier);
    // count identifications of an amplifier's channels are awaited.
    void AwaitIdentifications(const CCondAmp& amplifier, int count);
    // The amplifier answers nothing more (offline, or its item about to go).
    void ForgetAmplifier(const CCondAmp& amplifier);

    // The controller's events, on the user-interface thread.
    HRESULT OnParameterChanged(rv40data::IParameter* par);
    HRESULT OnAllParametersChanged(rv40data::IAmplifier* amp);
    HRESULT OnOverload(rv40data::IAmplifier* amp, LONG ch, LONG overload);
    HRESULT OnAmplifierChanged(rv40data::IAmplifier* amp, LONG ch, LONG change);
    HRESULT OnProbeCompleted(rv40data::IPort* port);
    HRESULT OnAmplifierZUDACompleted(rv40data::IAmplifier* amp, LONG ch);
    HRESULT OnAmplifierOff(rv40data::IAmplifier* amp);

    // The commands.
    void SendChangedParameters();
    void UpdateTransducerIDs();
    void UpdatePortTransducerIDs();
    void UpdateAmpTransducerIDs();
    void ResetOverloads();
    void RescanAllPorts();
    void RescanSelectedPort();
    void RescanPort(int portNumber);
    void ShutDownAmps();
    void RecallPortFactoryDefaults();
    // The factory setup of one amplifier; its read-back is awaited.
    void RecallAmplifierFactorySetup(CCondAmp& amplifier);
    void ShowMessageLog();
    void OnColumnsCustomise();
    void OnColumnsFactoryDefault();
    void OnPortSettings();
    void ShowAllAmplifiers();
    void ShowPortAmplifiers();
    void ShowAmplifier();
    void ShowDataSet();
    void ShowFileDataSets();
    void HideAllAmplifiers();
    void HidePortAmplifiers();
    void HideAmplifier();
    void HideDataSet();
    void HideFileDataSets();

    // No power-on, probe start or wait after a power off is queued or running, nor its
    // outcome on its way.
    bool IsLineIdle() const { return lineSteps_.IsIdle() && powerOffWaits_ == 0; }

    // Runs a command: a failure of the object model is shown and ends the command.
    void Guarded(const std::function<void()>& command);

    // The amplifier setup grid and the transducer setup grid that exist, in that order.
    std::vector<AmplifierRows*> Grids() const;

    std::vector<CComPort*> m_ComPorts;
    std::vector<CZelkaFile*> m_ZelkaFiles;
    std::set<int> m_ProbingPorts;
    ComPtr<rv40data::IController> m_pController;
    bool m_bScanComplete = false;
    int m_nMaxAmpsPerPort = kDefaultMaxAmpsPerPort;

private:
    // The items an amplifier event names: its port item, its amplifier item, the channel item.
    struct EventItems {
        CComPort* port = nullptr;
        CCondAmp* amplifier = nullptr;
        CAmpChan* channel = nullptr;
    };

    void CreateController(const FatalExit& fatalExit);
    void RegisterCommands();
    void ReadSettings();
    void WriteSettings() const;
    // The items of an event's amplifier (none for a setup file's or a replaced one); ch 0
    // names no channel.
    std::optional<EventItems> FindItems(rv40data::IAmplifier* amp, LONG ch) const;
    CComPort* FindPort(LONG portNumber) const;
    void Refresh(CAmpChan& channel, int column);
    void PendingChanged();
    // Powers the port on and starts its probe off the user-interface thread; a failure ends
    // its probing and shows text.
    void StartProbe(CComPort& port, const QString& text, const QString& caption);
    void Rescan(CComPort& port);
    bool ConfirmRescan(const QString& caption) const;
    bool Confirm(const QString& caption) const;
    void RemoveAmplifierItems(CComPort& port);
    void QueryTransducerIDs(const CCondAmp& amplifier);
    void ShowItem(CCondAmp& amplifier, const QString& alreadyShownText, const QString& caption,
                  int treeKind);
    void HideItem(CCondAmp& amplifier, int treeKind);
    // A message shown once the event being handled is done.
    void PostMessage(const QString& text, const QString& caption);
    void ReportFailure(const ComError& error);
    CBaseItem* SelectedIn(int kind) const;
    CComPort* SelectedPort() const;
    CCondAmp* SelectedAmplifier() const;
    CZelkaFile* SelectedFile() const;
    CCondAmp* SelectedDataSet() const;
    PortTree* LinkTree() const;
    std::vector<CCondAmp*> PortAmplifiers() const;

    window_classes::UiEventDispatcher dispatcher_;
    DocumentFrame* frame_ = nullptr;
    PortSettingsRunner portSettingsRunner_;
    ColumnsDialogRunner columnsDialogRunner_;
    QString factoryLayoutFolder_;
    // The one sink on the controller's connection point.
    std::unique_ptr<ControllerEventsSink> sink_;
    window_classes::UiEventDispatcher::Cookie messages_ = dispatcher_.Advise();
    // Declared after the dispatcher: its steps' continuations go through it.
    window_classes::LineSteps lineSteps_{dispatcher_};
    // Awaited by amplifier identity: read-backs and identifications.
    std::map<LONG, int> readBacks_;
    std::map<LONG, int> identifications_;
    int otherPending_ = 0;
    // Power offs whose wait has not ended; each is one pending operation.
    int powerOffWaits_ = 0;
    // The count the frame was last told.
    int lastPending_ = 0;
    // The scan-complete flag from before a rescan of all ports, restored when no probe of
    // that rescan completes.
    std::optional<bool> scanCompleteBeforeRescan_;
};

} // namespace tq::second_setup_program
