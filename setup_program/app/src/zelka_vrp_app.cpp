/*
 * Passes the first program's names and the document factory to the shared application class, and
 * adds the command that opens the about box over the main frame.
 */
#include "app/zelka_vrp_app.h"

#include "frame/frame_ids.h"

#include "window_classes/about_dlg.h"

namespace tq::setup_program::app {

CTQZelkaVRPApp::CTQZelkaVRPApp(int& argc, char** argv, DocumentFactory createDocument)
    : CProgramApp(argc, argv, kDocumentString, kAppTitle, kRegistryKey, kHelpFile,
                  std::move(createDocument)) {
    OnCommand(frame::ID_APP_ABOUT, [this] {
        window_classes::CAboutDlg about(GetMainFrame());
        about.exec();
    });
}

} // namespace tq::setup_program::app
