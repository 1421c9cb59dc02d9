#pragma once

// The two quick-reference pictures, modeless: the main frame creates each on first use, shows
// it centred over itself, and shows the same window again later; OK only hides it.

#include <QDialog>
#include <QPixmap>

namespace tq::window_classes {

class QuickRefDlg : public QDialog {
    Q_OBJECT

public:
    // Centres the window over the frame (the first time) and shows it on top.
    void ShowOver(QWidget* frame);
    const QPixmap& Picture() const { return picture_; }
    QWidget* PictureFrame() const { return frame_; }

protected:
    QuickRefDlg(const QString& title, int frameId, QPixmap picture, QWidget* parent);

private:
    QPixmap picture_;
    QWidget* frame_ = nullptr;
    bool placed_ = false;
};

// "Parameter Colour Codes": what the cell colours of the grids mean.
class CQuickRefColoursDlg : public QuickRefDlg {
    Q_OBJECT

public:
    static constexpr int kResourceId = 189;
    explicit CQuickRefColoursDlg(QWidget* parent = nullptr);
};

// "Overload Indicator Positions": which box of the grids' overload cells shows what.
class CQuickRefOvlPosDlg : public QuickRefDlg {
    Q_OBJECT

public:
    static constexpr int kResourceId = 190;
    explicit CQuickRefOvlPosDlg(QWidget* parent = nullptr);
};

} // namespace tq::window_classes
