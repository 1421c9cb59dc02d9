#pragma once

// CProgramApp: the application object both programs start the same way. Its start-up, in order:
// the single-instance guard, the object model for the user-interface thread, the settings key,
// the document (which creates the object model's root) and the main frame, the views' first
// update, the choice of serial ports, and the main window shown. A program gives its key, its
// names, its frame and how its document is made.

#include "window_classes/app_base.h"
#include "window_classes/document.h"

#include <com/create.h>

#include <QDesktopServices>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tq::program_core {

// The process's exit code when the object model's root object cannot be created.
inline constexpr int kRootFailureExitCode = -1;

// The document with what the frame asks of it. attach, when given, runs once the frame exists
// (the document writes its status texts there); views makes the panes' views (placeholders for
// those not given).
template <class Frame, class State, class Views>
struct ProgramDocumentOf {
    std::unique_ptr<window_classes::CDocument> document;
    std::unique_ptr<State> state;
    std::function<void(Frame&)> attach;
    Views views;
};

// A new document of class Document on the object model's root, with its adapter for the frame
// (an Adapter made on the document, attached to the frame once it exists) and the views; none
// when the root could not be created (the document has told the user).
template <class Document, class Adapter, class Frame, class State, class Views>
std::optional<ProgramDocumentOf<Frame, State, Views>> NewProgramDocument(Views views) {
    bool failed = false;
    auto document = std::make_unique<Document>([&failed] { failed = true; });
    if (failed) {
        return std::nullopt;
    }
    document->OnNewDocument();
    auto state = std::make_unique<Adapter>(*document);
    Adapter* adapter = state.get();
    ProgramDocumentOf<Frame, State, Views> program;
    program.document = std::move(document);
    program.state = std::move(state);
    program.attach = [adapter](Frame& frame) { adapter->AttachFrame(frame); };
    program.views = std::move(views);
    return program;
}

template <class Frame, class State, class Views>
class CProgramApp : public window_classes::CWinAppBase {
public:
    using ProgramDocument = ProgramDocumentOf<Frame, State, Views>;
    // Creates the document; none when the root object could not be created (the document has
    // told the user).
    using DocumentFactory = std::function<std::optional<ProgramDocument>()>;

    CProgramApp(int& argc, char** argv, const QString& documentString, const QString& appTitle,
                const QString& registryKey, const QString& helpFile, DocumentFactory createDocument)
        : CWinAppBase(argc, argv, documentString, appTitle, helpFile), registryKey_(registryKey),
          createDocument_(std::move(createDocument)) {}

    ~CProgramApp() override {
        // The frame goes before the document whose views it holds.
        frame_.reset();
        document_.reset();
        if (comInitialised_) {
            CoUninitialize();
        }
    }

    bool InitInstance() override {
        if (!GetSingleInstance().Create(GetDocumentString())) {
            return false;
        }
        comInitialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        SetRegistryKey(registryKey_);
        document_ = createDocument_();
        if (!document_) {
            rootFailed_ = true;
            return false;
        }
        frame_ = std::make_unique<Frame>(GetProfile(), *document_->document, *document_->state,
                                         this, GetMainTitle(), document_->views);
        frame_->SetHelpHandler([this] { OpenHelp(); });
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

    int ExitInstance() override { return rootFailed_ ? kRootFailureExitCode : 0; }

    Frame* GetMainFrame() const { return frame_.get(); }
    // The one document (null before start-up made it).
    window_classes::CDocument* GetDocument() const {
        return document_ ? document_->document.get() : nullptr;
    }

protected:
    // The help commands: the program's help file.
    virtual void OpenHelp() { QDesktopServices::openUrl(QUrl::fromLocalFile(GetHelpFilePath())); }

private:
    QString registryKey_;
    DocumentFactory createDocument_;
    std::optional<ProgramDocument> document_;
    std::unique_ptr<Frame> frame_;
    bool comInitialised_ = false;
    bool rootFailed_ = false;
};

} // namespace tq::program_core
