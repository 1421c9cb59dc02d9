/*
 * Builds the main frame from its tables and ties command numbers to calls on the document.
 * Resources() bundles the tables, the file filter and the view factories for the base constructor,
 * and RegisterCommands() then adds the handlers and the enabling rules. The rules ask the document
 * afresh whenever the router runs them, so a changed state shows at the next update. The transfer
 * flag is kept here instead, and its setter requests that update itself.
 */
#include "frame/main_frame.h"

#include "frame/frame_ids.h"
#include "frame/frame_tables.h"

#include "window_classes/image_list.h"

namespace tq::setup_program::frame {

using window_classes::CCmdUI;

namespace {

// Takes the views by value so that each factory can be moved out once; views must not be read
// after that.
program_core::FrameResources Resources(FrameViews views) {
    program_core::FrameResources resources;
    resources.menu = MainMenu();
    resources.toolbar = ToolbarButtons();
    resources.accelerators = Accelerators();
    resources.prompt = CommandPrompt;
    resources.toolbarImages = window_classes::pictures::kToolbarImages;
    resources.addPortsButton = ID_ADD_PORTS_BUTTON;
    resources.rescanPortButton = ID_RESCAN_SELECTED;
    // The filter's pattern and the suffix below name the same extension and have to change
    // together.
    resources.openFilter = QStringLiteral("Zelka (*.zlk)");
    resources.openSuffix = QStringLiteral("zlk");
    resources.views.fileViewName = QStringLiteral("Setup Files");
    resources.views.fileView = std::move(views.fileView);
    resources.views.linkViewName = QStringLiteral("Ports");
    resources.views.linkView = std::move(views.linkView);
    resources.views.tabs = {{kTransducerSetupTab, std::move(views.transducerSetup)},
                            {kAmpSetupTab, std::move(views.ampSetup)},
                            {kTestSetupTab, std::move(views.testSetup)}};
    return resources;
}

} // namespace

// The frame keeps only a reference to state, and its handlers use it for as long as they are
// registered, so the document must outlive the frame.
CMainFrame::CMainFrame(window_classes::Profile profile, window_classes::CDocument& document,
                       FrameDocument& state, window_classes::CCmdTarget* application,
                       const QString& title, FrameViews views, QWidget* parent)
    : CMainFrameBase(std::move(profile), document, state, application, title,
                     Resources(std::move(views)), parent),
      state_(state) {
    // Has to wait for the body: state_ is bound only after the base constructor has returned.
    RegisterCommands();
}

void CMainFrame::RegisterCommands() {
    // These shared rules capture only this, so they stay usable after the method has returned.
    const auto whenScanned = [this](CCmdUI& ui) { ui.Enable(state_.IsScanComplete()); };
    const auto whenMonitoring = [this](CCmdUI& ui) { ui.Enable(state_.IsAnyMonitoring()); };
    const auto whenWaiting = [this](CCmdUI& ui) {
        ui.Enable(state_.IsScanComplete() && state_.IsCICWaiting());
    };
    // Registers a plain device command together with its enabling rule. The member pointer is
    // captured by value because the handler runs long after this call; the call through it is
    // virtual and reaches the document's override.
    const auto document = [this](int id, void (FrameDocument::*operation)(),
                                 const std::function<void(CCmdUI&)>& update) {
        OnCommand(id, [this, operation] { (state_.*operation)(); });
        OnUpdateCommandUI(id, update);
    };

    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_SAVE_ALL, [this] { SaveAllFiles(); });
    // Depends on the files alone, not on the scan: with 1 file the command is grey, with 2 it is
    // enabled.
    OnUpdateCommandUI(ID_SAVE_ALL,
                      [this](CCmdUI& ui) { ui.Enable(state_.FilesWithDataSets() > 1); });
    OnCommand(ID_QUICK_REF_COLOURS, [this] { ShowColoursQuickRef(); });
    OnCommand(ID_QUICK_REF_OVERLOADS, [this] {
        // A later use shows the same dialog again. The QPointer turns null if the dialog is
        // destroyed, and the next use then makes a new one.
        if (overloads_ == nullptr) {
            overloads_ = new window_classes::CQuickRefOvlPosDlg(this);
        }
        overloads_->ShowOver(this);
    });
    document(ID_DISPLAY_CONTRAST, &FrameDocument::OnDisplayContrast, whenScanned);
    document(ID_RESCAN_ALL, &FrameDocument::RescanAllPorts, [this](CCmdUI& ui) {
        ui.Enable(state_.IsScanComplete() && !state_.IsAnyPortProbing());
    });
    document(ID_RESCAN_SELECTED, &FrameDocument::RescanSelectedPort, whenScanned);
    document(ID_SEND_CHANGED_PARAMS, &FrameDocument::SendChangedParameters, whenScanned);
    // Asks for the opposite of the all-on state. With only some amplifiers monitored that state is
    // false, so the command switches all of them on.
    OnCommand(ID_MONITORING, [this] { state_.SetMonitoringAll(!state_.IsMonitoringAll()); });
    OnUpdateCommandUI(ID_MONITORING, [this](CCmdUI& ui) {
        ui.Enable(state_.IsScanComplete());
        const bool all = state_.IsMonitoringAll();
        ui.SetCheck(all ? 1 : 0);
        ui.SetImage(all ? kMonitoringImageOn : kMonitoringImageOff);
    });
    document(ID_RESET_PEAK_HOLD, &FrameDocument::ResetPeakHold, whenMonitoring);
    document(ID_RESET_OVERLOADS, &FrameDocument::ResetOverloads, whenMonitoring);
    document(ID_UPDATE_TRANSDUCER_IDS, &FrameDocument::UpdateTransducerIDs, whenScanned);
    document(ID_TOGGLE_BACKLIGHTS, &FrameDocument::ToggleBacklights, [this](CCmdUI& ui) {
        ui.Enable(state_.IsScanComplete());
        const bool all = state_.IsBacklightAll();
        ui.SetCheck(all ? 1 : 0);
        ui.SetImage(all ? kBacklightImageOn : kBacklightImageOff);
    });
    document(ID_PERFORM_MRT, &FrameDocument::PerformMRT, whenScanned);
    document(ID_COPY_MRT_RESULTS, &FrameDocument::CopyMRTResults, whenScanned);
    // Start needs an empty queue and cancel a filled one, so the two are not enabled together.
    document(ID_PERFORM_CIC, &FrameDocument::PerformCIC, [this](CCmdUI& ui) {
        ui.Enable(state_.IsScanComplete() && state_.IsCICQueueEmpty());
    });
    document(ID_CONTINUE_CIC, &FrameDocument::ContinueCIC, whenWaiting);
    // Cancel works at any point of a calibration, not only while it waits: an amplifier that
    // never acknowledges would otherwise hold the procedure for good.
    document(ID_CANCEL_CIC, &FrameDocument::CancelCIC, [this](CCmdUI& ui) {
        ui.Enable(state_.IsScanComplete() && !state_.IsCICQueueEmpty());
    });
    // The pane is enabled in both states; while idle it is merely empty, with icon 0.
    OnUpdateCommandUI(ID_INDICATOR_TRANSFER, [this](CCmdUI& ui) {
        ui.Enable();
        ui.SetText(transferring_ ? QStringLiteral("Transfering...") : QString());
        SetWorkIcon(transferring_ ? 1 : 0);
    });
}

void CMainFrame::SetTransferring(bool transferring) {
    transferring_ = transferring;
    Router().RequestUpdate();
}

} // namespace tq::setup_program::frame
