/*
 * Joins the document and the main frame, which know each other only through the adapter here.
 * Frame commands go through the adapter to the document or its file view, mostly inside Guarded,
 * and the document's pending-operation count comes back the same way. AttachFrame makes the
 * connections, and the destructor undoes those that point at the adapter. CreateProgramDocument
 * prepares servers and grid layouts before it builds the document, because the document needs the
 * servers to create its objects.
 */
#include "second_setup_program/program_document.h"

#include "second_setup_program/amp_grid_list_view.h"
#include "second_setup_program/file_view.h"
#include "second_setup_program/hovlek_servers.h"
#include "second_setup_program/link_view.h"
#include "second_setup_program/port_settings_dlg.h"

#include "window_classes/app_base.h"

#include <algorithm>
#include <cstdio>

namespace tq::second_setup_program {

namespace {

CTQZelkaVRPFileView* FileView(const CTQZelkaVRPDoc& document) {
    return dynamic_cast<CTQZelkaVRPFileView*>(document.FindView(kFileView));
}

// The cast is unchecked, so these factories may only be given a CTQZelkaVRPDoc, the type
// CreateProgramDocument names.
template <class View>
program_core::ViewFactory ViewOf() {
    return [](window_classes::CDocument& document, QWidget* parent) -> window_classes::CView* {
        return new View(&static_cast<CTQZelkaVRPDoc&>(document), parent);
    };
}

} // namespace

HovlekFrameDocument::HovlekFrameDocument(CTQZelkaVRPDoc& document) : document_(document) {}

// The document holds this adapter as its frame and a runner that captured this, so both are taken
// back here. The document must therefore outlive the adapter.
HovlekFrameDocument::~HovlekFrameDocument() {
    document_.SetFrame(nullptr);
    document_.SetPortSettingsRunner({});
}

void HovlekFrameDocument::AttachFrame(CMainFrame& frame) {
    frame_ = &frame;
    document_.SetFrame(this);
    // Later counts arrive as changes only, so the present one is copied at once.
    frame.SetPendingOperations(document_.GetPendingOperations());
    // The trees' pop-up commands go on along the frame's route; the port tree's "Add Port"
    // lists the machine's ports.
    if (auto* files = FileView(document_)) {
        files->SetCommandRouter(&frame.Router());
    }
    if (auto* ports = dynamic_cast<CTQZelkaVRPLinkView*>(document_.FindView(kLinkView))) {
        ports->SetCommandRouter(&frame.Router());
        // The view keeps this function, so it holds a QPointer: once the frame is destroyed, the
        // port list is empty.
        ports->SetSerialPorts([frame = QPointer<CMainFrame>(&frame)] {
            return frame ? frame->GetSerialPorts() : std::vector<int>();
        });
    }
    document_.SetPortSettingsRunner([this](int current) -> std::optional<int> {
        CPortSettingsDlg dialog(frame_);
        dialog.SetValue(current);
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.GetValue();
    });
}

void HovlekFrameDocument::OnPendingOperationsChanged(int count) {
    if (frame_) {
        frame_->SetPendingOperations(count);
    }
}

// Counts the files holding at least one amplifier: of three files with 2, 0 and 1 amplifiers, two
// count.
int HovlekFrameDocument::FilesWithDataSets() const {
    return static_cast<int>(
        std::count_if(document_.m_ZelkaFiles.begin(), document_.m_ZelkaFiles.end(),
                      [](const CZelkaFile* file) { return !file->m_Amplifiers.empty(); }));
}

void HovlekFrameDocument::AddPort(int port) {
    document_.Guarded([this, port] { document_.AddPort(port); });
}

void HovlekFrameDocument::RescanPort(int port) {
    document_.Guarded([this, port] { document_.RescanPort(port); });
}

void HovlekFrameDocument::SaveAllFiles() {
    if (CTQZelkaVRPFileView* view = FileView(document_)) {
        document_.Guarded([view] { view->SaveAllFiles(); });
    }
}

bool HovlekFrameDocument::SaveModifiedFiles() {
    CTQZelkaVRPFileView* view = FileView(document_);
    // Without a view there is nothing to save and closing may go on. With one, the answer starts
    // as false, so a guarded call that ends before assigning it keeps the program open.
    bool mayClose = view == nullptr;
    if (view != nullptr) {
        document_.Guarded([&] { mayClose = view->SaveModifiedFiles(); });
    }
    return mayClose;
}

std::optional<QString> HovlekFrameDocument::OpenSetupFile(const QString& path) {
    CTQZelkaVRPFileView* view = FileView(document_);
    if (view == nullptr) {
        return QStringLiteral("There is no file view to show %1 in.").arg(path);
    }
    std::optional<QString> error;
    document_.Guarded([&] { error = view->OpenFile(path); });
    return error;
}

FrameViews ProgramViews() {
    FrameViews views;
    views.fileView = ViewOf<CTQZelkaVRPFileView>();
    views.linkView = ViewOf<CTQZelkaVRPLinkView>();
    views.transducerSetup = ViewOf<CTranSetupView>();
    views.ampSetup = ViewOf<CAmpSetupView>();
    return views;
}

std::optional<ProgramDocument> CreateProgramDocument() {
    // A server that cannot be registered shows itself when the document creates its objects;
    // the reason goes to the terminal.
    for (const QString& failure : RegisterMissingServers(program_core::ServerFolders())) {
        std::fprintf(stderr, "Hovlek: %s\n", failure.toLocal8Bit().constData());
    }
    ImportMissingGridLayouts(window_classes::CWinAppBase::GetProgramDirectory());
    return program_core::NewProgramDocument<CTQZelkaVRPDoc, HovlekFrameDocument, CMainFrame,
                                            FrameDocument, FrameViews>(ProgramViews());
}

} // namespace tq::second_setup_program
