// Shows a frame built from the window classes (tabs, status bar, a grid header in the middle
// of a column drag, a tree with overlays and check boxes) and saves pictures of the screen
// and of the picture strips enlarged:
//   xvfb-run -a window_classes_screenshot screen.png strips.png
#include "window_classes/flat_header_ctrl.h"
#include "window_classes/image_list.h"
#include "window_classes/persist_frame.h"
#include "window_classes/resources.h"
#include "window_classes/status_bar_ex.h"
#include "window_classes/tab_wnd.h"
#include "window_classes/tree_ctrl_view.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTableView>
#include <QTimer>

#include <cstdio>

using namespace tq::window_classes;

namespace {

// Builds a frame with sample data, shows it and lets two timers do the rest inside the event loop:
// the first starts a column drag with made-up mouse events, the second takes the pictures and
// quits. The drag is never released, so it is still under way when the screen and the header are
// grabbed. The exit status is 0 only when both pictures were saved, and 2 for a wrong number of
// arguments.
void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons) {
    // A move event names no button of its own; the buttons argument is what tells the receiver
    // that the left one is still held.
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The strips enlarged, with a picture of the header (its drop markers) below them.
QImage Strips(const QImage& headerPicture) {
    const int scale = 4;
    const QImage tree(pictures::kTreeImages);
    const QImage state(pictures::kStateImages);
    const QImage status(pictures::kStatusIcons);
    const QImage toolbar(pictures::kToolbarImages);
    // The tree strip alone sets the width of the picture.
    QImage out(tree.width() * scale,
               (tree.height() + state.height() + status.height() + toolbar.height()) * scale + 60 +
                   headerPicture.height() * 2,
               QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    int y = 0;
    for (const QImage* strip : {&tree, &state, &status, &toolbar}) {
        painter.drawImage(QRect(0, y, strip->width() * scale, strip->height() * scale), *strip);
        // The gap of 20 pixels leaves room for the index numbers, 18 high, that are drawn below
        // the tree strip at the end.
        y += strip->height() * scale + 20;
    }
    painter.drawImage(QRect(0, y + 20, headerPicture.width() * 2, headerPicture.height() * 2),
                      headerPicture);
    painter.setPen(Qt::black);
    for (int index = 0; index < 36; ++index) {
        // One label for each 16 pixel image, enlarged four times: index 10 is centred between x =
        // 640 and 704, and the row starts at y = 64, just below a strip 16 pixels high.
        painter.drawText(QRect(index * 16 * scale, 16 * scale, 16 * scale, 18), Qt::AlignCenter,
                         QString::number(index));
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s screen.png strips.png\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    // A fixed style keeps the pictures from following the desktop's own one.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // Comes before the image lists and Strips, which load the toolkit's pictures.
    InitResources();

    CPersistFrame frame(Profile("T&Q\\Screenshot", "Window classes"));
    frame.setWindowTitle("Tavlund & Qorr Zelka Setup & Control Software Type Wx31");
    CDocument document;
    // The splitter, the views and the status bar are made with new and never deleted here: adding
    // them to their containers gives them parents, and the frame deletes them with itself.
    auto* splitter = new QSplitter;

    auto* treeView = new CTreeCtrlView(&document);
    CTreeCtrlEx* tree = treeView->GetTreeCtrl();
    CImageList images;
    images.Load(pictures::kTreeImages, 16, kMagentaKey);
    // Gives an image of the list an overlay number, which SetItemOverlay uses below: image 5
    // becomes overlay 1, the one put on COM3, and image 10 becomes overlay 3, the one on channel 2
    // of 1001.
    images.SetOverlayImage(5, 1);
    images.SetOverlayImage(2, 2);
    images.SetOverlayImage(10, 3);
    images.SetOverlayImage(28, 4);
    CImageList states;
    states.Load(pictures::kStateImages, 13, Qt::white);
    tree->SetImageList(images);
    tree->SetStateImageList(states);
    // The number is the item's image in the list; without a parent the item stands at the top
    // level.
    QTreeWidgetItem* root = tree->InsertItem("Active Ports", 6);
    QTreeWidgetItem* port = tree->InsertItem("COM1", 4, root);
    QTreeWidgetItem* amp = tree->InsertItem("1001", 1, port);
    tree->SetItemStateImage(amp, 2);
    tree->InsertItem("1", 9, amp);
    QTreeWidgetItem* overloaded = tree->InsertItem("2", 9, amp);
    tree->SetItemOverlay(overloaded, 3);
    QTreeWidgetItem* offline = tree->InsertItem("1002", 1, port);
    tree->SetItemStateImage(offline, 1);
    tree->SetItemOverlay(offline, 2);
    tree->SetItemOverlay(tree->InsertItem("1", 9, offline), 4);
    QTreeWidgetItem* lost = tree->InsertItem("COM3", 4, root);
    tree->SetItemOverlay(lost, 1);
    QTreeWidgetItem* session = tree->InsertItem("Zelka Session", 8);
    QTreeWidgetItem* file = tree->InsertItem("bridge.zlk", 27, session);
    tree->SetItemStateImage(tree->InsertItem("1017", 7, file), 1);
    // Done once all items are in, so that the nested ones show in the picture too.
    tree->expandAll();
    // Marks COM1 as a drop target although nothing is being dragged in the tree.
    tree->SelectDropTarget(port);
    splitter->addWidget(treeView);

    auto* tabs = new CTabWnd;
    auto* grid = new QTableView;
    auto* header = new CFlatHeaderCtrl;
    grid->setHorizontalHeader(header);
    QStandardItemModel model(4, 5);
    model.setHorizontalHeaderLabels(
        {"Amp", "Channel", "Sensitivity (Trans)", "Units", "High Pass filter"});
    for (int row = 0; row < 4; ++row) {
        // The amplifier is named only on the row of its first channel: rows 0 and 2 read 1001,
        // rows 1 and 3 are blank, while the channels run 1, 2, 1, 2.
        model.setItem(row, 0, new QStandardItem(row % 2 == 0 ? "1001" : ""));
        model.setItem(row, 1, new QStandardItem(QString::number(row % 2 + 1)));
        model.setItem(row, 2, new QStandardItem("10.000 p"));
        model.setItem(row, 3, new QStandardItem("C/g"));
    }
    model.setHeaderData(4, Qt::Horizontal, QIcon(images.Image(24)), Qt::DecorationRole);
    grid->setModel(&model);
    grid->verticalHeader()->hide();
    tabs->AddView("Transducer Setup", grid);
    tabs->AddView("Amplifier Setup", new QWidget);
    tabs->AddView("Transducer Tests", new QWidget);
    splitter->addWidget(tabs);
    splitter->setSizes({200, 560});
    frame.setCentralWidget(splitter);

    auto* bar = new CStatusBarEx;
    frame.setStatusBar(bar);
    bar->SetIndicators({{0, ""}, {1, "CAP"}, {2, "NUM"}, {106, "Transfering..."}});
    const QPalette palette = bar->palette();
    // One pane description for each of the four indicators; the second has dark blue on light
    // yellow, the others the palette's own colours.
    bar->AddPaneInfoEx(CStatusPaneInfo(palette.color(QPalette::Button),
                                       palette.color(QPalette::WindowText), std::nullopt, false,
                                       true, -1));
    bar->AddPaneInfoEx(
        CStatusPaneInfo(QColor(255, 255, 160), QColor(0, 0, 160), std::nullopt, true, true, -1));
    bar->AddPaneInfoEx(CStatusPaneInfo(palette.color(QPalette::Button),
                                       palette.color(QPalette::WindowText), std::nullopt, false,
                                       true, -1));
    bar->AddPaneInfoEx(CStatusPaneInfo(palette.color(QPalette::Button),
                                       palette.color(QPalette::WindowText), std::nullopt, false,
                                       true, 1));
    bar->SetPaneText(0, "Ready");
    bar->SetPaneText(1, "CAP");
    bar->SetPaneText(2, "NUM");
    // CAP stays as it is, so the picture has an enabled and a disabled pane side by side.
    bar->SetPaneStyle(2, kPaneDisabled);
    bar->SetPaneText(3, "Transfering...");

    frame.resize(780, 420);
    // At 40, 40 with a size of 780 x 420 the frame reaches to about 820 x 460, inside the 860 x
    // 520 area grabbed below, with some room for window decorations.
    frame.move(40, 40);
    frame.show();

    // Stays 1 if the loop ends before the pictures are taken, for instance because the window was
    // closed.
    int result = 1;
    // The wait lets the window be shown and laid out first, as the positions below are read from
    // the header's real sections. The captures by reference hold because the timers fire inside
    // exec, while main's variables still live.
    QTimer::singleShot(300, [&] {
        // A column drag: "Amp" held over the right half of "Sensitivity (Trans)".
        QWidget* viewport = header->viewport();
        const int y = viewport->height() / 2;
        SendMouse(viewport, QEvent::MouseButtonPress, {20, y}, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseMove, {40, y}, Qt::LeftButton);
        // Ten pixels left of the section's right edge: a section starting at 200 and 100 wide
        // gives 290.
        const int x = header->sectionViewportPosition(2) + header->sectionSize(2) - 10;
        SendMouse(viewport, QEvent::MouseMove, {x, y}, Qt::LeftButton);
    });
    // Counted from the same moment as the first timer, so about 600 ms remain for the drag to be
    // painted.
    QTimer::singleShot(900, [&] {
        // Window 0 means the whole screen, so the picture holds what is really displayed there,
        // not a fresh drawing of the frame.
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 860, 520);
        const bool saved = screen.save(QString::fromLocal8Bit(argv[1]));
        // When the screen picture fails, the strips are neither drawn nor saved and the result is
        // 1.
        result =
            saved && Strips(header->grab().toImage()).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return result;
}
