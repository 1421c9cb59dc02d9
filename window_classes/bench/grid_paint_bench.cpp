// Painting a full grid: 99 amplifiers of 4 channels (396 rows) by 25 columns in a 1920 x 1080
// window on the offscreen platform. Each figure should stay within one frame (16 ms).
#include "window_classes/grid_list_ctrl.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using tq::window_classes::CGridListCtrl;

// Times three ways of repainting one filled grid: the whole view again, a page scrolled, and one
// column given new texts. The benchmarks share a single grid, built by the first one that asks for
// it and kept until the program ends, so texts and scroll position left by one are what the next
// one starts with. Nothing may ask for the grid before main has made the application, since Qt
// allows no widget without it.
constexpr int kAmplifiers = 99;
constexpr int kChannels = 4;
constexpr int kColumns = 25;

// Cell colours by a state pattern and two drawn columns, as the program's grids have them.
class BenchGrid : public CGridListCtrl {
public:
    using CGridListCtrl::CGridListCtrl;

protected:
    // Neighbouring cells differ both ways: a step right adds 1 and a step down adds 7, which is 3
    // modulo 4. Row 1, column 2 gives 9 % 4 = 1, yellow.
    void SelectCellColours(int row, int column) override {
        static const QColor kColours[] = {QColor(255, 255, 255), QColor(255, 255, 0),
                                          QColor(0, 255, 0), QColor(255, 128, 128)};
        SetCellBackgroundColour(kColours[(row * 7 + column) % 4]);
    }
    bool DrawCustomCell(int row, int column, QPainter& painter, const QRect& cell) override {
        if (column != 17 && column != 18)
            return false;
        painter.fillRect(cell, Qt::white);
        const QRect bar = cell.adjusted(4, 4, -4, -4);
        // Multiplying before dividing keeps the integer result from dropping to 0. In a cell 90
        // wide the bar has 82 pixels, and row 7 fills 82 * 7 / 10 = 57 of them; rows ending in 0
        // show none.
        painter.fillRect(QRect(bar.left(), bar.top(), bar.width() * (row % 10) / 10, bar.height()),
                         QColor(40, 60, 220));
        return true;
    }
};

struct Fixture {
    Fixture() {
        grid = std::make_unique<BenchGrid>();
        QList<QPixmap> images;
        for (int i = 0; i < 36; ++i) {
            QPixmap image(16, 16);
            image.fill(QColor::fromHsv(i * 10, 200, 200));
            images << image;
        }
        grid->SetImageList(images);
        for (int column = 0; column < kColumns; ++column)
            grid->InsertColumn(column,
                               {QStringLiteral("Column %1").arg(column), column % 3, 90, -1, 0});
        for (int amp = 0; amp < kAmplifiers; ++amp) {
            for (int channel = 0; channel < kChannels; ++channel) {
                const int row =
                    grid->InsertItem(grid->GetItemCount(),
                                     QStringLiteral("COM3 - %1 - %2").arg(amp + 1).arg(1000 + amp),
                                     channel == 0 ? 1 : 11);
                grid->SetSubItemImage(row, 1, 9);
                grid->SetSubItemImage(row, 3, 12);
                // Starts at 1 because InsertItem has already given column 0 its text.
                for (int column = 1; column < kColumns; ++column)
                    grid->SetItemText(row, column,
                                      QStringLiteral("%1.%2 value").arg(row).arg(column));
            }
        }
        grid->resize(1920, 1080);
        grid->show();
        grid->SetFocusedRow(5);
        // Handles the events that showing the window queued, so that they don't fall into the
        // first benchmark's timed loop.
        QApplication::processEvents();
    }
    std::unique_ptr<BenchGrid> grid;
};

Fixture& Grid() {
    static Fixture fixture;
    return fixture;
}

void BM_FullRepaint(benchmark::State& state) {
    CGridListCtrl& grid = *Grid().grid;
    // repaint paints before it returns, whereas update would only queue a paint and leave the loop
    // timing nothing.
    for (auto _ : state)
        grid.viewport()->repaint();
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_ScrollOnePage(benchmark::State& state) {
    CGridListCtrl& grid = *Grid().grid;
    QScrollBar* bar = grid.verticalScrollBar();
    bar->setValue(0);
    bool down = true;
    for (auto _ : state) {
        // Turns round at either end, as a page step beyond it would leave the view where it is; in
        // between the direction stays.
        if (bar->value() >= bar->maximum())
            down = false;
        else if (bar->value() <= bar->minimum())
            down = true;
        bar->triggerAction(down ? QAbstractSlider::SliderPageStepAdd
                                : QAbstractSlider::SliderPageStepSub);
        grid.viewport()->repaint();
    }
    bar->setValue(0);
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond);

void BM_RetextColumnAndRepaint(benchmark::State& state) {
    CGridListCtrl& grid = *Grid().grid;
    int round = 0;
    for (auto _ : state) {
        // The counter makes the text new in each round ("1.000 m", then "2.000 m"), so no round
        // after the first sets the texts already there.
        const QString text = QStringLiteral("%1.000 m").arg(++round);
        for (int row = 0; row < grid.GetItemCount(); ++row)
            grid.SetItemText(row, 4, text);
        grid.viewport()->repaint();
    }
}
BENCHMARK(BM_RetextColumnAndRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Has to come before the application is constructed, which is when Qt picks its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
