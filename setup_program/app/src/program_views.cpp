// The one place where each pane's view is chosen.

#include "app/program_document.h"

#include "setup_program/program_views.h"

namespace tq::setup_program::app {

namespace {

using window_classes::CDocument;
using window_classes::CView;

// A view the program uses as it stands.
template <class View>
frame::ViewFactory Real() {
    return
        [](CDocument& document, QWidget* parent) -> CView* { return new View(&document, parent); };
}

// A view that keeps the document's records but has no window of its own yet: it shows its
// pane's name.
template <class View>
frame::ViewFactory Placeholder(const QString& name) {
    return [name](CDocument& document, QWidget* parent) -> CView* {
        auto* view = new View(&document, parent);
        frame::ShowPlaceholderCaption(*view, name);
        return view;
    };
}

} // namespace

frame::FrameViews ProgramViews() {
    frame::FrameViews views;
    views.fileView = Placeholder<CTQZelkaVRPFileView>(QStringLiteral("Setup Files"));
    views.linkView = Placeholder<CTQZelkaVRPLinkView>(QStringLiteral("Ports"));
    views.transducerSetup = Placeholder<CTranSetupView>(frame::kTransducerSetupTab);
    views.ampSetup = Placeholder<CAmpSetupView>(frame::kAmpSetupTab);
    views.testSetup = Placeholder<CTestSetupView>(frame::kTestSetupTab);
    return views;
}

} // namespace tq::setup_program::app
