#pragma once

// CMainFrame: the second program's one top-level window, on the frame base of both programs.
// Its right pane has two tabs ("Transducer Setup" active, "Amplifier Setup"); its status bar
// counts the device operations the document has pending, and the commands that start device
// work wait until none is.

#include "second_setup_program/frame_document.h"

#include "program_core/main_frame_base.h"

namespace tq::second_setup_program {

// The views of the panes (placeholders for those not given).
struct FrameViews {
    program_core::ViewFactory fileView;
    program_core::ViewFactory linkView;
    program_core::ViewFactory transducerSetup;
    program_core::ViewFactory ampSetup;
};

// The captions of the right pane's tabs, in order.
inline const QString kTransducerSetupTab = QStringLiteral("Transducer Setup");
inline const QString kAmpSetupTab = QStringLiteral("Amplifier Setup");

class CMainFrame : public program_core::CMainFrameBase {
    Q_OBJECT

public:
    // application: the last target of the route (may be null).
    CMainFrame(window_classes::Profile profile, window_classes::CDocument& document,
               FrameDocument& state, window_classes::CCmdTarget* application, const QString& title,
               FrameViews views = {}, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The document's device operations: counted up as they start, down as they complete; the
    // count never goes below 0.
    void AddPendingOperations(int count);
    void CompletePendingOperations(int count);
    // The count as the document keeps it (below 0 taken as 0).
    void SetPendingOperations(int count);
    int PendingOperations() const { return pending_; }
    bool IsOperationPending() const { return pending_ >= 1; }

private:
    void RegisterCommands();

    FrameDocument& state_;
    int pending_ = 0;
};

// The application's main frame (null while there is none).
CMainFrame* GetMainFrame();

} // namespace tq::second_setup_program
