// Draws the window classes' pictures (tree images, state boxes, status icons, tool bar) into PNG
// files.
// The committed pictures under resources/ were made with it:
//   QT_QPA_PLATFORM=offscreen draw_pictures <folder>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Background of the tree, status and tool bar strips. The tree's image list makes this colour
// transparent, so a shape painted in it becomes a hole. Shapes are drawn without antialiasing,
// because blended edges would no longer match the key exactly.
const QColor kKey(255, 0, 255);
const QColor kOutline(40, 40, 40);
const QColor kRed(210, 20, 20);

using Drawing = std::function<void(QPainter&)>;

// Paints the drawings side by side, so an image's left edge is its index times the width: image 12
// of a 16 pixel strip starts at x = 192. An empty function leaves its cell in the key colour and
// keeps the numbers after it in place.
QImage Strip(int width, int height, const QColor& key, const std::vector<Drawing>& images) {
    QImage strip(width * static_cast<int>(images.size()), height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the fill must come before any painting.
    strip.fill(key);
    QPainter painter(&strip);
    for (std::size_t index = 0; index < images.size(); ++index) {
        // Undone after each image. Otherwise the offsets would add up, and pens, brushes and fonts
        // would carry over into the next picture.
        painter.save();
        painter.translate(static_cast<int>(index) * width, 0);
        // The clip is given in translated coordinates, so it must follow the translation. It keeps
        // a drawing from spilling into its neighbour.
        painter.setClipRect(0, 0, width, height);
        if (images[index]) {
            images[index](painter);
        }
        painter.restore();
    }
    return strip;
}

// The outline adds one pixel to the right and below: QRect(1, 3, 13, 10) covers columns 1 to 14
// and rows 3 to 13. The pen and brush stay set for the caller.
void Box(QPainter& p, const QRect& r, const QColor& fill) {
    p.setPen(kOutline);
    p.setBrush(fill);
    p.drawRect(r);
}

// Paints over what is there, so it must be called after the symbol it strikes out.
void Cross(QPainter& p) {
    p.setPen(QPen(kRed, 2));
    p.drawLine(2, 2, 13, 13);
    p.drawLine(13, 2, 2, 13);
}

void Amplifier(QPainter& p, const QColor& body) {
    Box(p, QRect(1, 3, 13, 10), body);
    p.fillRect(QRect(3, 5, 6, 3), QColor(170, 230, 170));
    p.fillRect(QRect(11, 5, 2, 2), kRed);
    p.fillRect(QRect(3, 10, 9, 1), kOutline);
}

void Port(QPainter& p) {
    QPainterPath shell;
    shell.moveTo(1, 4);
    shell.lineTo(14, 4);
    shell.lineTo(12, 11);
    shell.lineTo(3, 11);
    shell.closeSubpath();
    p.setPen(kOutline);
    p.setBrush(QColor(150, 150, 160));
    p.drawPath(shell);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 220, 60));
    // Nine pins in two staggered rows, five at x = 3 to 11 and four at x = 4 to 10. Without a pen
    // each is a single pixel; an outline would widen them and close the gaps.
    for (int x = 3; x <= 11; x += 2) {
        p.drawRect(x, 6, 1, 1);
    }
    for (int x = 4; x <= 10; x += 2) {
        p.drawRect(x, 8, 1, 1);
    }
}

// Disc, inner disc and dot share one centre: 2 + 11 / 2 and 5 + 5 / 2 both give 7.5, the middle of
// pixel 7.
void Channel(QPainter& p, const QColor& ring) {
    p.setPen(kOutline);
    p.setBrush(ring);
    p.drawEllipse(QRect(2, 2, 11, 11));
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QRect(5, 5, 5, 5));
    p.fillRect(QRect(7, 7, 1, 1), kOutline);
}

