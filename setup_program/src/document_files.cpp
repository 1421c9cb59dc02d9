// The document's setup files: the file view opens, saves and asks.

#include "setup_program/zelka_vrp_doc.h"

#include "setup_program/file_view.h"

namespace tq::setup_program {

namespace {

CTQZelkaVRPFileView* FileView(const CTQZelkaVRPDoc& doc) {
    // The cast is unchecked, so the view registered under kFileView must be a CTQZelkaVRPFileView;
    // a null from FindView stays null.
    return static_cast<CTQZelkaVRPFileView*>(doc.FindView(kFileView));
}

} // namespace

std::optional<QString> CTQZelkaVRPDoc::OpenSetupFile(const QString& path) {
    CTQZelkaVRPFileView* view = FileView(*this);
    if (view == nullptr) {
        return QStringLiteral("There is no file view to show %1 in.").arg(path);
    }
    std::optional<QString> error;
    Guarded([&] { error = view->OpenFile(path); });
    return error;
}

void CTQZelkaVRPDoc::SaveAllFiles() {
    if (CTQZelkaVRPFileView* view = FileView(*this)) {
        Guarded([view] { view->SaveAllFiles(); });
    }
}

bool CTQZelkaVRPDoc::SaveModifiedFiles() {
    CTQZelkaVRPFileView* view = FileView(*this);
    // With no view there is nothing to save, so closing is allowed; with one, the value stays
    // false until the view answers, so a call cut short by an error does not allow closing.
    bool mayClose = view == nullptr;
    if (view != nullptr) {
        Guarded([&] { mayClose = view->SaveModifiedFiles(); });
    }
    return mayClose;
}

} // namespace tq::setup_program
