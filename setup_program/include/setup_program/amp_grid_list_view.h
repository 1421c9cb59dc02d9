#pragma once

// The three grid views of the right pane: each owns one amplifier grid, the image list of its
// rows and header, and the column descriptors of its grid. The document shows and hides
// amplifiers through the grids and tells the views what changed through its hints.

#include "setup_program/amp_grid_list_ctrl.h"

#include "frame/frame_views.h"
#include "program_core/amp_grid_view.h"

#include <QString>

#include <functional>

namespace tq::setup_program {

// Commands of the header menu: include a column (the descriptor's index), exclude one.
// Every descriptor of the catalogue has its include command.
using program_core::ID_EXCLUDE_COLUMN;
using program_core::ID_INCLUDE_COLUMN_FIRST;
using program_core::ID_REFRESH_TRANSDUCER_COLUMNS;
using program_core::kGridControlId;
inline constexpr int ID_INCLUDE_COLUMN_LAST = kGridColumnCount - 1;

class CAmpGridListView : public program_core::AmpGridView, public frame::GridViewHost {
    Q_OBJECT

public:
    CAmpGridListView(window_classes::CDocument* document, QString gridName,
                     QWidget* parent = nullptr);

    CAmpGridListCtrl& GetListCtrl() const { return static_cast<CAmpGridListCtrl&>(Grid()); }
    window_classes::CGridListCtrl* GetGridCtrl() const override { return &Grid(); }

    void OnUpdate(window_classes::CView* sender, int hint,
                  window_classes::CObject* hintObject) override;
    void OnRefreshTransducerColumns() override;
};

// The amplifier setup grid (view kind 3).
class CAmpSetupView : public CAmpGridListView {
    Q_OBJECT

public:
    explicit CAmpSetupView(window_classes::CDocument* document, QWidget* parent = nullptr);
};

// The transducer setup grid (view kind 4).
class CTranSetupView : public CAmpGridListView {
    Q_OBJECT

public:
    explicit CTranSetupView(window_classes::CDocument* document, QWidget* parent = nullptr);
};

// The transducer test grid (view kind 5); its timer paces the charge-injection calibration.
class CTestSetupView : public CAmpGridListView {
    Q_OBJECT

public:
    explicit CTestSetupView(window_classes::CDocument* document, QWidget* parent = nullptr);

    // The calibration sets what each tick does, starts and kills the timer.
    using TimerHandler = std::function<void()>;
    void SetTimerHandler(TimerHandler handler) { timerHandler_ = std::move(handler); }
    // Starts (or restarts) the timer with a period in milliseconds.
    void SetTimer(int periodMs);
    void KillTimer();
    bool IsTimerRunning() const { return timerId_ != 0; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    TimerHandler timerHandler_;
    int timerId_ = 0;
};

} // namespace tq::setup_program
