#pragma once

// The second program's application: started as both programs are (the single-instance guard,
// the object model for the user-interface thread, the settings key, the document (which
// creates the controller) and the main frame, the choice of serial ports, and the main window
// shown), with its own names, settings key and help file. The operating-system version check
// of the original start-up has no counterpart here and is left out.

#include "second_setup_program/frame_document.h"
#include "second_setup_program/main_frame.h"

#include "program_core/program_app.h"

namespace tq::second_setup_program {

// The document template's string: its first line is the main window's title.
inline const QString kDocumentString = QStringLiteral(
    "Tavlund & Qorr Setup & Control Software Type Hovlek for Type Rv40\n\nHovlek Doc\nHovlek "
    "Files (*.dat)\n.dat\nHovlek.Document\nHovlek Document");
inline const QString kAppTitle = QStringLiteral("Hovlek");
// With the title the settings live under T&Q\Hovlek.
inline const QString kRegistryKey = QStringLiteral("T&Q");
inline const QString kHelpFile = QStringLiteral("Hovlek.chm");
using program_core::kRootFailureExitCode;

using ProgramDocument = program_core::ProgramDocumentOf<CMainFrame, FrameDocument, FrameViews>;

class CTQZelkaVRPApp : public program_core::CProgramApp<CMainFrame, FrameDocument, FrameViews> {
public:
    CTQZelkaVRPApp(int& argc, char** argv, DocumentFactory createDocument);

    // The text shown by the help commands when no help file is installed.
    QString NoHelpFileText() const;

protected:
    // Opens the help file when it is installed; says that none is otherwise.
    void OpenHelp() override;
};

} // namespace tq::second_setup_program
