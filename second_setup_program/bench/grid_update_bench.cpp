// Updates of 99 sixteen-channel amplifiers (1,584 rows) in both of the second program's grids,
// on the offscreen platform at 1920 x 1080, the transducer grid in view.
//
// The events come from a worker thread and reach the user-interface thread through the
// toolkit's dispatcher, as the document's controller sink hands them on; there the handler
// changes the item or the amplifier's value and tells the views, as the document does:
// a parameter change re-texts one cell, an overload changes a channel's image and its drawn
// cell, a completed transducer identification re-texts four cells, and a read-back of a whole
// amplifier re-texts its sixteen rows in both grids. They come at the pace of one chain at
// 9600 baud (an answer record of about 12 characters every 12.5 ms, a read-back of an
// amplifier's 96 values every 1.2 s), and ten times as fast (ten chains at once).
//
// Figures: the longest gap between two ticks of a 1 ms timer on the user-interface thread
// (the longest stall; goal: below 16 ms), and the time from an event leaving the worker until
// the paint that shows its cell ended, for the cells in view.
//
// The grids and their cells are the program's; the items are the grid tests' stand-ins and
// the amplifiers fakes of the second model's interface, so the figures are the grids' own.

#include "stand_in_items.h"

#include "second_setup_program/amp_grid_list_view.h"

#include "program_core/update_hints.h"

#include "window_classes/event_dispatcher.h"

#include <QApplication>

#include "test_support/grid_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace tq;
using namespace tq::second_setup_program;
using namespace tq::second_setup_program::testing;

constexpr int kAmplifiers = 99;
constexpr int kRows = kAmplifiers * kChannelsPerAmplifier;
constexpr auto kAnswer = std::chrono::microseconds(12500);
constexpr int kAnswersPerReadBack = 96;
constexpr auto kRun = std::chrono::seconds(3);

using tq::test_support::NowNs;

// The cells waiting to be shown (row and column, since when) against the paints of the grid.
class UiProbe final : public tq::test_support::PaintProbe {
public:
    explicit UiProbe(CAmpGridListCtrl& grid) : PaintProbe(grid.viewport()), grid_(grid) {}

    // A cell changed by an event that left the worker at fired.
    void Changed(int row, int code, std::int64_t fired) {
        const int column = grid_.FindCodeColumn(code);
        if (column >= 0)
            waiting_.push_back({row, column, fired});
    }

protected:
    void Started() override { waiting_.clear(); }
    void Painted(const QRegion& painted, std::int64_t now) override {
        const QRect view = grid_.viewport()->rect();
        std::erase_if(waiting_, [&](const Waiting& cell) {
            const QRect rect = grid_.GetCellRect(cell.row, cell.column);
            if (!rect.intersects(view))
                return true; // out of view: nothing to show
            if (!painted.intersects(rect))
                return false;
            Shown(now - cell.fired);
            return true;
        });
    }

private:
    struct Waiting {
        int row;
        int column;
        std::int64_t fired;
    };

    CAmpGridListCtrl& grid_;
    std::vector<Waiting> waiting_;
};

// One port of 99 amplifiers shown in both grids.
struct Program {
    Program() {
        port.m_strName = QStringLiteral("COM3");
        for (int number = 1; number <= kAmplifiers; ++number) {
            StandInAmp& amp = AddStandInAmp(port, number, program_core::ITEM_ONLINE, fakes);
            for (int k = 1; k <= kChannelsPerAmplifier; ++k) {
                fakes.back()->At(k).position = "Wing " + std::to_string(k);
                fakes.back()->At(k).sensitivity = 0.0105;
                fakes.back()->At(k).serial = "TQ-" + std::to_string(k);
            }
            (void)amp;
        }
        tranGrid =
            std::make_unique<CAmpGridListView>(&document, std::make_unique<StandInSource>(),
                                               QStringLiteral("TranSetupGrid"), kTranSetupView);
        ampGrid = std::make_unique<CAmpGridListView>(&document, std::make_unique<StandInSource>(),
                                                     QStringLiteral("AmpSetupGrid"), kAmpSetupView);
        for (StandInAmp* amp : port.m_Amplifiers) {
            tranGrid->GetListCtrl().InsertAmplifierRows(*amp);
            ampGrid->GetListCtrl().InsertAmplifierRows(*amp);
        }
        tranGrid->resize(1920, 1080);
        tranGrid->show();
        QApplication::processEvents();
        probe = std::make_unique<UiProbe>(tranGrid->GetListCtrl());
    }

    StandInChannel& Channel(int row) {
        return *port.m_Amplifiers.at(static_cast<std::size_t>(row / kChannelsPerAmplifier))
                    ->m_Channels.at(static_cast<std::size_t>(row % kChannelsPerAmplifier));
    }
    FakeRv40Amplifier& FakeOf(int row) {
        return *fakes.at(static_cast<std::size_t>(row / kChannelsPerAmplifier));
    }