// Leaves the outline pen set, and tree image 7 draws its table lines with it.
void Sheet(QPainter& p, const QColor& fill) {
    QPainterPath sheet;
    sheet.moveTo(3, 1);
    sheet.lineTo(10, 1);
    sheet.lineTo(13, 4);
    sheet.lineTo(13, 14);
    sheet.lineTo(3, 14);
    sheet.closeSubpath();
    p.setPen(kOutline);
    p.setBrush(fill);
    p.drawPath(sheet);
}

// A transducer symbol of one of six kinds in a colour.
void Transducer(QPainter& p, int kind, const QColor& colour) {
    p.setPen(kOutline);
    p.setBrush(colour);
    switch (kind) {
    case 0: // charge: a cylinder
        p.drawRect(4, 3, 8, 10);
        p.drawLine(4, 6, 12, 6);
        break;
    case 1: // voltage: a cylinder with a cable
        p.drawRect(3, 5, 7, 8);
        p.drawLine(10, 9, 14, 5);
        break;
    case 2: // triaxial: a cube
        p.drawRect(3, 5, 8, 8);
        // The cube's rear edges are the front corners moved by (3, -3): (3, 5) goes to (6, 2),
        // (11, 5) to (14, 2) and (11, 13) to (14, 10).
        p.drawLine(3, 5, 6, 2);
        p.drawLine(11, 5, 14, 2);
        p.drawLine(6, 2, 14, 2);
        p.drawLine(14, 2, 14, 10);
        p.drawLine(11, 13, 14, 10);
        break;
    case 3: // force: a ring
        p.drawEllipse(2, 4, 12, 8);
        // The key colour punches out the middle, so this kind suits only a strip filled with kKey.
        p.setBrush(kKey);
        p.drawEllipse(6, 6, 4, 4);
        break;
    case 4: // pressure: a plug with a thread
        p.drawRect(5, 2, 6, 12);
        for (int y = 4; y < 14; y += 3) {
            p.drawLine(5, y, 11, y);
        }
        break;
    default: // microphone: a capsule
        p.drawEllipse(3, 2, 10, 8);
        p.drawRect(6, 10, 4, 4);
        break;
    }
}

// Kinds 0 and 1 have their own curve, and any other value draws the low pass. The control points
// lie level with the curve ends, so each slope runs smoothly into its flat parts.
void Filter(QPainter& p, int kind) {
    Box(p, QRect(1, 2, 13, 12), QColor(250, 250, 250));
    p.setPen(QPen(QColor(20, 60, 200), 1.5));
    QPainterPath curve;
    if (kind == 0) { // high pass
        curve.moveTo(2, 12);
        curve.cubicTo(5, 12, 6, 5, 9, 5);
        curve.lineTo(14, 5);
    } else if (kind == 1) { // aux: band
        curve.moveTo(2, 12);
        curve.cubicTo(4, 12, 5, 5, 7, 5);
        curve.lineTo(9, 5);
        curve.cubicTo(10, 5, 11, 12, 14, 12);
    } else { // low pass
        curve.moveTo(2, 5);
        curve.lineTo(7, 5);
        curve.cubicTo(10, 5, 11, 12, 14, 12);
    }
    // Box left a nearly white brush, and drawPath would fill the open curve with it.
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
}

