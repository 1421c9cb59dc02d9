#pragma once

// The one document of the setup program: the object model's root, the items of the active
// ports and open setup files, and the device commands. Events of the object model reach the
// items on the user-interface thread through the document's dispatcher.

#include "setup_program/calibration.h"
#include "setup_program/items.h"
#include "setup_program/resonance.h"

#include "device_model/tqzelkad_if.h"
#include "program_core/program_document.h"
#include "window_classes/event_dispatcher.h"

#include "com/com_error.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tq::window_classes {
class CGridColOptionsDlg;
}

class QDialog;

namespace tq::setup_program {

class CAmpGridListView;
class CItemTreeView;
class CTQZelkaVRPLinkView;
class CTQZelkaVRPFileView;

// What the document needs of the main frame: the status bar's message pane and the
// transfer indicator.
class DocumentFrame {
public:
    virtual ~DocumentFrame() = default;
    virtual void SetStatusText(const QString& text) = 0;
    virtual void SetTransferring(bool transferring) = 0;
};

using program_core::kAmpSetupView;
using program_core::kFileView;
using program_core::kLinkView;
using program_core::kTestSetupView;
using program_core::kTranSetupView;

// Command ids the document carries out.
enum DocumentCommand : int {
    ID_SEND_CHANGED_PARAMS = 111,
    ID_UPDATE_TRANSDUCER_IDS = 112,
    ID_RESET_PEAK_HOLD = 114,
    ID_RESET_OVERLOADS = 115,
    ID_RESCAN_ALL = 116,
    ID_TOGGLE_BACKLIGHTS = 117,
    ID_MONITORING = 118,
    ID_SHOW_ALL_AMPS = 125,
    ID_HIDE_ALL_AMPS = 126,
    ID_COLUMNS_CUSTOMISE = 202,
    ID_COLUMNS_FACTORY_DEFAULT = 203,
    ID_RESCAN_SELECTED = 204,
    ID_SHOW_MESSAGE_LOG = 207,
    ID_ROOT_TOGGLE_BACKLIGHTS = 208,
    ID_ROOT_DISPLAY_CONTRAST = 209,
    ID_PERFORM_MRT = 210,
    ID_PERFORM_CIC = 211,
    ID_CONTINUE_CIC = 212,
    ID_CANCEL_CIC = 213,
    ID_COPY_MRT_RESULTS = 217,
    ID_HIDE_AMP = 2001,
    ID_PORT_RESCAN = 2025,
    ID_SHOW_AMP = 3004,
    ID_AMP_MONITORING = 3020,
    ID_ROOT_MONITORING = 3021,
    ID_ROOT_RESCAN_ALL = 3022,
    ID_AMP_BACKLIGHT = 3024,
    ID_STORE_SETUP_1 = 4001,
    ID_STORE_SETUP_5 = 4005,
    ID_RECALL_SETUP_1 = 4006,
    ID_RECALL_SETUP_5 = 4010,
    ID_RECALL_FACTORY = 4011,
    ID_SHOW_PORT_AMPS = 5001,
    ID_HIDE_PORT_AMPS = 5002,
    ID_SHOW_DATA_SET = 5007,
    ID_HIDE_DATA_SET = 5008,
    ID_SHOW_FILE_DATA_SETS = 5009,
    ID_HIDE_FILE_DATA_SETS = 5011,
    ID_DISPLAY_CONTRAST = 5012,
    ID_OPTIONS_MRT = 32865,
};

inline constexpr int kInitialDisplayContrast = 35;

class CTQZelkaVRPDoc : public program_core::ProgramDocument<CComPort, CCondAmp, CZelkaFile> {
public:
    // Runs when the root object cannot be created, after the message; by default the
    // process ends with -1.
    using FatalExit = std::function<void()>;
    // Runs the contrast dialog from an initial value: the value applied, or none.
    using ContrastChooser = std::function<std::optional<int>(int initial)>;
    // Runs a dialog of the calibration or the resonance test modally: its result code.
    using ModalRunner = std::function<int(QDialog& dialog)>;

    explicit CTQZelkaVRPDoc(FatalExit fatalExit = {});
    ~CTQZelkaVRPDoc() override;

    void SetFrame(DocumentFrame* frame) { frame_ = frame; }
    void SetContrastChooser(ContrastChooser chooser) { contrastChooser_ = std::move(chooser); }
    // Runs the columns dialog: true when it was closed with OK. By default it runs modally.
    using ColumnsDialogRunner = std::function<bool(window_classes::CGridColOptionsDlg& dialog)>;
    void SetColumnsDialogRunner(ColumnsDialogRunner runner) {
        columnsDialogRunner_ = std::move(runner);
    }
    void SetModalRunner(ModalRunner runner) { modalRunner_ = std::move(runner); }
    // Replaces the calibration's timer (the program's runs on the event loop).
    void SetCICTimer(std::unique_ptr<CICTimer> timer) { calibration_.SetTimer(std::move(timer)); }

    bool OnNewDocument();

