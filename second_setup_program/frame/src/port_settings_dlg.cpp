/*
 * Lets the user edit one number in a spin box. The stored value is copied into the spin box when
 * the dialog is shown and copied back only on acceptance, so Cancel leaves it untouched. A caller
 * therefore sets the value before showing the dialog and reads it after it closes.
 */
#include "second_setup_program/port_settings_dlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace tq::second_setup_program {

namespace {

// The spin box's text: digits only, at most two; a number outside the range is not taken, so
// the position (and with it what OK stores) stays within the range.
class DigitsSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    // Opens up lineEdit(), which is protected in the base, so that the dialog can name the edit
    // and limit its length.
    QLineEdit* Edit() const { return lineEdit(); }

protected:
    // Invalid makes the edit refuse the keystroke. Empty text passes the digit test and goes on to
    // the base, so the field can be cleared while typing; the base also applies the range, which
    // rules out 17.
    QValidator::State validate(QString& text, int& pos) const override {
        const bool digits =
            std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!digits || text.size() > 2) {
            return QValidator::Invalid;
        }
        return QSpinBox::validate(text, pos);
    }
};

} // namespace

CPortSettingsDlg::CPortSettingsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(kResourceId));
    setWindowTitle(QStringLiteral("Port Settings"));
    auto* spin = new DigitsSpinBox(this);
    spin_ = spin;
    spin_->setObjectName(QString::number(kSpinId));
    spin->Edit()->setObjectName(QString::number(kEditId));
    spin->Edit()->setMaxLength(2);
    spin_->setAlignment(Qt::AlignRight);
    spin_->setRange(kMinValue, kMaxValue);
    spin_->setButtonSymbols(QAbstractSpinBox::UpDownArrows);

    auto* group = new QGroupBox(QStringLiteral("Maximum Amplifiers per Port"), this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(spin_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    // accept is virtual, so this connection reaches the override below, which stores the value.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

void CPortSettingsDlg::showEvent(QShowEvent* event) {
    // setValue clamps to the range: an unset value of 0 is shown as 1, while value_ itself stays 0
    // until OK.
    spin_->setValue(value_);
    spin_->selectAll();
    spin_->setFocus();
    QDialog::showEvent(event);
}

void CPortSettingsDlg::accept() {
    // Takes in text still being typed before the value is read. Both steps come before the base
    // call, which closes the dialog.
    spin_->interpretText();
    value_ = spin_->value();
    QDialog::accept();
}

} // namespace tq::second_setup_program