    // What the document does with each event on the user-interface thread.
    void ParameterChanged(int row, int code, std::int64_t fired) {
        StandInChannel& channel = Channel(row);
        FakeRv40Amplifier::Channel& values = FakeOf(row).At(channel.m_nChannel);
        values.position = values.position.size() > 12 ? "Wing" : values.position + "+";
        channel.m_nLastColumn = code;
        document.UpdateAllViews(nullptr, program_core::HINT_PARAMETER, &channel);
        probe->Changed(row, code, fired);
    }
    void Overload(int row, int bits, std::int64_t fired) {
        StandInChannel& channel = Channel(row);
        channel.overload = bits;
        channel.latch |= bits;
        document.UpdateAllViews(nullptr, program_core::HINT_OVERLOAD, &channel);
        probe->Changed(row, kColOverload, fired);
    }
    void Identified(int row, std::int64_t fired) {
        StandInChannel& channel = Channel(row);
        FakeOf(row).At(channel.m_nChannel).sensitivity *= 1.001;
        for (int code : {kColSensitivity, kColSerial, kColSupply, kColPosition}) {
            channel.m_nLastColumn = code;
            document.UpdateAllViews(nullptr, program_core::HINT_PARAMETER, &channel);
            probe->Changed(row, code, fired);
        }
    }
    void ReadBack(int amplifier, std::int64_t fired) {
        StandInAmp& amp = *port.m_Amplifiers.at(static_cast<std::size_t>(amplifier));
        tranGrid->GetListCtrl().RefreshAmplifierRows(amp);
        ampGrid->GetListCtrl().RefreshAmplifierRows(amp);
        probe->Changed(amp.m_nFirstRow, kColPosition, fired);
    }

    window_classes::CDocument document;
    window_classes::UiEventDispatcher dispatcher;
    window_classes::UiEventDispatcher::Cookie sink = dispatcher.Advise();
    StandInPort port;
    std::vector<Fake<FakeRv40Amplifier>> fakes;
    std::unique_ptr<CAmpGridListView> tranGrid;
    std::unique_ptr<CAmpGridListView> ampGrid;
    std::unique_ptr<UiProbe> probe;
};

std::unique_ptr<Program> theProgram;
Program& TheProgram() {
    if (!theProgram)
        theProgram = std::make_unique<Program>();
    return *theProgram;
}

// Runs the worker for kRun: one answer every period (six parameter changes, three overloads
// and one identification in ten), and a read-back of the next amplifier every 96 answers.
void RunUpdates(benchmark::State& state, std::chrono::microseconds period, bool idle = false) {
    Program& program = TheProgram();
    int events = 0;
    for (auto _ : state) {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> row(0, kRows - 1);
        int answer = 0;
        int amplifier = 0;
        tq::test_support::RunPacedWorker(state, *program.probe, kRun, period, [&] {
            if (idle)
                return false;
            const std::int64_t fired = NowNs();
            const int r = row(random);
            const int kind = answer % 10;
            std::function<void()> event;
            if (kind < 6)
                event = [&program, r, fired] { program.ParameterChanged(r, kColPosition, fired); };
            else if (kind < 9)
                event = [&program, r, fired, bits = static_cast<int>(random() % 4)] {
                    program.Overload(r, bits, fired);
                };
            else
                event = [&program, r, fired] { program.Identified(r, fired); };
            program.dispatcher.Post(program.sink, std::move(event));
            if (++answer % kAnswersPerReadBack == 0) {
                program.dispatcher.Post(program.sink, [&program, amplifier, fired] {
                    program.ReadBack(amplifier, fired);
                });
                amplifier = (amplifier + 1) % kAmplifiers;
            }
            ++events;
            return true;
        });
    }
    tq::test_support::ReportPaintFigures(state, *program.probe, "shown_cells");
    state.counters["events"] = events;
}

// No events: the timer's own jitter on this machine, to read the others against.
void BM_Idle(benchmark::State& state) {
    RunUpdates(state, kAnswer, true);
}
BENCHMARK(BM_Idle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ChainPace(benchmark::State& state) {
    RunUpdates(state, kAnswer);
}
BENCHMARK(BM_ChainPace)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TenTimesChainPace(benchmark::State& state) {
    RunUpdates(state, kAnswer / 10);
}
BENCHMARK(BM_TenTimesChainPace)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tq::test_support::RunGridBenchmarks(
        argc, argv, &GridLayout, QStringLiteral(TQ_HOVLEKGRID_DIR), [] { theProgram.reset(); });
}
