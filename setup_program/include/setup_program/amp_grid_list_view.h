#pragma once

// The three grid views of the right pane: each owns one amplifier grid, the image list of its
// rows and header, and the column descriptors of its grid. The document shows and hides
// amplifiers through the grids and tells the views what changed through its hints.

#include "setup_program/amp_grid_list_ctrl.h"

#include "frame/frame_views.h"
#include "window_classes/document.h"
#include "window_classes/grid_columns.h"
#include "window_classes/image_list.h"

#include <QString>

#include <functional>
#include <memory>

class QMenu;

namespace tq::setup_program {

// Commands of the header menu: include a column (the descriptor's index), exclude one.
// Every descriptor of the catalogue has its include command.
inline constexpr int ID_INCLUDE_COLUMN_FIRST = 0;
inline constexpr int ID_INCLUDE_COLUMN_LAST = kGridColumnCount - 1;
inline constexpr int ID_EXCLUDE_COLUMN = 105;
inline constexpr int ID_REFRESH_TRANSDUCER_COLUMNS = 2027;
inline constexpr int kGridControlId = 103;

class CAmpGridListView : public window_classes::CView, public frame::GridViewHost {
    Q_OBJECT

public:
    CAmpGridListView(window_classes::CDocument* document, QString gridName,
                     QWidget* parent = nullptr);
    // The grid goes first, so that it saves its columns while the descriptors still exist.
    ~CAmpGridListView() override;

    CAmpGridListCtrl& GetListCtrl() const { return *grid_; }
    window_classes::CGridListCtrl* GetGridCtrl() const override { return grid_; }
    const QString& GetGridName() const { return gridName_; }
    window_classes::GridColumnSet& Columns() { return columns_; }
    const window_classes::GridColumnSet& Columns() const { return columns_; }
    const window_classes::CImageList& Images() const { return images_; }

    void OnUpdate(window_classes::CView* sender, int hint,
                  window_classes::CObject* hintObject) override;

    // The column model (loading, inserting, the columns dialog's choices).
    void ReloadColumns();
    void ApplyColumnChoices();
    void FillColumn(const QString& name, int index);
    int FindDescriptor(const QString& name) const { return columns_.FindDescriptor(name); }

    // The header menu of a header item (the item count for a press beside the items): 1 when
    // handled, 0 while a column is being dragged.
    int OnHeaderContextMenu(int item, const QPoint& globalPos);
    // The menu OnHeaderContextMenu shows for an item, null when it shows none; its actions
    // carry their command in data().
    std::unique_ptr<QMenu> MakeHeaderMenu(int item);
    void OnExcludeColumn();
    void OnIncludeColumn(int descriptor);
    void OnRefreshTransducerColumns();
    // Closes the open editors when the header is pressed; 1.
    int OnCloseEditors();
    // After a completed header drag: the units column goes back right after the sensitivity
    // column.
    void OnLButtonUp(int formerPosition);

    void SetHeaderRemovableMark(int index, bool removable);
    bool IsColumnRemovable(int index) const;
    int ClickedColumn() const { return clickedColumn_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateGrid();
    void FillCells(int index, int code);

    // Member order as the views have always had it: grid, images, descriptors, clicked
    // column, grid name.
    CAmpGridListCtrl* grid_ = nullptr;
    window_classes::CImageList images_;
    window_classes::GridColumnSet columns_;
    int clickedColumn_ = -1;
    QString gridName_;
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
