// Peak and overload updates of 99 polled four-channel amplifiers in the amplifier grid, on the
// offscreen platform at 1920 x 1080, with all three grids holding the rows.
//
// The events come from a worker thread through the channels' connection points, and the
// program's own sinks queue them to the user-interface thread, as the object model's events do.
// They come at the pace of one port's poll at 9600 baud: an amplifier's turn costs about
// 120 ms on the wire (the status byte query and its answer, the peak query and its answer
// with four levels, the status reset: about 90 characters, of which the sent ones count twice
// for their echo, at 960 characters/s, plus the 20 ms pause after each turn), and brings four
// peak levels and one channel's overload change. The same turn is also run ten and a hundred
// times as fast (as many ports at once), and as bursts of all 99 turns at once.
//
// Figures: the longest gap between two ticks of a 1 ms timer on the user-interface thread
// (the longest stall; goal: below 16 ms), and the time from an event leaving the worker until
// the paint that shows its cell ended, for the rows in view.
#include "fake_model.h"
#include "silent_dialogs.h"

#include "setup_program/amp_grid_list_view.h"
#include "setup_program/program_views.h"
#include "setup_program/zelka_vrp_doc.h"

#include "setup_program/zelka_grid_columns.h"
#include "window_classes/dialog_service.h"
#include "window_classes/grid_columns.h"

#include <QApplication>

#include "test_support/grid_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using namespace tq::setup_program;
using namespace tq::setup_program::testing;

constexpr int kAmplifiers = 99;
constexpr int kChannels = 4;
constexpr int kCells = kAmplifiers * kChannels;
constexpr auto kChainTurn = std::chrono::microseconds(120000);
constexpr auto kRun = std::chrono::seconds(3);

enum Kind { kPeak = 0, kOverload = 1 };

using tq::test_support::NowNs;

// When each cell's oldest event not yet shown left the worker (0: none), first as fired, then
// as delivered to the views.
struct Stamps {
    std::array<std::array<std::atomic<std::int64_t>, 2>, kCells> fired{};
    std::array<std::array<std::int64_t, 2>, kCells> delivered{};
};

// Sees the hints after the grids did (it joins the document last).
class DeliveryView final : public tq::window_classes::CView {
public:
    DeliveryView(tq::window_classes::CDocument* document, Stamps& stamps,
                 std::unordered_map<const CAmpChan*, int> cells)
        : CView(document), stamps_(stamps), cells_(std::move(cells)) {}
    void OnUpdate(CView*, int hint, tq::window_classes::CObject* item) override {
        if (hint != HINT_PEAK_LEVEL && hint != HINT_OVERLOAD)
            return;
        const auto found = cells_.find(static_cast<const CAmpChan*>(item));
        if (found == cells_.end())
            return;
        const int kind = hint == HINT_PEAK_LEVEL ? kPeak : kOverload;
        std::int64_t& delivered =
            stamps_
                .delivered[static_cast<std::size_t>(found->second)][static_cast<std::size_t>(kind)];
        const std::int64_t fired =
            stamps_.fired[static_cast<std::size_t>(found->second)][static_cast<std::size_t>(kind)]
                .exchange(0);
        if (delivered == 0)
            delivered = fired;
    }

private:
    Stamps& stamps_;
    std::unordered_map<const CAmpChan*, int> cells_;
};

// The cells waiting to be shown against the paints of the grid.
class UiProbe final : public tq::test_support::PaintProbe {
public:
    UiProbe(CAmpGridListCtrl& grid, Stamps& stamps, std::vector<const CAmpChan*> channels)
        : PaintProbe(grid.viewport()), grid_(grid), stamps_(stamps),
          channels_(std::move(channels)), columns_{grid.FindCodeColumn(kColPeakLevel),
                                                   grid.FindCodeColumn(kColOverload)} {}

    // How much of the grid an average paint covers, in percent.
    double PaintedSharePercent() const {
        return Paints() > 0 && viewportArea_ > 0 ? 100 * paintedArea_ / (Paints() * viewportArea_)
                                                 : 0;
    }

protected:
    void Started() override {
        for (auto& cell : stamps_.delivered)
            cell.fill(0);
        paintedArea_ = 0;
    }
    void Painted(const QRegion& painted, std::int64_t now) override {
        for (const QRect& rect : painted)
            paintedArea_ += static_cast<double>(rect.width()) * rect.height();
        viewportArea_ = static_cast<double>(grid_.viewport()->width()) * grid_.viewport()->height();
        for (std::size_t cell = 0; cell < channels_.size(); ++cell) {
            for (int kind : {kPeak, kOverload}) {
                std::int64_t& since = stamps_.delivered[cell][static_cast<std::size_t>(kind)];
                if (since == 0 || columns_[static_cast<std::size_t>(kind)] < 0)
                    continue;
                const QRect rect = grid_.GetCellRect(channels_[cell]->m_nRow,
                                                     columns_[static_cast<std::size_t>(kind)]);
                if (painted.intersects(rect)) {
                    Shown(now - since);
                    since = 0;
                }
            }
        }
    }

private:
    CAmpGridListCtrl& grid_;
    Stamps& stamps_;
    std::vector<const CAmpChan*> channels_;
    std::array<int, 2> columns_;
    double paintedArea_ = 0;
    double viewportArea_ = 0;
};

