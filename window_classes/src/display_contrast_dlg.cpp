/*
 * Lets the user pick a contrast from 0 to kMaxContrast with a slider and a number beside it.
 * SetContrast stores the value, showEvent copies it into the slider and label, and slider moves
 * write back to contrast_.
 */
#include "window_classes/display_contrast_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace tq::window_classes {

CDisplayContrastDlg::CDisplayContrastDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Set Amplifiers Display Contrast"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("slider1013"));
    slider_->setRange(0, kMaxContrast);
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("text1014"));
    value_->setMinimumWidth(value_->fontMetrics().horizontalAdvance(QStringLiteral("63   ")));
    row->addWidget(slider_, 1);
    row->addWidget(value_);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // contrast_ follows the slider while it moves and does not wait for Apply.
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        contrast_ = position;
        Show(position);
    });
    Show(contrast_);
}

void CDisplayContrastDlg::SetContrast(int contrast) {
    // Out-of-range input is clamped, so -5 becomes 0. The widgets keep their old value until
    // showEvent runs.
    contrast_ = std::clamp(contrast, 0, kMaxContrast);
}

void CDisplayContrastDlg::showEvent(QShowEvent* event) {
    // With its signals blocked, setValue does not reach the valueChanged handler, so the label is
    // refreshed by hand.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(contrast_);
    Show(contrast_);
    QDialog::showEvent(event);
}

void CDisplayContrastDlg::Show(int contrast) {
    value_->setText(QString::number(contrast) + QStringLiteral("   "));
}

} // namespace tq::window_classes
