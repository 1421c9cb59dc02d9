/*
 * Shows lines of text and an OK button over a picture that fills the dialog. The constructor
 * builds the labels and sizes the dialog to the picture, and each repaint draws the picture as the
 * background beneath them.
 */
#include "window_classes/about_dlg.h"

#include "dialog_pictures.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tq::window_classes {

CAboutDlg::CAboutDlg(QWidget* parent, const QString& title, const QStringList& lines)
    : QDialog(parent), picture_(pictures::AboutPicture()) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    for (const QString& line : lines) {
        // Labels draw no background of their own, so the picture shows through.
        auto* text = new QLabel(line, this);
        text->setAlignment(Qt::AlignHCenter);
        layout->addWidget(text);
    }
    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(picture_.size());
}

void CAboutDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the whole dialog without keeping its proportions, so a resized
    // dialog has no uncovered edge.
    painter.drawPixmap(rect(), picture_);
}

} // namespace tq::window_classes
