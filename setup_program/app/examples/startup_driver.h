#pragma once

// Plays the user at the program's start: ticks the given ports in the port choice and, once
// their amplifiers are found and their settings read, shows them all in the grids. For the demo,
// the end-to-end tests and the benchmarks; the program itself asks the user.

#include "app/zelka_vrp_app.h"

#include "setup_program/zelka_vrp_doc.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace tq::setup_program::app {

class StartUpDriver : public QObject {
    Q_OBJECT

public:
    // filled runs once, when every amplifier found is in the grids.
    StartUpDriver(CTQZelkaVRPApp& app, std::vector<int> ports, std::function<void()> filled);

    CTQZelkaVRPDoc* Document() const;
    bool PortsChosen() const { return portsChosen_; }

private:
    // Notes the amplifiers whose settings came in (a hidden view of the document).
    class ReadBackWatch : public window_classes::CView {
    public:
        using CView::CView;
        void OnUpdate(window_classes::CView* sender, int hint,
                      window_classes::CObject* hintObject) override;
        std::set<const CCondAmp*> read;
    };

    void Step();
    bool AllRead(const CTQZelkaVRPDoc& document) const;

    CTQZelkaVRPApp& app_;
    std::vector<int> ports_;
    std::function<void()> filled_;
    QTimer timer_;
    std::unique_ptr<ReadBackWatch> watch_;
    bool portsChosen_ = false;
};

} // namespace tq::setup_program::app
