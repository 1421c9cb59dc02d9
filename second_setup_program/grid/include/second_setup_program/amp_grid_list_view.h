#pragma once

// The second program's two grid views, "Amplifier Setup" and "Transducer Setup": the shared
// grid view with this program's grid, its images and its answers to the document's hints.

#include "second_setup_program/amp_grid_list_ctrl.h"

#include "program_core/amp_grid_view.h"

#include <QPixmap>

#include <vector>

namespace tq::second_setup_program {

// The pictures this program adds to the shared image list, from index 36 on: tacho output
// on, tacho output off, a disabled channel.
std::vector<QPixmap> GridExtraImages();

class CAmpGridListView : public program_core::AmpGridView {
    Q_OBJECT

public:
    CAmpGridListView(window_classes::CDocument* document, const GridChannelSource& source,
                     QString gridName, QWidget* parent = nullptr);

    CAmpGridListCtrl& GetListCtrl() const { return static_cast<CAmpGridListCtrl&>(Grid()); }

    void OnUpdate(window_classes::CView* sender, int hint,
                  window_classes::CObject* hintObject) override;

protected:
    void OnRefreshTransducerColumns() override;
};

// The amplifier setup grid (view kind 3).
class CAmpSetupView : public CAmpGridListView {
    Q_OBJECT

public:
    CAmpSetupView(window_classes::CDocument* document, const GridChannelSource& source,
                  QWidget* parent = nullptr);
};

// The transducer setup grid (view kind 4).
class CTranSetupView : public CAmpGridListView {
    Q_OBJECT

public:
    CTranSetupView(window_classes::CDocument* document, const GridChannelSource& source,
                   QWidget* parent = nullptr);
};

} // namespace tq::second_setup_program
