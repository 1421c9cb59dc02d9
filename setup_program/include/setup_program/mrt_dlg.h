#pragma once

// The dialogs of the mounted-resonance test: the channels to test, and the deviation limit
// above which a measured frequency is marked.

#include "setup_program/channel_list_dlg.h"

class QLineEdit;

namespace tq::setup_program {

// A number in its shortest form that reads back exactly (C locale).
QString NumberText(double value);

class CMRTDlg : public CChannelListDlg {
    Q_OBJECT

public:
    static constexpr int kResourceId = 215;
    static constexpr int kChannelListId = 1019;

    explicit CMRTDlg(QWidget* parent = nullptr);
};

// "MRT": the limit in percent. OK takes only a number of 0 or more; anything else is refused
// with a message and the dialog stays open.
class CMRTOptionsDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kResourceId = 214;
    static constexpr int kLimitEditId = 1018;

    explicit CMRTOptionsDlg(double limit, QWidget* parent = nullptr);

    double Limit() const { return limit_; }
    QLineEdit* LimitEdit() const { return edit_; }

    void accept() override;

private:
    QLineEdit* edit_ = nullptr;
    double limit_;
};

} // namespace tq::setup_program
