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

namespace message_log {

namespace {

constexpr int kColumnWidths[kColumnCount] = {50, 50, 50, 50, 50, 200};
// The window's first client size.
constexpr int kInitialWidth = 389;
constexpr int kInitialHeight = 231;

} // namespace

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
            &CMsgLogDlg::clearRows);
    connect(fileMenu->addAction(QStringLiteral("&Save")), &QAction::triggered, this,
            &CMsgLogDlg::save);
    layout->setMenuBar(menuBar);

    m_list = new QTableView(this);
    m_list->setModel(&m_model);
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSortingEnabled(false);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 4);
    QHeaderView* header = m_list->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The widths were chosen for a small bitmap font; a column never gets
    // narrower than its heading or, for the time, a whole time stamp.
    const QFontMetrics metrics = m_list->fontMetrics();
    constexpr int kCellPadding = 12;
    for (int column = 0; column < kColumnCount; ++column) {
        const QString sample =
            column == 0 ? QStringLiteral("00:00:00")
                        : m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        m_list->setColumnWidth(column, std::max(kColumnWidths[column],
                                                metrics.horizontalAdvance(sample) + kCellPadding));
    }
    layout->addWidget(m_list);

    resize(kInitialWidth, kInitialHeight);
}

void CMsgLogDlg::addRows(std::vector<LogRow> rows) {
    m_model.append(std::move(rows));
}

void CMsgLogDlg::makeVisible() {
    show();
    update();
    raise();
    activateWindow();
}

void CMsgLogDlg::clearRows() {
    m_model.clear();
}

void CMsgLogDlg::save() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setNameFilters({QStringLiteral("Log Files (*.log)"), QStringLiteral("All Files (*.*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    saveToFile(dialog.selectedFiles().constFirst());
}

bool CMsgLogDlg::saveToFile(const QString& path) {
    const QString reason = WriteLogFile(path, m_model.rows());
    if (reason.isEmpty())
        return true;
    QMessageBox::warning(this, windowTitle(),
                         tr("The message log could not be saved to \"%1\".\n%2").arg(path, reason));
    return false;
}

void CMsgLogDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    int others = 0;
    for (int column = 0; column + 1 < kColumnCount; ++column)
        others += m_list->columnWidth(column);
    // The list's frame is not room for the column: counting it would give a
    // needless horizontal scroll bar.
    const int clientWidth = event->size().width() - 2 * m_list->frameWidth();
    m_list->setColumnWidth(kColumnCount - 1, DescriptionWidth(clientWidth, others));
}

} // namespace message_log
