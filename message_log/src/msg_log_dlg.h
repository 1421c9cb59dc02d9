#pragma once

#include "log_row.h"
#include "log_row_model.h"

#include <QDialog>

#include <vector>

class QAction;
class QTableView;

namespace message_log {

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

    void addRows(std::vector<LogRow> rows);
    const std::vector<LogRow>& rows() const { return m_model.rows(); }
    QTableView* list() const { return m_list; }

    // Shows the window in front and gives it the focus.
    void makeVisible();
    // File, New.
    void clearRows();
    // File, Save: asks for a file name, then saves.
    void save();
    // Saves to path; a failure is shown in a message box. True when saved.
    bool saveToFile(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LogRowModel m_model;
    QTableView* m_list = nullptr;
};

} // namespace message_log
