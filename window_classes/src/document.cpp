/*
 * Links documents to their views: a view registers itself when built, leaves when destroyed, and
 * gets hints through UpdateAllViews.
 */
#include "window_classes/document.h"

#include <algorithm>

namespace tq::window_classes {

CDocument::~CDocument() {
    // Clearing the back pointers keeps a view that outlives the document from calling RemoveView
    // on it.
    for (CView* view : views_) {
        view->document_ = nullptr;
    }
}

void CDocument::AddView(CView* view) {
    views_.push_back(view);
}

void CDocument::RemoveView(CView* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void CDocument::UpdateAllViews(CView* sender, int hint, CObject* hintObject) {
    // A view may close (and leave) while it handles the hint: walk a copy, skip leavers.
    const std::vector<CView*> views = views_;
    for (CView* view : views) {
        // The search compares pointers without following them, so a destroyed view is skipped.
        // Views added during the walk get no hint.
        if (view != sender && std::find(views_.begin(), views_.end(), view) != views_.end()) {
            view->OnUpdate(sender, hint, hintObject);
        }
    }
    if (afterUpdate_) {
        afterUpdate_();
    }
}

CView::CView(CDocument* document, QWidget* parent) : QWidget(parent), document_(document) {
    if (document_ != nullptr) {
        document_->AddView(this);
    }
}

CView::~CView() {
    if (document_ != nullptr) {
        document_->RemoveView(this);
    }
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, int, CObject*) {
    update();
}

} // namespace tq::window_classes
