#pragma once

// "Set Amplifiers Display Contrast": a slider from 0 to 63 with the value beside it; the caller
// sets the value before and reads it after the dialog ("Apply" is the OK button).

#include <QDialog>

class QLabel;
class QSlider;

namespace tq::window_classes {

class CDisplayContrastDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kResourceId = 179;
    static constexpr int kMaxContrast = 63;

    explicit CDisplayContrastDlg(QWidget* parent = nullptr);

    int Contrast() const { return contrast_; }
    // Before the dialog is shown.
    void SetContrast(int contrast);

    QSlider* Slider() const { return slider_; }
    QLabel* ValueText() const { return value_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Show(int contrast);

    QSlider* slider_ = nullptr;
    QLabel* value_ = nullptr;
    int contrast_ = 0;
};

} // namespace tq::window_classes
