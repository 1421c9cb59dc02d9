/*
 * Shows the log in a tool window with a table and a File menu. The constructor builds the widgets
 * over model_; AddRows and ClearRows change only that model, and the table follows its
 * notifications. Save asks for a path and hands it to SaveToFile, which writes the rows the model
 * holds. On a resize the last column is given the width the others leave.
 */
#include "msg_log_dlg.h"

#include "log_file.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenuBar>
#include <QMessageBox>
#include <QResizeEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tq::msglog {

namespace {

// Smallest starting widths in pixels, in column order; the last one holds only until resizeEvent
// computes it anew.
constexpr int kColumnWidths[kColumnCount] = {50, 50, 50, 50, 50, 200};
// The window's first client size.
constexpr int kInitialWidth = 389;
constexpr int kInitialHeight = 231;

} // namespace

// The lower bound also covers a window narrower than the other columns, where the difference is
// negative.
int DescriptionWidth(int clientWidth, int otherColumnsWidth) {
    return std::max(kMinDescriptionWidth, clientWidth - otherColumnsWidth);
}

CMsgLogDlg::CMsgLogDlg()
    : QDialog(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Message log"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* menuBar = new QMenuBar(this);
    QMenu* fileMenu = menuBar->addMenu(QStringLiteral("&File"));
    connect(fileMenu->addAction(QStringLiteral("&New")), &QAction::triggered, this,
            &CMsgLogDlg::ClearRows);
    connect(fileMenu->addAction(QStringLiteral("&Save")), &QAction::triggered, this,
            &CMsgLogDlg::Save);
    layout->setMenuBar(menuBar);

    list_ = new QTableView(this);
    // The view does not take ownership of the model, which remains a member of the dialog.
    list_->setModel(&model_);
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSortingEnabled(false);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    QHeaderView* header = list_->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The widths were chosen for a small bitmap font; a column never gets
    // narrower than its heading or, for the time, a whole time stamp.
    const QFontMetrics metrics = list_->fontMetrics();
    constexpr int kCellPadding = 12;
    for (int column = 0; column < kColumnCount; ++column) {
        const QString sample =
            column == 0 ? QStringLiteral("00:00:00")
                        : model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // The wider of the two wins: a heading 45 pixels wide needs 57 with the padding and
        // replaces a set width of 50, while one of 30 needs 42 and keeps the 50.
        list_->setColumnWidth(column, std::max(kColumnWidths[column],
                                               metrics.horizontalAdvance(sample) + kCellPadding));
    }
    layout->addWidget(list_);

    // Comes after the table is made because resizeEvent uses list_.
    resize(kInitialWidth, kInitialHeight);
}

void CMsgLogDlg::AddRows(std::vector<LogRow> rows) {
    model_.Append(std::move(rows));
}

void CMsgLogDlg::MakeVisible() {
    // For a window that is already open show() changes nothing, so raising and activating it are
    // what bring it to the front.
    show();
    update();
    raise();
    activateWindow();
}

void CMsgLogDlg::ClearRows() {
    model_.Clear();
}

void CMsgLogDlg::Save() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setNameFilters({QStringLiteral("Log Files (*.log)"), QStringLiteral("All Files (*.*)")});
    // Cancelling ends here, with nothing written and no message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SaveToFile(dialog.selectedFiles().constFirst());
}

bool CMsgLogDlg::SaveToFile(const QString& path) {
    const QString reason = WriteLogFile(path, model_.Rows());
    // An empty reason means success. Otherwise the user is told here, which is why Save can ignore
    // the result.
    if (reason.isEmpty())
        return true;
    QMessageBox::warning(this, windowTitle(),
                         tr("The message log could not be saved to \"%1\".\n%2").arg(path, reason));
    return false;
}

void CMsgLogDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    int others = 0;
    // Stops before the last column, whose width is being computed. With 250 pixels in the others,
    // a window 600 wide and a frame of 1, the last column gets 598 - 250 = 348.
    for (int column = 0; column + 1 < kColumnCount; ++column)
        others += list_->columnWidth(column);
    // The list's frame is not room for the column: counting it would give a
    // needless horizontal scroll bar.
    const int clientWidth = event->size().width() - 2 * list_->frameWidth();
    list_->setColumnWidth(kColumnCount - 1, DescriptionWidth(clientWidth, others));
}

} // namespace tq::msglog