    bool IsMonitoringAll() const { return m_bMonitoringAll; }
    bool IsBacklightAll() const { return m_bBacklightAll; }
    bool IsAnyMonitoring() const { return m_nMonitoring > 0; }
    bool IsCICWaiting() const { return calibration_.IsWaiting(); }
    // No calibration runs, nor is one still switching its stimulus off.
    bool IsCICQueueEmpty() const { return calibration_.IsQueueEmpty(); }
    void AddAmplifierCount(int count) { m_nAmplifiers += count; }

    // Event handlers of the port items (user-interface thread).
    HRESULT OnProbeCompleted(CComPort& port, ReadBackWatches& watches);
    HRESULT OnAmplifierOffline(CComPort& port, LONG ampNo);
    HRESULT OnAllParametersChanged(CCondAmp& amplifier);
    // The step of the charge-injection calibration a channel's calibrate parameter drives;
    // nothing while no calibration runs.
    void OnCICParameterChanged(CAmpChan& channel) { calibration_.OnParameterChanged(channel); }
    // A tick of the calibration's timer.
    void OnCICTimer() { calibration_.OnTimer(); }

    // The commands.
    void SendChangedParameters();
    void ResetPeakHold();
    void ResetOverloads();
    void UpdateTransducerIDs();
    void SetMonitoringAll(bool on);
    void SetAmplifierMonitoring(bool on);
    bool IsAmplifierMonitoring() const;
    void SetBacklightsAll(bool on);
    void ToggleBacklights();
    void SetAmplifierBacklight(bool on);
    bool IsAmplifierBacklightOn() const;
    void OnDisplayContrast();
    void SetDisplayContrastAll(int contrast);
    void ShowMessageLog();
    void StoreSetup(int setup);
    void RecallSetup(int setup);
    void RecallFactorySetup();
    // The grid columns (grid_column_commands.cpp).
    void OnColumnsCustomise();
    void OnColumnsFactoryDefault();
    // The three grid views in the order amplifier, transducer, test grid.
    std::vector<CAmpGridListView*> GridViews() const;
    // The charge-injection calibration.
    void PerformCIC() { calibration_.Perform(); }
    void ContinueCIC() { calibration_.Continue(); }
    void CancelCIC() { calibration_.Cancel(); }
    ChargeInjectionCalibration& Calibration() { return calibration_; }
    const ChargeInjectionCalibration& Calibration() const { return calibration_; }
    // The mounted-resonance test.
    void PerformMRT() { resonanceTest_.Perform(); }
    void CopyMRTResults() { resonanceTest_.CopyResults(); }
    void OnOptionsMRT() { resonanceTest_.OnOptions(); }
    MountedResonanceTest& ResonanceTest() { return resonanceTest_; }
    const MountedResonanceTest& ResonanceTest() const { return resonanceTest_; }

    // The pending read-backs (recalls, identification updates) the indicator waits for.
    bool IsTransferring() const { return transferring_; }

    // Setup files, through the file view (without one there is none to open or save).
    // Loads and shows a file: the device model's error text when it cannot be loaded.
    std::optional<QString> OpenSetupFile(const QString& path);
    void SaveAllFiles();
    // May the program close? Asks Save / Don't Save / Cancel for each file that changed;
    // false when the user cancelled or a save did not happen.
    bool SaveModifiedFiles();

    ComPtr<IDictionary> m_pDictionary;
    ComPtr<ICondAmpRC> m_pRoot;
    int m_nAmplifiers = 0;
    bool m_bMonitoringAll = false;
    int m_nMonitoring = 0;
    bool m_bBacklightAll = false;
    int m_nBacklightOn = 0;

protected:
    bool OpenPort(int portNumber) override;
    bool AttachPort(CComPort& port) override;
    bool ConnectPort(CComPort& port) override;
    std::function<void()> ProbeStep(CComPort& port) override;
    QString RescanQuestion() const override;
    long SerialOf(CCondAmp& amplifier) override;
    void OnRemovingAmplifier(CCondAmp& amplifier) override;
    void OnAmplifiersRemoved(CComPort& port) override;
    void OnProbingPortsChanged() override { UpdateTransferring(); }
    void OnPendingOperationsChanged(int count) override;

private:
    static constexpr LONG kPowerOnAttempts = 20;

    friend class CCondAmp;
    friend class CAmpChan;
    friend class ChannelProcedure;

    void CreateRoot(const FatalExit& fatalExit);
    void RegisterCommands();
    void RegisterCalibrationCommands();
    int RunModal(QDialog& dialog);
    void SetStatusText(const QString& text);
    // The indicator follows what is pending: probing ports and awaited read-backs.
    void UpdateTransferring();
    void AwaitReadBack(CCondAmp& amplifier);
    // Forgets an amplifier item about to be destroyed (read-backs, calibration queue).
    void ForgetAmplifier(CCondAmp& amplifier);
    void RecountSwitches();
    CTQZelkaVRPLinkView* LinkView() const;

    DocumentFrame* frame_ = nullptr;
    ContrastChooser contrastChooser_;
    ColumnsDialogRunner columnsDialogRunner_;
    ModalRunner modalRunner_;
    ChargeInjectionCalibration calibration_{*this};
    MountedResonanceTest resonanceTest_{*this};
    std::set<CCondAmp*> pendingReadBacks_;
    bool transferring_ = false;
};

} // namespace tq::setup_program
