#pragma once

// A document with its views: views join when created and leave when destroyed, in creation
// order, which is also the order in which UpdateAllViews and command routing visit them.

#include "window_classes/command_target.h"

#include <QWidget>

#include <vector>

namespace tq::window_classes {

// The base of what a hint carries (the programs' items).
class CObject {
public:
    virtual ~CObject() = default;
};

class CView;

class CDocument : public CCmdTarget {
public:
    CDocument() = default;
    virtual ~CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    const std::vector<CView*>& GetViews() const { return views_; }
    // Every view but sender gets OnUpdate(sender, hint, object), in the views' order.
    void UpdateAllViews(CView* sender, int hint = 0, CObject* hintObject = nullptr);
    // Runs after every UpdateAllViews (the command state refresh hooks in here).
    void SetAfterUpdateHook(std::function<void()> hook) { afterUpdate_ = std::move(hook); }

    // The first view of a type, or null.
    template <typename View>
    View* FindView() const {
        for (CView* view : views_) {
            if (auto* found = dynamic_cast<View*>(view)) {
                return found;
            }
        }
        return nullptr;
    }

private:
    friend class CView;
    void AddView(CView* view);
    void RemoveView(CView* view);

    std::vector<CView*> views_;
    std::function<void()> afterUpdate_;
};

class CView : public QWidget, public CCmdTarget {
    Q_OBJECT

public:
    explicit CView(CDocument* document, QWidget* parent = nullptr);
    ~CView() override;

    CDocument* GetDocument() const { return document_; }

    // Once, after the frame and all views exist: by default an update without hint.
    virtual void OnInitialUpdate();
    // A hint from the document; by default a repaint.
    virtual void OnUpdate(CView* sender, int hint, CObject* hintObject);

private:
    friend class CDocument;
    CDocument* document_;
};

} // namespace tq::window_classes
