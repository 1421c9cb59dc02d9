/*
 * Assembles the main frame from the resource tables and the given views, binds the commands to the
 * document and keeps the count of pending operations. The constructor passes the resources to the
 * base first and registers the handlers afterwards. A change of the count does not write to the
 * status bar itself: it requests an update, and the update handlers then read the count and the
 * document's state to fill the pane and enable commands.
 */
#include "second_setup_program/main_frame.h"

#include "second_setup_program/frame_ids.h"
#include "second_setup_program/frame_tables.h"

#include "window_classes/image_list.h"

#include <QPointer>

#include <algorithm>

namespace tq::second_setup_program {

using namespace frame_ids;

using window_classes::CCmdUI;

namespace {

// A static inside a function is created on first use, so it does not depend on the order in which
// source files are initialised.
QPointer<CMainFrame>& TheMainFrame() {
    static QPointer<CMainFrame> frame;
    return frame;
}

// Runs while the base is being constructed, before the frame's own members exist, so it must not
// use them. The views come by value because their factories are moved out.
program_core::FrameResources Resources(FrameViews views) {
    program_core::FrameResources resources;
    resources.menu = MainMenu();
    resources.toolbar = ToolbarButtons();
    resources.accelerators = Accelerators();
    resources.prompt = CommandPrompt;
    resources.toolbarImages = window_classes::pictures::kToolbarImages;
    resources.addPortsButton = ID_ADD_PORTS_BUTTON;
    resources.rescanPortButton = ID_RESCAN_SELECTED;
    resources.openFilter = QStringLiteral("Data file (*.dat)");
    resources.openSuffix = QStringLiteral("dat");
    resources.views.fileViewName = QStringLiteral("Data Files");
    resources.views.fileView = std::move(views.fileView);
    resources.views.linkViewName = QStringLiteral("Ports");
    resources.views.linkView = std::move(views.linkView);
    resources.views.tabs = {{kTransducerSetupTab, std::move(views.transducerSetup)},
                            {kAmpSetupTab, std::move(views.ampSetup)}};
    return resources;
}

} // namespace

CMainFrame* GetMainFrame() {
    return TheMainFrame().data();
}

CMainFrame::CMainFrame(window_classes::Profile profile, window_classes::CDocument& document,
                       FrameDocument& state, window_classes::CCmdTarget* application,
                       const QString& title, FrameViews views, QWidget* parent)
    : CMainFrameBase(std::move(profile), document, state, application, title,
                     Resources(std::move(views)), parent),
      state_(state) {
    RegisterCommands();
    // The first frame takes the place; one made while it lives does not replace it, nor move up
    // when it goes.
    if (TheMainFrame() == nullptr) {
        TheMainFrame() = this;
    }
}

CMainFrame::~CMainFrame() {
    // A frame that never held the place must leave the pointer alone. Clearing it here makes
    // GetMainFrame return null before the base destructors run.
    if (TheMainFrame() == this) {
        TheMainFrame() = nullptr;
    }
}

void CMainFrame::AddPendingOperations(int count) {
    SetPendingOperations(pending_ + count);
}

void CMainFrame::CompletePendingOperations(int count) {
    SetPendingOperations(pending_ - count);
}

// Adding and completing both end here, so the limit holds for each path. A surplus is dropped, not
// carried over: with 1 pending, completing 3 gives 0, and adding 2 then gives 2.
void CMainFrame::SetPendingOperations(int count) {
    pending_ = std::max(0, count);
    Router().RequestUpdate();
}

void CMainFrame::RegisterCommands() {
    // The state is read at each update, not at registration, so the commands follow the scan.
    const auto whenScanned = [this](CCmdUI& ui) { ui.Enable(state_.IsScanComplete()); };

    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_SAVE_ALL, [this] { SaveAllFiles(); });
    // One file holding data sets is enough to save: the rule of more than one left a single
    // file's changes to be saved one by one.
    OnUpdateCommandUI(ID_SAVE_ALL,
                      [this](CCmdUI& ui) { ui.Enable(state_.FilesWithDataSets() >= 1); });
    OnCommand(ID_QUICK_REF_COLOURS, [this] { ShowColoursQuickRef(); });
    OnCommand(ID_RESCAN_ALL, [this] { state_.RescanAllPorts(); });
    // All three conditions must hold: a single pending operation or one probing port is enough to
    // disable the command.
    OnUpdateCommandUI(ID_RESCAN_ALL, [this](CCmdUI& ui) {
        ui.Enable(!IsOperationPending() && state_.IsScanComplete() && !state_.IsAnyPortProbing());
    });
    // The button's body does nothing: its drop-down arrow rescans the port chosen there.
    OnCommand(ID_RESCAN_SELECTED, [] {});
    OnUpdateCommandUI(ID_RESCAN_SELECTED, [this](CCmdUI& ui) {
        ui.Enable(!IsOperationPending() && state_.IsScanComplete());
    });
    OnCommand(ID_RESET_OVERLOADS, [this] { state_.ResetOverloads(); });
    OnCommand(ID_SEND_CHANGED_PARAMS, [this] { state_.SendChangedParameters(); });
    OnUpdateCommandUI(ID_SEND_CHANGED_PARAMS, whenScanned);
    OnCommand(ID_UPDATE_TRANSDUCER_IDS, [this] { state_.UpdateTransducerIDs(); });
    OnUpdateCommandUI(ID_UPDATE_TRANSDUCER_IDS, whenScanned);
    // Text and icon are set from the same count in one update, so they cannot disagree: 3 pending
    // gives "Working. [3]" with icon 1.
    OnUpdateCommandUI(ID_INDICATOR_PENDING, [this](CCmdUI& ui) {
        ui.Enable();
        ui.SetText(PendingPaneText(pending_));
        SetWorkIcon(PendingPaneIcon(pending_));
    });
}

} // namespace tq::second_setup_program
