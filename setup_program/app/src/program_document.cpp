/*
 * Links the document and the main frame in both directions and builds the document the application
 * starts with. CreateProgramDocument registers missing servers and imports missing grid layouts
 * before it makes the document, because the document creates its objects from those servers. After
 * AttachFrame, status texts and the transfer flag go from the document through an adapter owned by
 * ZelkaFrameDocument, and the file view sends its commands to the frame's router.
 */
#include "app/program_document.h"

#include "app/server_setup.h"

#include "setup_program/file_view.h"

#include "window_classes/app_base.h"

#include <algorithm>
#include <cstdio>

namespace tq::setup_program::app {

void ZelkaDocumentFrame::SetStatusText(const QString& text) {
    if (frame_) {
        frame_->SetMessageText(text);
    }
}

void ZelkaDocumentFrame::SetTransferring(bool transferring) {
    if (frame_) {
        frame_->SetTransferring(transferring);
    }
}

ZelkaFrameDocument::~ZelkaFrameDocument() {
    // The document was given a plain pointer to frame_, which dies with this object, so it is
    // cleared first. The document must therefore outlive this adapter.
    document_.SetFrame(nullptr);
}

void ZelkaFrameDocument::AttachFrame(frame::CMainFrame& frame) {
    frame_ = std::make_unique<ZelkaDocumentFrame>(frame);
    document_.SetFrame(frame_.get());
    // A transfer may already be running when the frame is attached, so the indicator starts from
    // the current state.
    frame_->SetTransferring(document_.IsTransferring());
    // The file tree's pop-up commands go on along the frame's route.
    if (auto* files = dynamic_cast<CTQZelkaVRPFileView*>(document_.FindView(kFileView))) {
        files->SetCommandRouter(&frame.Router());
    }
}

int ZelkaFrameDocument::FilesWithDataSets() const {
    // A file that is open but holds no data set is left out: three open files, one of them empty,
    // give 2.
    return static_cast<int>(
        std::count_if(document_.m_ZelkaFiles.begin(), document_.m_ZelkaFiles.end(),
                      [](const CZelkaFile* file) { return !file->m_Amplifiers.empty(); }));
}

std::optional<ProgramDocument> CreateProgramDocument() {
    // A server that cannot be registered shows itself when the document creates its objects;
    // the reason goes to the terminal.
    for (const QString& failure : RegisterMissingServers(ServerFolders())) {
        std::fprintf(stderr, "TQZelkaVRP: %s\n", failure.toLocal8Bit().constData());
    }
    ImportMissingGridLayouts(window_classes::CWinAppBase::GetProgramDirectory());
    return program_core::NewProgramDocument<CTQZelkaVRPDoc, ZelkaFrameDocument, frame::CMainFrame,
                                            frame::FrameDocument, frame::FrameViews>(
        ProgramViews());
}

} // namespace tq::setup_program::app
