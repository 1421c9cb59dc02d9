#pragma once

// The one document of the second program: the controller of the second object model, the
// items of the active ports and open data files, the device and column commands, and the
// setting of the most amplifiers per port. The controller's events arrive on its worker
// threads; the document's one sink queues them, in order, to the user-interface thread.

#include "second_setup_program/command_ids.h"
#include "second_setup_program/items.h"
#include "second_setup_program/program_views.h"

#include "program_core/program_document.h"
#include "second_device_model/tqrv40data_if.h"

#include "com/ptr.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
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

// How long the device commands wait after a power off.
inline constexpr int kPowerOffWaitMs = 2000;

class CTQZelkaVRPDoc : public program_core::ProgramDocument<CComPort, CCondAmp, CZelkaFile> {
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

    bool OnNewDocument();

    ComPtr<rv40data::IController> GetController() const { return m_pController; }
    int GetMaxAmpsPerPort() const { return m_nMaxAmpsPerPort; }
    void SetMaxAmpsPerPort(int count) { m_nMaxAmpsPerPort = count; }

    // The pending operations: the ports being discovered, the read-backs and transducer
    // identifications awaited, the waits after a power off, and those added here. Never
    // below 0.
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

    // The commands (adding and rescanning ports, showing and hiding are the base's).
    void SendChangedParameters();
    void UpdateTransducerIDs();
    void UpdatePortTransducerIDs();
    void UpdateAmpTransducerIDs();
    void ResetOverloads();
    void ShutDownAmps();
    void RecallPortFactoryDefaults();
    // The factory setup of one amplifier; its read-back is awaited.
    void RecallAmplifierFactorySetup(CCondAmp& amplifier);
    void ShowMessageLog();
    void OnColumnsCustomise();
    void OnColumnsFactoryDefault();
    void OnPortSettings();

    // No power-on, probe start or wait after a power off is queued or running, nor its
    // outcome on its way.
    bool IsLineIdle() const { return DocumentBase::IsLineIdle() && powerOffWaits_ == 0; }

    // The amplifier setup grid and the transducer setup grid that exist, in that order.
    std::vector<AmplifierRows*> AmplifierGrids() const;

    ComPtr<rv40data::IController> m_pController;
    int m_nMaxAmpsPerPort = kDefaultMaxAmpsPerPort;

protected:
    bool OpenPort(int portNumber) override;
    bool AttachPort(CComPort& port) override;
    std::function<void()> ProbeStep(CComPort& port) override;
    QString ScanFailureText(const CComPort& port, const QString& reason) const override;
    QString RescanQuestion() const override;
    void InsertRows(window_classes::CView& grid, CCondAmp& amplifier) override;
    bool RemoveRows(window_classes::CView& grid, int firstRow) override;
    CBaseItem* SelectedIn(int treeKind) const override;
    void SetShownImage(int treeKind, CCondAmp& amplifier, bool shown) override;
    long SerialOf(CCondAmp& amplifier) override;
    void OnAmplifiersShown() override { ResetOverloads(); }
    void OnRemovingAmplifier(CCondAmp& amplifier) override;
    void OnProbingPortsChanged() override { PendingChanged(); }
    void OnPendingOperationsChanged(int count) override;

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
    void Refresh(CAmpChan& channel, int column);
    // The count is what is awaited.
    void PendingChanged();
    void QueryTransducerIDs(const CCondAmp& amplifier);
    bool Confirm(const QString& caption);

    DocumentFrame* frame_ = nullptr;
    PortSettingsRunner portSettingsRunner_;
    ColumnsDialogRunner columnsDialogRunner_;
    QString factoryLayoutFolder_;
    // The one sink on the controller's connection point.
    std::unique_ptr<ControllerEventsSink> sink_;
    // Awaited by amplifier identity: read-backs and identifications.
    std::map<LONG, int> readBacks_;
    std::map<LONG, int> identifications_;
    int otherPending_ = 0;
    // Power offs whose wait has not ended; each is one pending operation.
    int powerOffWaits_ = 0;
};

} // namespace tq::second_setup_program
