#pragma once

// The columns dialog ("Grid Columns"): one check list per grid, switched by radio buttons in
// the group "Setup View", listing the grid's removable columns with the shown ones checked.
// OK writes the check marks of each changed list into its descriptors' bDlgIncl; the caller
// then applies the choices of the changed grids.

#include "window_classes/grid_columns.h"

#include <QDialog>

#include <vector>

class QButtonGroup;
class QListWidget;
class QStackedWidget;

namespace tq::window_classes {

class CGridColOptionsDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kResourceId = 139;

    struct Page {
        QString radioText; // "Transducer"
        int radioId;       // 1000
        int listId;        // 1004
        GridColumnSet* columns;
    };

    // The first page is shown first.
    explicit CGridColOptionsDlg(std::vector<Page> pages, QWidget* parent = nullptr);

    int RadioChoice() const { return choice_; }
    bool Changed(int page) const { return changed_.at(static_cast<std::size_t>(page)); }
    QListWidget* List(int page) const { return lists_.at(static_cast<std::size_t>(page)); }

    void accept() override;

private:
    void Choose(int page);

    std::vector<Page> pages_;
    std::vector<QListWidget*> lists_;
    std::vector<bool> changed_;
    QStackedWidget* stack_ = nullptr;
    QButtonGroup* radios_ = nullptr;
    int choice_ = -1;
};

} // namespace tq::window_classes
