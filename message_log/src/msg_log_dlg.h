#pragma once

#include "log_row.h"
#include "log_row_model.h"

#include <QDialog>

#include <vector>

class QAction;
class QTableView;

namespace tq::msglog {

inline constexpr int kMinDescriptionWidth = 200;

// Width of the "Description" column for a client width: what the other columns leave,
// never less than the minimum.
int DescriptionWidth(int clientWidth, int otherColumnsWidth);

// The "Message log" tool window: a six-column list of events with File, New and Save.
// Lives on the GUI thread; closing it only hides it.
class CMsgLogDlg : public QDialog {
    Q_OBJECT

public:
    CMsgLogDlg();

    void AddRows(std::vector<LogRow> rows);
    const std::vector<LogRow>& Rows() const { return model_.Rows(); }
    QTableView* List() const { return list_; }

    // Shows the window in front and gives it the focus.
    void MakeVisible();
    // File, New.
    void ClearRows();
    // File, Save: asks for a file name, then saves.
    void Save();
    // Saves to path; a failure is shown in a message box. True when saved.
    bool SaveToFile(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LogRowModel model_;
    QTableView* list_ = nullptr;
};

} // namespace tq::msglog
