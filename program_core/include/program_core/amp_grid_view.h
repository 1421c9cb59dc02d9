#pragma once

// A grid view of the right pane: it owns one column grid, the image list of its rows and
// header, and the column descriptors of its grid; it loads them from the settings, offers the
// header menu that excludes and includes columns, keeps the units column after the
// sensitivity column and closes the editors when the header is pressed. A program derives its
// views, makes their grid and answers the document's hints.

#include "program_core/amp_grid_ctrl.h"

#include "window_classes/document.h"
#include "window_classes/grid_columns.h"
#include "window_classes/image_list.h"

#include <QPixmap>
#include <QString>

#include <memory>
#include <vector>

class QMenu;

namespace tq::program_core {

// Commands of the header menu: include a column (the descriptor's index, from 0), exclude
// one; the transducer columns re-texted.
inline constexpr int ID_INCLUDE_COLUMN_FIRST = 0;
inline constexpr int ID_EXCLUDE_COLUMN = 105;
inline constexpr int ID_REFRESH_TRANSDUCER_COLUMNS = 2027;
inline constexpr int kGridControlId = 103;

// The column layout of an amplifier grid program: its settings, grids, catalogue and factory
// file, with what both programs' grids share (the fixed columns "Amp", "Channel" and "Units",
// the sensitivity and units pair, the header images, the reset and import failure texts).
window_classes::GridColumnLayout AmpGridLayout(window_classes::Profile settings,
                                               QStringList gridNames, QStringList catalogue,
                                               const QString& factoryFile);

class AmpGridView : public window_classes::CView {
    Q_OBJECT

public:
    AmpGridView(window_classes::CDocument* document, const window_classes::GridColumnLayout& layout,
                QString gridName, QWidget* parent = nullptr);
    // The grid goes first, so that it saves its columns while the descriptors still exist.
    ~AmpGridView() override;

    AmpGridCtrl& Grid() const { return *grid_; }
    const QString& GetGridName() const { return gridName_; }
    window_classes::GridColumnSet& Columns() { return columns_; }
    const window_classes::GridColumnSet& Columns() const { return columns_; }
    const window_classes::CImageList& Images() const { return images_; }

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
    // Closes the open editors when the header is pressed; 1.
    int OnCloseEditors();
    // After a completed header drag: the units column goes back right after the sensitivity
    // column.
    void OnLButtonUp(int formerPosition);

    void SetHeaderRemovableMark(int index, bool removable);
    bool IsColumnRemovable(int index) const;
    int ClickedColumn() const { return clickedColumn_; }

protected:
    // Called by the derived view's constructor with its grid (the view owns it): the images
    // (the toolkit's strip, then extraImages from its end on), the header's signals, the
    // columns from the settings, the header menu's commands.
    void InstallGrid(AmpGridCtrl* grid, const std::vector<QPixmap>& extraImages = {});
    // A command from a menu: a failure of the object model is shown and ends it.
    void Reported(const std::function<void()>& command);
    void FillCells(int index, int code);
    // Re-texts the transducer columns (command 2027).
    virtual void OnRefreshTransducerColumns() {}

    void resizeEvent(QResizeEvent* event) override;

private:
    // Member order as the views have always had it: grid, images, descriptors, clicked
    // column, grid name.
    AmpGridCtrl* grid_ = nullptr;
    window_classes::CImageList images_;
    window_classes::GridColumnSet columns_;
    int clickedColumn_ = -1;
    QString gridName_;
};

} // namespace tq::program_core
