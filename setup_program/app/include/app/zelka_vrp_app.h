#pragma once

// CTQZelkaVRPApp: the first program's application. Its start-up, in order: the single-instance
// guard, the object model for the user-interface thread, the settings key, the document (which
// creates the device model's root object) and the main frame, the choice of serial ports, and
// the main window shown.

#include "frame/frame_document.h"
#include "frame/frame_views.h"
#include "frame/main_frame.h"

#include "window_classes/app_base.h"
#include "window_classes/document.h"

#include <functional>
#include <memory>
#include <optional>

namespace tq::setup_program::app {

// The document template's string: its first line is the main window's title.
inline const QString kDocumentString = QStringLiteral(
    "Tavlund & Qorr Zelka Setup & Control Software Type Wx31\n\nZelka Doc\nZelka VRP Files "
    "(*.zlk)\n.zlk\nTQZelkaVRP.Document\nZelka VRP Document");
inline const QString kAppTitle = QStringLiteral("Zelka VRP");
inline const QString kRegistryKey = QStringLiteral("T&Q\\Zelka VRP");
inline const QString kHelpFile = QStringLiteral("Wx31.chm");
// The process's exit code when the device model's root object cannot be created.
inline constexpr int kRootFailureExitCode = -1;

// The document with what the frame asks of it. attach, when given, runs once the frame exists
// (the document writes its status texts and transfer flag there); views makes the panes'
// views (placeholders for those not given).
struct ProgramDocument {
    std::unique_ptr<window_classes::CDocument> document;
    std::unique_ptr<frame::FrameDocument> state;
    std::function<void(frame::CMainFrame&)> attach;
    frame::FrameViews views;
};
// Creates the document; none when the root object could not be created (the document has
// told the user).
using DocumentFactory = std::function<std::optional<ProgramDocument>()>;

class CTQZelkaVRPApp : public window_classes::CWinAppBase {
public:
    CTQZelkaVRPApp(int& argc, char** argv, DocumentFactory createDocument);
    ~CTQZelkaVRPApp() override;

    bool InitInstance() override;
    int ExitInstance() override;

    frame::CMainFrame* GetMainFrame() const { return frame_.get(); }
    // The one document (null before start-up made it).
    window_classes::CDocument* GetDocument() const {
        return document_ ? document_->document.get() : nullptr;
    }

private:
    DocumentFactory createDocument_;
    std::optional<ProgramDocument> document_;
    std::unique_ptr<frame::CMainFrame> frame_;
    bool comInitialised_ = false;
    bool rootFailed_ = false;
};

} // namespace tq::setup_program::app
