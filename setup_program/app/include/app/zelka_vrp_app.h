#pragma once

// CTQZelkaVRPApp: the first program's application, started as both programs are (the
// single-instance guard, the object model for the user-interface thread, the settings key,
// the document (which creates the device model's root object) and the main frame, the choice
// of serial ports, and the main window shown), with the first program's names and frame.

#include "frame/frame_document.h"
#include "frame/frame_views.h"
#include "frame/main_frame.h"

#include "program_core/program_app.h"

namespace tq::setup_program::app {

// The document template's string: its first line is the main window's title.
inline const QString kDocumentString = QStringLiteral(
    "Tavlund & Qorr Zelka Setup & Control Software Type Wx31\n\nZelka Doc\nZelka VRP Files "
    "(*.zlk)\n.zlk\nTQZelkaVRP.Document\nZelka VRP Document");
inline const QString kAppTitle = QStringLiteral("Zelka VRP");
inline const QString kRegistryKey = QStringLiteral("T&Q\\Zelka VRP");
inline const QString kHelpFile = QStringLiteral("Wx31.chm");
using program_core::kRootFailureExitCode;

using ProgramDocument =
    program_core::ProgramDocumentOf<frame::CMainFrame, frame::FrameDocument, frame::FrameViews>;

class CTQZelkaVRPApp
    : public program_core::CProgramApp<frame::CMainFrame, frame::FrameDocument, frame::FrameViews> {
public:
    CTQZelkaVRPApp(int& argc, char** argv, DocumentFactory createDocument);
};

} // namespace tq::setup_program::app