// The position in the list is the number by which tree nodes ask for a picture: the tests use 4
// for a port, 8 for the session and 27 for a setup file. Moving an entry changes the pictures of
// existing nodes, and the tests expect 36 images.
std::vector<Drawing> TreeImages() {
    // Captured by value below, because Strip runs the drawings after this function has returned
    // and references to its locals would dangle.
    const QColor blue(90, 130, 200);
    const QColor grey(170, 170, 170);
    std::vector<Drawing> images(36);
    images[0] = [](QPainter& p) { Box(p, QRect(3, 3, 9, 9), QColor(200, 200, 200)); };
    images[1] = [blue](QPainter& p) { Amplifier(p, blue); };
    images[2] = [blue](QPainter& p) {
        Amplifier(p, blue);
        Cross(p);
    };
    images[3] = [grey](QPainter& p) { Amplifier(p, grey); };
    images[4] = [](QPainter& p) { Port(p); };
    images[5] = [](QPainter& p) {
        Port(p);
        Cross(p);
    };
    images[6] = [](QPainter& p) { // the chain of active ports
        Box(p, QRect(1, 1, 6, 5), QColor(150, 150, 160));
        Box(p, QRect(8, 9, 6, 5), QColor(150, 150, 160));
        p.setPen(kOutline);
        p.drawLine(4, 6, 4, 11);
        p.drawLine(4, 11, 8, 11);
    };
    images[7] = [](QPainter& p) {
        Sheet(p, QColor(255, 255, 230));
        for (int y = 5; y <= 11; y += 3) {
            p.drawLine(5, y, 11, y);
        }
        p.drawLine(8, 4, 8, 12);
    };
    images[8] = [](QPainter& p) { // the session: a folder
        p.setPen(kOutline);
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(1, 5, 14, 9);
        p.drawRect(1, 3, 6, 2);
    };
    images[9] = [](QPainter& p) { Channel(p, QColor(200, 170, 60)); };
    images[10] = [](QPainter& p) {
        Channel(p, QColor(200, 170, 60));
        p.setPen(QPen(kRed, 2));
        p.drawLine(8, 12, 14, 2);
        p.drawLine(14, 2, 10, 3);
        p.drawLine(14, 2, 14, 6);
    };
    // 11: the rows after an amplifier's first show no picture.
    for (int kind = 0; kind < 6; ++kind) {
        // Three colour sets share the order of kinds: 12 to 17 yellow, 18 to 23 green and 30 to 35
        // grey. Kind 3, for example, gives images 15, 21 and 33.
        images[static_cast<std::size_t>(12 + kind)] = [kind](QPainter& p) {
            Transducer(p, kind, QColor(250, 220, 40));
        };
        images[static_cast<std::size_t>(18 + kind)] = [kind](QPainter& p) {
            Transducer(p, kind, QColor(60, 190, 70));
        };
        images[static_cast<std::size_t>(30 + kind)] = [kind](QPainter& p) {
            Transducer(p, kind, QColor(170, 170, 170));
        };
    }
    images[24] = [](QPainter& p) { Filter(p, 0); };
    images[25] = [](QPainter& p) { Filter(p, 1); };
    images[26] = [](QPainter& p) { Filter(p, 2); };
    images[27] = [](QPainter& p) { // a setup file: a disk
        Box(p, QRect(1, 1, 13, 13), QColor(60, 80, 160));
        p.fillRect(QRect(4, 2, 7, 4), QColor(230, 230, 230));
        p.fillRect(QRect(4, 9, 7, 5), QColor(40, 40, 40));
    };
    images[28] = [](QPainter& p) {
        Channel(p, QColor(200, 170, 60));
        Cross(p);
    };
    images[29] = [](QPainter& p) {
        Sheet(p, QColor(255, 255, 230));
        p.setPen(kOutline);
        p.setBrush(QColor(200, 170, 60));
        p.drawEllipse(QRect(5, 6, 6, 6));
    };
    return images;
}

