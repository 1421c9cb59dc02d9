/*
 * Lets the user pick channels for a test from a list, with room for extra settings beside it. The
 * texts and ids are kept in the same order as the list's rows, so a row number leads straight to
 * an id. Both test buttons gather ids and finish through End, which stores them and reads the
 * settings before the dialog closes. Arrange must be called to lay out the widgets that the
 * constructor creates.
 */
#include "setup_program/channel_list_dlg.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tq::setup_program {

namespace {

// Dialog units of the system font: a quarter of the average character width across, an eighth
// of the character height down.
QSize DialogUnits(const QWidget& widget, int x, int y) {
    const QFontMetrics metrics = widget.fontMetrics();
    // With characters 8 wide and 16 high, 50 by 14 units become 100 by 28 pixels.
    return {x * metrics.averageCharWidth() / 4, y * metrics.height() / 8};
}

QPushButton* MakeButton(const QString& text, int id, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    // Qt makes buttons in a dialog auto-default, and the one with focus would then take the Enter
    // key from the default button.
    button->setAutoDefault(false);
    button->setMinimumSize(DialogUnits(*parent, 50, 14));
    return button;
}

} // namespace

CChannelListDlg::CChannelListDlg(const QString& caption, int listId, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("list%1").arg(listId));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setMinimumSize(DialogUnits(*this, 112, 176));
    testSelected_ = MakeButton(QStringLiteral("Test selected"), kTestSelectedId, this);
    testSelected_->setDefault(true);
    // Nothing is selected at the start, so the button waits for the selection signal connected
    // below.
    testSelected_->setEnabled(false);
    testAll_ = MakeButton(QStringLiteral("Test all"), kTestAllId, this);
    cancel_ = MakeButton(QStringLiteral("Cancel"), kCancelId, this);
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { testSelected_->setEnabled(!list_->selectedItems().isEmpty()); });
    connect(testSelected_, &QPushButton::clicked, this, &CChannelListDlg::accept);
    connect(testAll_, &QPushButton::clicked, this, &CChannelListDlg::OnTestAll);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void CChannelListDlg::Arrange(QWidget* settings) {
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    auto* side = new QVBoxLayout;
    // With settings the stretch lies between them and the buttons, pushing the buttons to the
    // bottom; without settings it comes last and the buttons stay at the top.
    if (settings != nullptr) {
        side->addWidget(settings);
        side->addStretch(1);
    }
    for (QPushButton* button : {testSelected_, testAll_, cancel_}) {
        side->addWidget(button);
    }
    if (settings == nullptr) {
        side->addStretch(1);
    }
    layout->addLayout(side);
}

QString CChannelListDlg::EntryText(const CAmpChan& channel) {
    const auto* amplifier = static_cast<const CCondAmp*>(channel.m_pParent);
    const ComPtr<IAmplifier>& model = amplifier->m_pAmplifier;
    LONG daisyChain = 0;
    LONG serial = 0;
    // A failing read throws, and AddChannel then adds neither an entry nor a list row, so the two
    // remain aligned. A finished text looks like "Name - 1 - 1234 - 2": parent's name, daisy chain
    // number, serial number, channel.
    Check(model, model->get_DaisyChainNumber(&daisyChain));
    Check(model, model->get_Serial(&serial));
    const QString separator = QStringLiteral(" - ");
    return amplifier->m_pParent->m_strName + separator + QString::number(daisyChain) + separator +
           QString::number(serial) + separator + QString::number(channel.m_nChannel);
}

void CChannelListDlg::AddChannel(CAmpChan& channel) {
    entries_.emplace_back(EntryText(channel), channel.Id());
    list_->addItem(entries_.back().first);
}

void CChannelListDlg::accept() {
    std::vector<ItemId> chosen;
    // Walking the rows, not selectedItems(), returns the ids in list order whatever order they
    // were clicked in.
    for (int row = 0; row < list_->count(); ++row) {
        if (list_->item(row)->isSelected()) {
            chosen.push_back(entries_.at(static_cast<std::size_t>(row)).second);
        }
    }
    End(std::move(chosen));
}

void CChannelListDlg::OnTestAll() {
    std::vector<ItemId> chosen;
    for (const auto& entry : entries_) {
        chosen.push_back(entry.second);
    }
    End(std::move(chosen));
}

void CChannelListDlg::End(std::vector<ItemId> chosen) {
    chosen_ = std::move(chosen);
    ReadSettings();
    // The base class is named explicitly: a plain accept() would call this class's own version,
    // which calls End again.
    QDialog::accept();
}

} // namespace tq::setup_program
