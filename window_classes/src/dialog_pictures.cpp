/*
 * Paints three fixed pictures: a legend of cell colours, an annotated drawing of two kinds of
 * cell, and a scene for a dialog's background. Each function creates its own pixmap, covers all of
 * it before drawing details and returns it. Positions are fixed pixels, and because QPixmap needs
 * one, a QGuiApplication must exist before a call.
 */
#include "dialog_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace tq::window_classes::pictures {
namespace {

constexpr QColor kFace{240, 240, 240};
constexpr QColor kOverloadOn{250, 20, 80};
constexpr QColor kOverloadOff{30, 200, 220};
constexpr QColor kBar{40, 60, 220};

// An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's width and height,
// hence the shrink by one to keep it inside box. The painter's pen is left black.
void Box(QPainter& painter, const QRect& box, const QColor& fill) {
    painter.fillRect(box, fill);
    painter.setPen(Qt::black);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
}

} // namespace

QPixmap ColourCodes() {
    struct Code {
        QColor colour;
        const char* meaning;
    };
    const std::array<Code, 8> codes{{
        {Qt::white, "Parameter as the amplifier has it"},
        {QColor(255, 255, 0), "Changed, not sent yet"},
        {QColor(0, 255, 0), "Sent, waiting for the acknowledgement"},
        {QColor(255, 0, 0), "Sending failed or not acknowledged"},
        {QColor(255, 255, 0), "Invalidated by another setting"},
        {QColor(255, 128, 128), "Out of range"},
        {QColor(128, 128, 128), "Amplifier offline"},
        {QColor(215, 215, 215), "Data set of a setup file"},
    }};
    // Eight rows of 26 pixels, each a 20-pixel box and a gap of 6, plus 24 for the margins give a
    // height of 232. A row added to codes makes the picture taller by itself, once the array size
    // is raised.
    QPixmap picture(380, 24 + 26 * static_cast<int>(codes.size()));
    picture.fill(kFace);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    int y = 12;
    for (const Code& code : codes) {
        Box(painter, QRect(14, y, 60, 20), code.colour);
        painter.setPen(Qt::black);
        painter.drawText(QRect(88, y, 280, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromLatin1(code.meaning));
        y += 26;
    }
    return picture;
}

QPixmap OverloadPositions() {
    QPixmap picture(420, 230);
    picture.fill(kFace);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    painter.drawText(QRect(14, 8, 180, 18), Qt::AlignLeft, QStringLiteral("Overload"));
    painter.drawText(QRect(230, 8, 180, 18), Qt::AlignLeft, QStringLiteral("Peak Level Meter"));

    // The overload cell: four boxes, the second latched.
    const QRect cell(14, 30, 180, 22);
    Box(painter, cell, Qt::white);
    for (int i = 0; i < 4; ++i) {
        // The boxes start 42 pixels apart, at x 22, 64, 106 and 148; the last ends at 181, inside
        // the cell's right edge at 193.
        const QRect box(cell.left() + 8 + i * 42, cell.top() + 4, 34, 14);
        Box(painter, box, i == 1 ? kOverloadOff : (i == 2 ? kOverloadOn : kOverloadOff));
        if (i == 1) {
            // The black triangle covers the upper left half of the second box, so it has to be
            // filled after Box has laid down the colour.
            QPainterPath latched;
            latched.moveTo(box.topLeft());
            latched.lineTo(box.topRight());
            latched.lineTo(box.bottomLeft());
            latched.closeSubpath();
            painter.fillPath(latched, Qt::black);
        }
    }
    const char* const names[] = {"Transducer current", "Transducer voltage", "Common-mode input",
                                 "Common-mode output"};
    for (int i = 0; i < 4; ++i) {
        // 25 is the 8-pixel inset of the first box plus half a box width of 34, so each leader
        // drops from the centre of its box, at x 39, 81, 123 and 165. Each label sits 36 pixels
        // lower than the one before.
        const int x = cell.left() + 25 + i * 42;
        const int y = 70 + i * 36;
        painter.drawLine(x, cell.bottom() - 2, x, y + 8);
        painter.drawLine(x, y + 8, x + 14, y + 8);
        painter.drawText(QRect(x + 18, y, 200, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromLatin1(names[i]));
    }

    // The peak level cell: the bar with its hold marker and the signal box.
    const QRect meter(230, 30, 176, 22);
    Box(painter, meter, Qt::white);
    const QRect bar(meter.left() + 4, meter.top() + 5, 120, 12);
    // The gradient runs from the bar's centre, x 293, to its right edge, x 353. The plain half
    // also ends at 293, where the gradient still has the colour kBar, so the shared column shows
    // no seam.
    QLinearGradient gradient(bar.center().x(), 0, bar.right(), 0);
    gradient.setColorAt(0, kBar);
    gradient.setColorAt(1, kOverloadOn);
    painter.fillRect(QRect(bar.left(), bar.top(), bar.width() / 2, bar.height()), kBar);
    painter.fillRect(QRect(bar.center().x(), bar.top(), bar.width() / 2, bar.height()), gradient);
    painter.fillRect(QRect(bar.left() + 100, bar.top() - 2, 3, bar.height() + 4), Qt::black);
    const QRect signal(meter.right() - 40, meter.top() + 4, 34, 14);
    Box(painter, signal, kOverloadOn);
    painter.drawLine(signal.center().x(), signal.bottom(), signal.center().x(), 78);
    painter.drawText(QRect(signal.center().x() - 60, 80, 100, 18), Qt::AlignRight,
                     QStringLiteral("Signal"));
    // The hold marker is three pixels wide and starts 100 from the bar's left, so 101 is its
    // middle column.
    painter.drawLine(bar.left() + 101, bar.bottom() + 2, bar.left() + 101, 110);
    painter.drawText(QRect(bar.left() + 20, 112, 160, 18), Qt::AlignLeft,
                     QStringLiteral("Peak hold"));
    return picture;
}

QPixmap AboutPicture() {
    QPixmap picture(440, 240);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, picture.height());
    sky.setColorAt(0, QColor(210, 225, 245));
    sky.setColorAt(1, QColor(120, 150, 200));
    // A new pixmap has undefined contents, so the gradient must cover the full rectangle.
    painter.fillRect(picture.rect(), sky);
    // A chain of amplifiers on a cable.
    painter.setPen(QPen(QColor(40, 40, 60), 3));
    painter.drawLine(20, 190, 420, 190);
    for (int i = 0; i < 4; ++i) {
        const QRect unit(40 + i * 95, 150, 70, 34);
        // The pen is set anew in each pass, because the line down to the cable leaves one of width
        // 2 behind.
        painter.setPen(QPen(QColor(30, 30, 50), 1));
        painter.setBrush(QColor(70, 80, 110));
        painter.drawRoundedRect(unit, 4, 4);
        painter.setBrush(QColor(120, 230, 140));
        painter.drawRect(unit.left() + 8, unit.top() + 8, 30, 12);
        painter.setBrush(i == 2 ? QColor(250, 20, 80) : QColor(30, 200, 220));
        painter.drawEllipse(QPoint(unit.right() - 14, unit.center().y()), 5, 5);
        painter.setPen(QPen(QColor(40, 40, 60), 2));
        painter.drawLine(unit.center().x(), unit.bottom(), unit.center().x(), 190);
    }
    return picture;
}

} // namespace tq::window_classes::pictures
