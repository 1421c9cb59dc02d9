/*
 * Lets the user tick which removable columns to include, with one list per page and radio buttons
 * to switch between pages. Radio ids, stack positions, lists_ and changed_ all use the index in
 * pages_, so they must be filled in the same order. Ticks stay in the list widgets until accept()
 * writes them to the descriptors of the changed pages, so Cancel leaves the descriptors as they
 * were.
 */
#include "window_classes/grid_col_options_dlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tq::window_classes {

CGridColOptionsDlg::CGridColOptionsDlg(std::vector<Page> pages, QWidget* parent)
    : QDialog(parent), pages_(std::move(pages)), changed_(pages_.size(), false) {
    setWindowTitle(QStringLiteral("Grid Columns"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Setup View"), this);
    auto* radioRow = new QHBoxLayout(group);
    radios_ = new QButtonGroup(this);
    stack_ = new QStackedWidget(this);
    for (std::size_t page = 0; page < pages_.size(); ++page) {
        const Page& p = pages_[page];
        auto* radio = new QRadioButton(p.radioText, group);
        radio->setObjectName(QStringLiteral("radio%1").arg(p.radioId));
        radioRow->addWidget(radio);
        // The id is the page index, which idClicked later hands to Choose.
        radios_->addButton(radio, static_cast<int>(page));

        auto* list = new QListWidget(stack_);
        list->setObjectName(QStringLiteral("list%1").arg(p.listId));
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (const METACOLUMN& column : p.columns->Descriptors()) {
            if (!column.bRemovable)
                continue;
            auto* entry = new QListWidgetItem(column.pszText, list);
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
            entry->setCheckState(column.bGridIncl ? Qt::Checked : Qt::Unchecked);
        }
        // A check mark set with the keyboard alone changes the list as much as a click.
        const auto markChanged = [this, page] { changed_[page] = true; };
        // Connected after the list is filled, so the initial check marks do not count as a change.
        // A mere change of selection does.
        connect(list, &QListWidget::itemSelectionChanged, this, markChanged);
        connect(list, &QListWidget::itemChanged, this, markChanged);
        stack_->addWidget(list);
        lists_.push_back(list);
    }
    connect(radios_, &QButtonGroup::idClicked, this, [this](int page) { Choose(page); });
    layout->addWidget(group);
    layout->addWidget(stack_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    if (!pages_.empty()) {
        radios_->button(0)->setChecked(true);
        // Checking a button from code does not emit idClicked, so the first page is chosen by
        // hand.
        Choose(0);
    }
}

void CGridColOptionsDlg::Choose(int page) {
    choice_ = page;
    stack_->setCurrentIndex(page);
}

void CGridColOptionsDlg::accept() {
    for (std::size_t page = 0; page < pages_.size(); ++page) {
        if (!changed_[page])
            continue;
        const QListWidget* list = lists_[page];
        // Counts removable columns alone, as the constructor did when filling the list. If the
        // first of three columns is not removable, the second is entry 0 and the third entry 1.
        // The descriptors must therefore keep their order and bRemovable flags while the dialog is
        // open.
        int entry = 0;
        for (METACOLUMN& column : pages_[page].columns->Descriptors()) {
            if (!column.bRemovable)
                continue;
            const QListWidgetItem* item = list->item(entry++);
            // The result goes to bDlgIncl, while bGridIncl, which set the initial ticks, is left
            // alone.
            column.bDlgIncl = item != nullptr && item->checkState() == Qt::Checked;
        }
    }
    QDialog::accept();
}

} // namespace tq::window_classes