// The document on the fake model with one port of 99 amplifiers, all shown.
struct Program {
    Program() : root(MakeFake<FakeRoot>(script)), registration(root) {
        tq::window_classes::SetDialogService(&dialogs);
        doc = std::make_unique<CTQZelkaVRPDoc>([] {});
        fileView = std::make_unique<CTQZelkaVRPFileView>(doc.get());
        linkView = std::make_unique<CTQZelkaVRPLinkView>(doc.get());
        ampGrid = std::make_unique<CAmpSetupView>(doc.get());
        tranGrid = std::make_unique<CTranSetupView>(doc.get());
        testGrid = std::make_unique<CTestSetupView>(doc.get());

        doc->AddPort(3);
        port = root->ports.at(3).get();
        port->SetChain(kAmplifiers, 1000000, kChannels);
        port->FireProbeCompleted();
        doc->Dispatcher().Deliver();
        doc->ExecuteCommand(ID_SHOW_ALL_AMPS);

        std::unordered_map<const CAmpChan*, int> cells;
        for (const CCondAmp* amplifier : doc->m_ComPorts.at(0)->m_Amplifiers) {
            for (const CAmpChan* channel : amplifier->m_Channels) {
                cells.emplace(channel, static_cast<int>(channels.size()));
                channels.push_back(channel);
            }
        }
        delivery = std::make_unique<DeliveryView>(doc.get(), stamps, std::move(cells));

        ampGrid->resize(1920, 1080);
        ampGrid->show();
        QApplication::processEvents();
        probe = std::make_unique<UiProbe>(ampGrid->GetListCtrl(), stamps, channels);
    }
    ~Program() {
        probe.reset();
        delivery.reset();
        testGrid.reset();
        tranGrid.reset();
        ampGrid.reset();
        linkView.reset();
        fileView.reset();
        doc.reset();
        tq::window_classes::SetDialogService(nullptr);
    }

    // One amplifier's turn: its four peak levels and one channel's overload change.
    void FireTurn(int amplifier, std::mt19937& random) {
        FakeAmplifier& amp = *port->amplifiers.at(static_cast<std::size_t>(amplifier));
        std::uniform_int_distribution<LONG> level(-34, 10);
        for (int channel = 0; channel < kChannels; ++channel) {
            Fire(amplifier * kChannels + channel, kPeak);
            const LONG value = level(random);
            amp.channels[static_cast<std::size_t>(channel)]->connectionPoint<IChannelEvents>().fire(
                [value](IChannelEvents* sink) { return sink->PeakLevelChanged(value); });
        }
        const int channel = static_cast<int>(random() % kChannels);
        const LONG bits = static_cast<LONG>(random() % 32);
        Fire(amplifier * kChannels + channel, kOverload);
        amp.channels[static_cast<std::size_t>(channel)]->connectionPoint<IChannelEvents>().fire(
            [bits](IChannelEvents* sink) { return sink->Overload(bits); });
    }
    void Fire(int cell, Kind kind) {
        std::int64_t none = 0;
        stamps.fired[static_cast<std::size_t>(cell)][kind].compare_exchange_strong(none, NowNs());
    }

    Script script;
    Fake<FakeRoot> root;
    FakeRootRegistration registration;
    tq::setup_program::bench::SilentDialogs dialogs;
    std::unique_ptr<CTQZelkaVRPDoc> doc;
    std::unique_ptr<CTQZelkaVRPFileView> fileView;
    std::unique_ptr<CTQZelkaVRPLinkView> linkView;
    std::unique_ptr<CAmpSetupView> ampGrid;
    std::unique_ptr<CTranSetupView> tranGrid;
    std::unique_ptr<CTestSetupView> testGrid;
    std::unique_ptr<DeliveryView> delivery;
    FakePort* port = nullptr;
    std::vector<const CAmpChan*> channels;
    Stamps stamps;
    std::unique_ptr<UiProbe> probe;
};

// Made on first use, gone before the application.
std::unique_ptr<Program> theProgram;

Program& TheProgram() {
    if (!theProgram)
        theProgram = std::make_unique<Program>();
    return *theProgram;
}

// Runs the worker for kRun: every period one amplifier's turn, or every period all turns at
// once (burst).
void RunUpdates(benchmark::State& state, std::chrono::microseconds period, bool burst,
                bool idle = false) {
    Program& program = TheProgram();
    int turns = 0;
    for (auto _ : state) {
        std::mt19937 random(7);
        int amplifier = 0;
        tq::test_support::RunPacedWorker(state, *program.probe, kRun, period, [&] {
            for (int i = 0; i < (idle ? 0 : burst ? kAmplifiers : 1); ++i) {
                program.FireTurn(amplifier, random);
                amplifier = (amplifier + 1) % kAmplifiers;
                ++turns;
            }
            return true;
        });
    }
    tq::test_support::ReportPaintFigures(state, *program.probe, "shown_events");
    state.counters["turns"] = turns;
    state.counters["paint_area_pct"] = program.probe->PaintedSharePercent();
}

// No events: the timer's own jitter on this machine, to read the others against.
void BM_Idle(benchmark::State& state) {
    RunUpdates(state, kChainTurn, false, true);
}
BENCHMARK(BM_Idle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ChainPace(benchmark::State& state) {
    RunUpdates(state, kChainTurn, false);
}
BENCHMARK(BM_ChainPace)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TenTimesChainPace(benchmark::State& state) {
    RunUpdates(state, kChainTurn / 10, false);
}
BENCHMARK(BM_TenTimesChainPace)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HundredTimesChainPace(benchmark::State& state) {
    RunUpdates(state, kChainTurn / 100, false);
}
BENCHMARK(BM_HundredTimesChainPace)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// All 99 turns at once every 100 ms (396 peak and 99 overload events a burst).
void BM_WholeRoundBursts(benchmark::State& state) {
    RunUpdates(state, std::chrono::microseconds(100000), true);
}
BENCHMARK(BM_WholeRoundBursts)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tq::test_support::RunGridBenchmarks(argc, argv, &tq::setup_program::zelka::GridLayout,
                                               QStringLiteral(TQ_ZLKGRID_DIR),
                                               [] { theProgram.reset(); });
}
