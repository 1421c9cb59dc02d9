#pragma once

// CMainFrame: the first program's one top-level window, on the frame base of both programs.
// Beside the base: the tool bar's two check buttons (monitoring, backlights), the transfer
// indicator, the overload positions quick reference, and the device commands of the first
// family (monitoring, peak hold, display contrast, resonance test, calibration).

#include "frame/frame_document.h"
#include "frame/frame_views.h"

#include "program_core/main_frame_base.h"

#include "window_classes/quick_ref_dlg.h"

#include <QPointer>

namespace tq::setup_program::frame {

using program_core::CRightPaneFrame;
using program_core::CViewExSplitWnd;
using program_core::DropDownEntry;
using program_core::kDefaultColumnWidth;
using program_core::kMaxDropDownPorts;

class CMainFrame : public program_core::CMainFrameBase {
    Q_OBJECT

public:
    // application: the last target of the route (may be null). The frame creates the views
    // through views (placeholders for those not given).
    CMainFrame(window_classes::Profile profile, window_classes::CDocument& document,
               FrameDocument& state, window_classes::CCmdTarget* application, const QString& title,
               FrameViews views = {}, QWidget* parent = nullptr);

    void SetTransferring(bool transferring);
    bool IsTransferring() const { return transferring_; }

    window_classes::CQuickRefOvlPosDlg* OverloadsDialog() const { return overloads_; }

private:
    void RegisterCommands();

    FrameDocument& state_;
    QPointer<window_classes::CQuickRefOvlPosDlg> overloads_;
    bool transferring_ = false;
};

} // namespace tq::setup_program::frame
