// The one place where each pane's view is chosen.

#include "app/program_document.h"

#include "setup_program/program_views.h"

namespace tq::setup_program::app {

namespace {

using window_classes::CDocument;
using window_classes::CView;

// Gives a factory that creates the view only when it is called, so the classes can be chosen
// before any document or pane exists. View needs a constructor that takes a document pointer and a
// parent widget.
template <class View>
frame::ViewFactory ViewOf() {
    return
        [](CDocument& document, QWidget* parent) -> CView* { return new View(&document, parent); };
}

} // namespace

frame::FrameViews ProgramViews() {
    frame::FrameViews views;
    views.fileView = ViewOf<CTQZelkaVRPFileView>();
    views.linkView = ViewOf<CTQZelkaVRPLinkView>();
    views.transducerSetup = ViewOf<CTranSetupView>();
    views.ampSetup = ViewOf<CAmpSetupView>();
    views.testSetup = ViewOf<CTestSetupView>();
    return views;
}

} // namespace tq::setup_program::app
