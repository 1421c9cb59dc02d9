/*
 * Shows reference pictures in modeless dialogs with an OK button. The base class owns the pixmap,
 * and its frame widget paints from it by reference, scaled to the space the layout gives. OK hides
 * the dialog, so the same object can be shown again through ShowOver.
 */
#include "window_classes/quick_ref_dlg.h"

#include "dialog_pictures.h"

#include <QDialogButtonBox>
#include <QPainter>
#include <QVBoxLayout>

namespace tq::window_classes {
namespace {

// Stretches the whole picture into its own rectangle.
class StretchedPicture : public QWidget {
public:
    StretchedPicture(const QPixmap& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
        setMinimumSize(picture.size());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), picture_);
    }

private:
    // A reference, not a copy: the pixmap passed in must stay alive as long as the widget can
    // paint, so a temporary must not be used.
    const QPixmap& picture_;
};

} // namespace

QuickRefDlg::QuickRefDlg(const QString& title, int frameId, QPixmap picture, QWidget* parent)
    : QDialog(parent), picture_(std::move(picture)) {
    setWindowTitle(title);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    frame_ = new StretchedPicture(picture_, this);
    frame_->setObjectName(QStringLiteral("picture%1").arg(frameId));
    layout->addWidget(frame_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::hide);
    layout->addWidget(buttons);
}

void QuickRefDlg::ShowOver(QWidget* frame) {
    if (!placed_ && frame != nullptr) {
        // Set on the first placement, so later calls keep the place the user moved the dialog to.
        placed_ = true;
        adjustSize();
        // For a frame centred on (500, 400) and a 200 by 100 dialog, whose own centre is (99, 49),
        // the top left becomes (401, 351).
        move(frame->geometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

CQuickRefColoursDlg::CQuickRefColoursDlg(QWidget* parent)
    : QuickRefDlg(QStringLiteral("Parameter Colour Codes"), 1016, pictures::ColourCodes(), parent) {
}

CQuickRefOvlPosDlg::CQuickRefOvlPosDlg(QWidget* parent)
    : QuickRefDlg(QStringLiteral("Overload Indicator Positions"), 1017,
                  pictures::OverloadPositions(), parent) {}

} // namespace tq::window_classes
