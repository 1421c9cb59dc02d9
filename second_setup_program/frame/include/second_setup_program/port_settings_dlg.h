#pragma once

// CPortSettingsDlg, "Port Settings": the most amplifiers the document powers on per port. The
// caller sets the value, runs the dialog and takes the value back; OK keeps the spin box's
// position, Cancel the value as it was. The edit takes digits only, at most two, and the value
// stays within 1 to 16 whatever is typed.

#include "second_setup_program/command_ids.h"

#include <QDialog>

class QSpinBox;

namespace tq::second_setup_program {

class CPortSettingsDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kResourceId = 211;
    static constexpr int kEditId = 1018;
    static constexpr int kSpinId = 1019;
    // The range of the value.
    static constexpr int kMinValue = kMinAmpsPerPort;
    static constexpr int kMaxValue = kMaxAmpsPerPort;

    explicit CPortSettingsDlg(QWidget* parent = nullptr);

    void SetValue(int value) { value_ = value; }
    int GetValue() const { return value_; }

    QSpinBox* SpinControl() const { return spin_; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int value_ = 0;
    QSpinBox* spin_ = nullptr;
};

} // namespace tq::second_setup_program