void Letters(QPainter& p, const QString& text, const QColor& colour, const QRect& box) {
    QFont font = p.font();
    // A size in pixels keeps the letters the same at any screen resolution; a box 9 high gives 8
    // pixel letters.
    font.setPixelSize(box.height() - 1);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

// Restores the painter itself, so one picture can hold two disks. With its outline a disk is 12 by
// 12 pixels, so the offset (4, 3) used for save all just fits a 16 by 15 cell.
void Disk(QPainter& p, const QPoint& at) {
    p.save();
    p.translate(at);
    Box(p, QRect(0, 0, 11, 11), QColor(60, 80, 160));
    p.fillRect(QRect(3, 1, 5, 4), QColor(230, 230, 230));
    p.fillRect(QRect(3, 7, 5, 4), QColor(40, 40, 40));
    p.restore();
}

void CircleArrow(QPainter& p, const QRect& box, const QColor& colour) {
    p.setPen(QPen(colour, 2));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The arc starts
    // at 30 degrees and runs through 300, leaving a gap on the right for the arrow head.
    p.drawArc(box, 30 * 16, 300 * 16);
    // An anchor for the head at the upper end of the gap. For QRect(2, 2, 11, 11) it is (12, 5),
    // and the triangle has the corners (9, 2), (14, 2) and (13, 7).
    const QPoint tip(box.right(), box.top() + box.height() / 2 - 2);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygon({tip + QPoint(-3, -3), tip + QPoint(2, -3), tip + QPoint(1, 2)}));
}

