/*
 * Supplies what sets this program apart from the shared application base: its names and keys, the
 * text of its about box and the way help is opened. The constructor passes the constants on and
 * registers the about command, and OpenHelp ends in a message box whenever no help can be shown.
 */
#include "second_setup_program/hovlek_app.h"

#include "program_core/framework_ids.h"

#include "window_classes/about_dlg.h"
#include "window_classes/dialog_service.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace tq::second_setup_program {

CTQZelkaVRPApp::CTQZelkaVRPApp(int& argc, char** argv, DocumentFactory createDocument)
    : CProgramApp(argc, argv, kDocumentString, kAppTitle, kRegistryKey, kHelpFile,
                  std::move(createDocument)) {
    OnCommand(program_core::ID_APP_ABOUT, [this] {
        window_classes::CAboutDlg about(
            GetMainFrame(), QStringLiteral("About T&Q Hovlek Setup & Control Software"),
            {QStringLiteral("T&Q Setup & Control Software Type Hovlek for Type Rv40"),
             QStringLiteral("Version 2.0"), QStringLiteral("T&Q Measurement Systems")});
        about.exec();
    });
}

QString CTQZelkaVRPApp::NoHelpFileText() const {
    return QStringLiteral("No help file is installed (%1 was not found).").arg(GetHelpFilePath());
}

void CTQZelkaVRPApp::OpenHelp() {
    const QString path = GetHelpFilePath();
    // A folder of that name counts as missing too, because isFile is false for it.
    if (!QFileInfo(path).isFile()) {
        window_classes::ShowMessage(GetMainFrame(), NoHelpFileText(),
                                    window_classes::MessageIcon::Information);
    } else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        // The file exists here, but the desktop accepted no handler for it, hence a warning.
        window_classes::ShowMessage(GetMainFrame(),
                                    QStringLiteral("The help file %1 cannot be opened.").arg(path),
                                    window_classes::MessageIcon::Warning);
    }
}

} // namespace tq::second_setup_program
