/*
 * Lets the user tick serial ports in a sorted list and collects the newly ticked ones in chosen_
 * on OK. Ports already active appear ticked but disabled, so they can be neither unticked nor
 * chosen again. If neither selection nor ticks changed, accept adds nothing.
 */
#include "window_classes/port_selection_dlg.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include <charconv>

namespace tq::window_classes {
namespace {

// The number from the entry's first digit on ("COM12" gives 12).
int PortNumberOf(const QString& entry) {
    // Without digits, or with a number too large for int, from_chars leaves the result at 0; text
    // after the digits is ignored.
    const QByteArray text = entry.toLatin1();
    const char* digit = text.constData();
    const char* end = digit + text.size();
    while (digit != end && (*digit < '0' || *digit > '9'))
        ++digit;
    int number = 0;
    std::from_chars(digit, end, number);
    return number;
}

} // namespace

CPortSelectionDlg::CPortSelectionDlg(const PortSelectionSource& ports, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Select Active Port(s)"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("list%1").arg(kCheckListId));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int port : ports.SerialPortNumbers()) {
        auto* entry = new QListWidgetItem(QStringLiteral("COM%1").arg(port), list_);
        entry->setData(Qt::UserRole, port);
        const bool active = ports.IsPortActive(port);
        entry->setFlags(active
                            ? (Qt::ItemIsUserCheckable | Qt::ItemIsSelectable)
                            : (Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        entry->setCheckState(active ? Qt::Checked : Qt::Unchecked);
    }
    // Text order puts COM10 before COM2, so a row does not tell the port number and accept reads
    // it from the entry's text.
    list_->sortItems(Qt::AscendingOrder); // by text, as a sorted list box does
    // A port checked with the keyboard alone is chosen as well as one clicked.
    const auto markChanged = [this] { selectionChanged_ = true; };
    // Connected only after the list is filled, because setting the check states above would
    // otherwise count as a user's change.
    connect(list_, &QListWidget::itemSelectionChanged, this, markChanged);
    connect(list_, &QListWidget::itemChanged, this, markChanged);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CPortSelectionDlg::accept() {
    if (selectionChanged_) {
        for (int row = 0; row < list_->count(); ++row) {
            const QListWidgetItem* entry = list_->item(row);
            // The enabled test leaves out active ports, whose ticks were set by the constructor.
            if ((entry->flags() & Qt::ItemIsEnabled) != 0 && entry->checkState() == Qt::Checked)
                chosen_.push_back(PortNumberOf(entry->text()));
        }
    }
    QDialog::accept();
}

} // namespace tq::window_classes