// The tool bar strip, 16 by 15 pixels an image; images 0 and 11 are not used.
std::vector<Drawing> ToolbarImages() {
    const QColor green(40, 160, 60);
    const QColor yellow(250, 220, 40);
    // The two unused positions stay empty functions, which Strip leaves in the key colour, so the
    // later numbers hold.
    std::vector<Drawing> images(26);
    images[1] = [](QPainter& p) { // open
        p.setPen(kOutline);
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(1, 4, 11, 9);
        p.setBrush(QColor(250, 225, 130));
        p.drawPolygon(QPolygon({{3, 7}, {15, 7}, {12, 13}, {1, 13}}));
    };
    images[2] = [](QPainter& p) { Disk(p, {2, 2}); };
    images[3] = [](QPainter& p) { // rescan all ports
        CircleArrow(p, QRect(2, 2, 11, 11), QColor(20, 90, 200));
    };
    images[4] = [](QPainter& p) { // reset overload indicators
        Box(p, QRect(1, 3, 13, 8), kRed);
        Letters(p, "OL", Qt::white, QRect(1, 3, 14, 9));
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(2, 13, 14, 1);
    };
    images[5] = [green](QPainter& p) { // reset peak hold bars
        p.fillRect(QRect(2, 8, 3, 6), green);
        p.fillRect(QRect(6, 5, 3, 9), green);
        p.fillRect(QRect(10, 9, 3, 5), green);
        p.fillRect(QRect(1, 2, 13, 1), kRed);
    };
    // Images 6 and 7 differ only in the trace colour passed in. The helper is copied into both
    // drawings, since they outlive this function.
    const auto monitor = [](QPainter& p, const QColor& trace) {
        Box(p, QRect(1, 1, 13, 10), QColor(30, 30, 30));
        p.fillRect(QRect(6, 12, 4, 2), kOutline);
        p.setPen(trace);
        p.drawPolyline(QPolygon({{2, 6}, {4, 6}, {5, 3}, {7, 9}, {9, 4}, {10, 6}, {13, 6}}));
    };
    images[6] = [monitor](QPainter& p) { monitor(p, QColor(120, 120, 120)); };
    images[7] = [monitor, green](QPainter& p) { monitor(p, green.lighter(150)); };
    const auto bulb = [](QPainter& p, const QColor& glass) {
        p.setPen(kOutline);
        p.setBrush(glass);
        p.drawEllipse(QRect(3, 0, 9, 9));
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(5, 9, 5, 4);
    };
    images[8] = [bulb](QPainter& p) { bulb(p, QColor(200, 200, 200)); };
    images[9] = [bulb, yellow](QPainter& p) {
        bulb(p, yellow);
        p.setPen(QColor(230, 160, 0));
        p.drawLine(0, 4, 2, 4);
        p.drawLine(13, 4, 15, 4);
        p.drawLine(1, 0, 3, 2);
        p.drawLine(14, 0, 12, 2);
    };
    images[10] = [green](QPainter& p) { // send changed parameters
        Amplifier(p, QColor(90, 130, 200));
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        // The arrow head is symmetrical about y = 2, so its upper corner at -1 lies above the cell
        // and is cut off.
        p.drawPolygon(QPolygon({{0, 0}, {7, 0}, {7, -1}, {10, 2}, {7, 5}, {7, 4}, {0, 4}}));
    };
    images[12] = [](QPainter& p) { // update transducer IDs
        Box(p, QRect(0, 2, 15, 10), QColor(250, 250, 230));
        Letters(p, "ID", QColor(20, 60, 160), QRect(0, 3, 16, 9));
    };
    images[13] = [green](QPainter& p) { // add port(s)
        Port(p);
        p.fillRect(QRect(11, 8, 5, 1), green);
        p.fillRect(QRect(13, 6, 1, 5), green);
    };
    images[14] = [](QPainter& p) { // about
        p.setPen(kOutline);
        p.setBrush(QColor(40, 90, 200));
        p.drawEllipse(QRect(1, 0, 13, 13));
        Letters(p, "i", Qt::white, QRect(1, 1, 14, 12));
    };
    images[15] = [](QPainter& p) { // help
        p.setPen(kOutline);
        p.setBrush(QColor(250, 250, 200));
        p.drawEllipse(QRect(1, 0, 13, 13));
        Letters(p, "?", QColor(20, 60, 160), QRect(1, 1, 14, 12));
    };
    images[16] = [](QPainter& p) { Sheet(p, Qt::white); };
    images[17] = [](QPainter& p) { // save all
        Disk(p, {0, 0});
        Disk(p, {4, 3});
    };
    images[18] = [](QPainter& p) { // cell colour codes
        const QColor colours[] = {QColor(255, 255, 255), QColor(255, 255, 128),
                                  QColor(128, 255, 128), QColor(255, 128, 128)};
        for (int i = 0; i < 4; ++i) {
            // The column is i % 2 and the row i / 2, so i = 3 lands at (8, 7). With its outline a
            // cell is 7 by 6 pixels, the same as the steps, so the four touch without overlapping.
            Box(p, QRect(1 + (i % 2) * 7, 1 + (i / 2) * 6, 6, 5), colours[i]);
        }
    };
    images[19] = [](QPainter& p) { // overload indicator positions
        Box(p, QRect(1, 1, 13, 12), Qt::white);
        p.setPen(QColor(160, 160, 160));
        p.drawLine(1, 5, 14, 5);
        p.drawLine(1, 9, 14, 9);
        p.fillRect(QRect(3, 2, 3, 3), kRed);
        p.fillRect(QRect(9, 10, 3, 3), kRed);
    };
    images[20] = [](QPainter& p) { // rescan the selected port
        CircleArrow(p, QRect(1, 1, 9, 9), QColor(20, 90, 200));
        p.fillRect(QRect(9, 9, 6, 5), QColor(150, 150, 160));
        p.setPen(kOutline);
        // CircleArrow left its blue brush set, which would paint over the grey just filled in.
        p.setBrush(Qt::NoBrush);
        p.drawRect(9, 9, 6, 5);
    };
    // A single peak built from two mirrored curves that meet at the top centre of the box. All
    // points derive from the box, so the same shape serves at 14 by 11 pixels in image 21 and 8 by
    // 7 in image 25.
    const auto resonance = [](QPainter& p, const QRect& box) {
        p.setPen(QPen(kRed, 1.5));
        p.setBrush(Qt::NoBrush);
        QPainterPath curve;
        curve.moveTo(box.left(), box.bottom());
        curve.cubicTo(box.center().x(), box.bottom(), box.center().x() - 2, box.top(),
                      box.center().x(), box.top());
        curve.cubicTo(box.center().x() + 2, box.top(), box.center().x(), box.bottom(), box.right(),
                      box.bottom());
        p.drawPath(curve);
    };
    images[21] = [resonance](QPainter& p) { // mounted-resonance test
        p.fillRect(QRect(0, 13, 16, 1), kOutline);
        resonance(p, QRect(1, 1, 14, 11));
    };
    images[22] = [](QPainter& p) { // charge-injection calibration: a capacitor with a pulse
        p.setPen(QPen(kOutline, 2));
        p.drawLine(6, 2, 6, 12);
        p.drawLine(10, 2, 10, 12);
        p.setPen(QPen(QColor(20, 90, 200), 1));
        p.drawLine(0, 7, 5, 7);
        p.drawLine(11, 7, 15, 7);
    };
    images[23] = [green](QPainter& p) { // continue
        p.setPen(kOutline);
        p.setBrush(green);
        p.drawPolygon(QPolygon({{3, 1}, {13, 7}, {3, 13}}));
    };
    images[24] = [](QPainter& p) { // cancel
        Box(p, QRect(2, 2, 10, 10), kRed);
    };
    images[25] = [resonance](QPainter& p) { // copy resonance results
        Box(p, QRect(0, 0, 9, 10), Qt::white);
        Box(p, QRect(5, 4, 10, 10), Qt::white);
        resonance(p, QRect(6, 6, 8, 7));
    };
    return images;
}

