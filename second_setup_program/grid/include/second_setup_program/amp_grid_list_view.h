#pragma once

// The second program's two grid views, "Amplifier Setup" and "Transducer Setup": the shared
// grid view with this program's grid, its images and its answers to the document's hints,
// and the rows and columns the document asks of its grids.

#include "second_setup_program/amp_grid_list_ctrl.h"
#include "second_setup_program/program_views.h"

#include "program_core/amp_grid_view.h"

#include <QPixmap>

#include <memory>
#include <vector>

namespace tq::second_setup_program {

class CTQZelkaVRPDoc;

// The pictures this program adds to the shared image list, from index 36 on: tacho output
// on, tacho output off, a disabled channel.
std::vector<QPixmap> GridExtraImages();

// The program's items as the grid reads them; display texts from the document's controller.
class ItemChannelSource final : public GridChannelSource {
public:
    explicit ItemChannelSource(const CTQZelkaVRPDoc* document) : document_(document) {}

    GridChannel RowOf(const program_core::ChannelItemBase& channel) const override;
    int OverloadOf(const program_core::ChannelItemBase& channel) const override;
    int OverloadLatchOf(const program_core::ChannelItemBase& channel) const override;
    QString TranslateId(const VARIANT& id) const override;

private:
    const CTQZelkaVRPDoc* document_;
};

class CAmpGridListView : public program_core::AmpGridView,
                         public ProgramView,
                         public AmplifierRows {
    Q_OBJECT

public:
    CAmpGridListView(window_classes::CDocument* document, std::unique_ptr<GridChannelSource> source,
                     QString gridName, int viewKind, QWidget* parent = nullptr);

    CAmpGridListCtrl& GetListCtrl() const { return static_cast<CAmpGridListCtrl&>(Grid()); }

    void OnUpdate(window_classes::CView* sender, int hint,
                  window_classes::CObject* hintObject) override;

    // ProgramView
    int ViewKind() const override { return viewKind_; }
    // AmplifierRows: a cell the model cannot give is reported once the rows are in.
    void InsertAmplifierRows(CCondAmp& amplifier, int row = -1) override;
    bool RemoveAmplifierRows(int firstRow) override;
    window_classes::GridColumnSet& Columns() override { return AmpGridView::Columns(); }
    const window_classes::GridColumnSet& Columns() const { return AmpGridView::Columns(); }
    void ApplyColumnChoices() override { AmpGridView::ApplyColumnChoices(); }
    void RebuildColumns() override;

protected:
    void OnRefreshTransducerColumns() override;

private:
    std::unique_ptr<GridChannelSource> source_;
    int viewKind_;
};

// The amplifier setup grid (view kind 3).
class CAmpSetupView : public CAmpGridListView {
    Q_OBJECT

public:
    explicit CAmpSetupView(CTQZelkaVRPDoc* document, QWidget* parent = nullptr);
};

// The transducer setup grid (view kind 4).
class CTranSetupView : public CAmpGridListView {
    Q_OBJECT

public:
    explicit CTranSetupView(CTQZelkaVRPDoc* document, QWidget* parent = nullptr);
};

} // namespace tq::second_setup_program
