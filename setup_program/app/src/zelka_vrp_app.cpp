#include "app/zelka_vrp_app.h"

#include "frame/frame_ids.h"

#include "window_classes/about_dlg.h"

#include <com/create.h>

#include <QDesktopServices>
#include <QUrl>

namespace tq::setup_program::app {

CTQZelkaVRPApp::CTQZelkaVRPApp(int& argc, char** argv, DocumentFactory createDocument)
    : CWinAppBase(argc, argv, kDocumentString, kAppTitle, kHelpFile),
      createDocument_(std::move(createDocument)) {
    OnCommand(frame::ID_APP_ABOUT, [this] {
        window_classes::CAboutDlg about(frame_.get());
        about.exec();
    });
}

CTQZelkaVRPApp::~CTQZelkaVRPApp() {
    // The frame goes before the document whose views it holds.
    frame_.reset();
    document_.reset();
    if (comInitialised_) {
        CoUninitialize();
    }
}

bool CTQZelkaVRPApp::InitInstance() {
    if (!GetSingleInstance().Create(GetDocumentString())) {
        return false;
    }
    comInitialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    SetRegistryKey(kRegistryKey);
    document_ = createDocument_();
    if (!document_) {
        rootFailed_ = true;
        return false;
    }
    frame_ =
        std::make_unique<frame::CMainFrame>(GetProfile(), *document_->document, *document_->state,
                                            this, GetMainTitle(), document_->views);
    const QString help = GetHelpFilePath();
    frame_->SetHelpHandler([help] { QDesktopServices::openUrl(QUrl::fromLocalFile(help)); });
    if (document_->attach) {
        document_->attach(*frame_);
    }
    for (window_classes::CView* view : document_->document->GetViews()) {
        view->OnInitialUpdate();
    }
    GetSingleInstance().SetMainWindow(frame_.get());
    frame_->ActivateFrame();
    frame_->OnPortsAdd();
    frame_->show();
    frame_->raise();
    return true;
}

int CTQZelkaVRPApp::ExitInstance() {
    return rootFailed_ ? kRootFailureExitCode : 0;
}

} // namespace tq::setup_program::app