// Positions match the state numbers of the tree: 0 stays blank for a node without a box, 1 is the
// empty box and 2 the checked one.
std::vector<Drawing> StateImages() {
    std::vector<Drawing> images(3);
    const auto box = [](QPainter& p) {
        p.setPen(QColor(90, 90, 90));
        // One step below pure white, so the inside of the box differs from the white background of
        // this strip and survives if that white is keyed out.
        p.setBrush(QColor(254, 254, 254));
        p.drawRect(1, 1, 10, 10);
    };
    images[1] = box;
    images[2] = [box](QPainter& p) {
        box(p);
        p.setPen(QColor(20, 90, 20));
        // The mark is a lattice of two vertical and two horizontal lines, at 4 and 8.
        for (const int at : {4, 8}) {
            p.drawLine(at, 3, at, 9);
            p.drawLine(3, at, 9, at);
        }
    };
    return images;
}

// Image 0 has both arrows grey; image 1 has the left one green and the right one yellow. The left
// arrow is painted second and lies on top where the two meet.
std::vector<Drawing> StatusIcons() {
    const auto arrows = [](QPainter& p, const QColor& left, const QColor& right) {
        p.setPen(kOutline);
        p.setBrush(right);
        p.drawPolygon(QPolygon({{1, 3}, {10, 3}, {10, 0}, {15, 5}, {10, 10}, {10, 7}, {1, 7}}));
        p.setBrush(left);
        p.drawPolygon(QPolygon({{14, 9}, {5, 9}, {5, 6}, {0, 11}, {5, 15}, {5, 12}, {14, 12}}));
    };
    return {
        [arrows](QPainter& p) { arrows(p, QColor(200, 200, 200), QColor(200, 200, 200)); },
        [arrows](QPainter& p) { arrows(p, QColor(60, 190, 70), QColor(250, 200, 40)); },
    };
}

} // namespace

// Returns 0 when all four strips were written, 1 when a save failed and 2 for a wrong call. The
// folder must already exist, because QImage::save does not create it.
int main(int argc, char** argv) {
    // Must exist before text is drawn, as Qt's fonts depend on it. It also takes Qt's own options
    // out of argc, so the count is checked afterwards.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_pictures <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool ok = Strip(16, 16, kKey, TreeImages()).save(folder + "/tree_images.png");
    // The save stands before ok in this and the next two lines, so a failure does not stop the
    // remaining files from being written, yet is still reported at the end.
    ok = Strip(13, 13, Qt::white, StateImages()).save(folder + "/state_images.png") && ok;
    ok = Strip(16, 16, kKey, StatusIcons()).save(folder + "/status_icons.png") && ok;
    ok = Strip(16, 15, kKey, ToolbarImages()).save(folder + "/toolbar_images.png") && ok;
    return ok ? 0 : 1;
}
