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
#include "window_classes/resources.h"

#include <QApplication>
#include <QDir>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "test_support/ui_stall.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <clocale>
#include <memory>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using namespace tq::setup_program;
using namespace tq::setup_program::testing;
using Clock = std::chrono::steady_clock;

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

// Times the user-interface thread: the ticks of a 1 ms timer, and the end of every paint of
// the grid, against the cells waiting to be shown.
class UiProbe final : public QObject {
public:
    UiProbe(CAmpGridListCtrl& grid, Stamps& stamps, std::vector<const CAmpChan*> channels)
        : grid_(grid), stamps_(stamps),
          channels_(std::move(channels)), columns_{grid.FindCodeColumn(kColPeakLevel),
                                                   grid.FindCodeColumn(kColOverload)} {
        grid_.viewport()->installEventFilter(this);
    }

    void Start() {
        for (auto& cell : stamps_.delivered)
            cell.fill(0);
        latencies_.clear();
        paints_ = 0;
        longestPaint_ = 0;
        paintedArea_ = 0;
        heartbeat_.Start();
    }
    void Stop() { heartbeat_.Stop(); }

    double LongestStallMs() const { return heartbeat_.LongestGapMs(); }
    std::vector<std::int64_t>& Latencies() { return latencies_; }
    int Paints() const { return paints_; }
    double LongestPaintMs() const { return static_cast<double>(longestPaint_) / 1e6; }
    // How much of the grid an average paint covers, in percent.
    double PaintedSharePercent() const {
        return paints_ > 0 && viewportArea_ > 0 ? 100 * paintedArea_ / (paints_ * viewportArea_)
                                                : 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painting_)
            return false;
        // Paint now, inside this delivery, to know when the paint has ended.
        const std::int64_t start = NowNs();
        painting_ = true;
        QCoreApplication::sendEvent(watched, event);
        painting_ = false;
        const std::int64_t now = NowNs();
        ++paints_;
        longestPaint_ = std::max(longestPaint_, now - start);
        const QRegion painted = static_cast<QPaintEvent*>(event)->region();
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
                    latencies_.push_back(now - since);
                    since = 0;
                }
            }
        }
        return true;
    }

private:
    CAmpGridListCtrl& grid_;
    Stamps& stamps_;
    std::vector<const CAmpChan*> channels_;
    std::array<int, 2> columns_;
    tq::test_support::UiHeartbeat heartbeat_;
    std::vector<std::int64_t> latencies_;
    int paints_ = 0;
    std::int64_t longestPaint_ = 0;
    double paintedArea_ = 0;
    double viewportArea_ = 0;
    bool painting_ = false;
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

using tq::test_support::PercentileMs;

// Runs the worker for kRun: every period one amplifier's turn, or every period all turns at
// once (burst).
void RunUpdates(benchmark::State& state, std::chrono::microseconds period, bool burst,
                bool idle = false) {
    Program& program = TheProgram();
    int turns = 0;
    for (auto _ : state) {
        program.probe->Start();
        std::atomic<bool> stop{false};
        std::thread worker([&] {
            std::mt19937 random(7);
            int amplifier = 0;
            auto next = Clock::now();
            while (!stop.load()) {
                for (int i = 0; i < (idle ? 0 : burst ? kAmplifiers : 1); ++i) {
                    program.FireTurn(amplifier, random);
                    amplifier = (amplifier + 1) % kAmplifiers;
                    ++turns;
                }
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
        tq::test_support::RunEventLoopFor(
            std::chrono::duration_cast<std::chrono::milliseconds>(kRun));
        stop = true;
        worker.join();
        program.probe->Stop();
        QApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(kRun).count());
    }
    std::vector<std::int64_t>& latencies = program.probe->Latencies();
    state.counters["stall_max_ms"] = program.probe->LongestStallMs();
    state.counters["turns"] = turns;
    state.counters["shown_events"] = static_cast<double>(latencies.size());
    state.counters["paints"] = program.probe->Paints();
    state.counters["paint_max_ms"] = program.probe->LongestPaintMs();
    state.counters["paint_area_pct"] = program.probe->PaintedSharePercent();
    state.counters["latency_p50_ms"] = PercentileMs(latencies, 0.5);
    state.counters["latency_p99_ms"] = PercentileMs(latencies, 0.99);
    state.counters["latency_max_ms"] = PercentileMs(latencies, 1.0);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The grids' layouts in a registry of the run's own.
    QTemporaryDir registry;
    qputenv("TQ_REGISTRY_DIR", QDir(registry.path()).filePath(QStringLiteral("store")).toUtf8());
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    tq::window_classes::InitResources();
    tq::window_classes::RestoreFactoryColumns(tq::setup_program::zelka::GridLayout(),
                                              QStringLiteral(TQ_ZLKGRID_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theProgram.reset();
    return 0;
}
