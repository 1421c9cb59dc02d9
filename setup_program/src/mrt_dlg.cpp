/*
 * Holds the dialogs that choose channels for the MRT and set its maximum deviation, with the
 * conversions between numbers and text. The options dialog shows its starting limit through
 * NumberText and reads the edited text back through ParseNumber. Its limit changes only when Ok
 * finds a valid number, so cancelling keeps the starting value.
 */
#include "setup_program/mrt_dlg.h"

#include "window_classes/dialog_service.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <optional>

namespace tq::setup_program {

namespace {

// A whole text that is a finite number, blanks around it allowed; the C locale's form.
std::optional<double> ParseNumber(const QString& text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // from_chars accepts a minus sign but no leading plus, so "+2.5" is read from the 2 onwards.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // An unread rest such as the sign in "5%" fails on stop != end. The finite test is needed
    // because from_chars also reads "inf" and "nan".
    if (begin == end || error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

QString NumberText(double value) {
    char text[32];
    const auto result = std::to_chars(std::begin(text), std::end(text), value);
    return QString::fromLatin1(text, static_cast<int>(result.ptr - text));
}

CMRTDlg::CMRTDlg(QWidget* parent)
    : CChannelListDlg(QStringLiteral("Select channels for MRT"), kChannelListId, parent) {
    Arrange(nullptr);
}

CMRTOptionsDlg::CMRTOptionsDlg(double limit, QWidget* parent) : QDialog(parent), limit_(limit) {
    setWindowTitle(QStringLiteral("MRT"));
    auto* layout = new QHBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Max. deviation:"), this));
    edit_ = new QLineEdit(NumberText(limit_), this);
    edit_->setObjectName(QStringLiteral("edit%1").arg(kLimitEditId));
    // At an average character width of 8 this gives 8 * 27 / 4 + 8 = 62 pixels; multiplying first
    // keeps the integer division from losing the fraction early.
    edit_->setMaximumWidth(edit_->fontMetrics().averageCharWidth() * 27 / 4 + 8);
    row->addWidget(edit_);
    row->addWidget(new QLabel(QStringLiteral("%"), this));
    layout->addLayout(row);
    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    auto* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CMRTOptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 0, Qt::AlignTop);
}

void CMRTOptionsDlg::accept() {
    const std::optional<double> limit = ParseNumber(edit_->text());
    // A refused text leaves the dialog open with the text selected for retyping. "-0" passes,
    // because -0.0 is not less than 0.
    if (!limit || *limit < 0) {
        window_classes::ShowMessage(this,
                                    limit ? QStringLiteral("Please enter a number of 0 or more.")
                                          : QStringLiteral("Please enter a number."),
                                    window_classes::MessageIcon::Warning);
        edit_->setFocus();
        edit_->selectAll();
        return;
    }
    limit_ = *limit + 0.0; // no "-0"
    QDialog::accept();
}

} // namespace tq::setup_program
