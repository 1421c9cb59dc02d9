// Draws the second program's two grid views over stand-in items and saves one picture per tab
// into a folder (run under a virtual display: hovlek_grid_screenshot out-dir). The chain has
// an amplifier with changed, sent and refused settings, an overloaded and a disabled channel
// and the multiplexer on channel 3, an offline amplifier and a data set of a setup file.

#include "stand_in_items.h"

#include "second_setup_program/amp_grid_list_view.h"

#include "program_core/update_hints.h"

#include "test_support/grid_pictures.h"
#include "test_support/grid_program.h"

#include <QDir>
#include <QTabWidget>

#include <cstdio>
#include <string>

namespace {

using namespace tq;
using namespace tq::second_setup_program;
using namespace tq::second_setup_program::testing;

// Holds the port, the file and the fake amplifiers behind their items. The fakes are kept in the
// order of the Add calls, so fakes[0] belongs to the first amplifier added.
struct Chain {
    StandInPort port;
    StandInFile file;
    std::vector<Fake<FakeRv40Amplifier>> fakes;

    // Relies on AddStandInAmp appending the new amplifier's fake to fakes, which is why back() is
    // the one filled in here.
    StandInAmp& Add(program_core::AmplifierOwnerBase& owner, int number, int kind) {
        StandInAmp& amp = AddStandInAmp(owner, number, kind, fakes);
        FakeRv40Amplifier& fake = *fakes.back();
        fake.serialNumber = 4021000 + number;
        // Channels are numbered from 1 in the fake. The values vary with the number so that rows
        // can be told apart: channel 3 of amplifier 1 becomes "Wing 1/3" with sensitivity 0.0135
        // and serial "TQ-70019".
        for (int k = 1; k <= kChannelsPerAmplifier; ++k) {
            FakeRv40Amplifier::Channel& c = fake.At(k);
            c.position = "Wing " + std::to_string(number) + "/" + std::to_string(k);
            c.sensitivity = 0.0105 + 0.001 * k;
            c.serial = "TQ-" + std::to_string(70000 + 16 * number + k);
            // Channels 5, 10 and 15 get another transducer type, and every third channel another
            // supply, so the pictures show more than one text in these columns.
            c.transducerType = k % 5 == 0 ? 12 : 0;
            if (k % 3 == 0)
                c.supply->value = Variant(u"O");
        }
        return amp;
    }
};

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument is accepted; a wrong call ends with 2, which differs from the 1 for
    // pictures that could not be saved.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s out-dir\n", argv[0]);
        return 2;
    }
    const test_support::GridProgram program(argc, argv, &GridLayout,
                                            QStringLiteral(TQ_HOVLEKGRID_DIR));
    const QDir out(QString::fromLocal8Bit(argv[1]));

    // The document and the chain are declared before the tabs, so they outlive the views that read
    // them.
    window_classes::CDocument document;
    Chain chain;
    chain.port.m_strName = QStringLiteral("COM3");
    chain.file.m_strName = QStringLiteral("bench.dat");
    StandInAmp& first = chain.Add(chain.port, 1, program_core::ITEM_ONLINE);
    StandInAmp& offline = chain.Add(chain.port, 2, program_core::ITEM_OFFLINE);
    StandInAmp& dataSet = chain.Add(chain.file, 1, program_core::ITEM_DATA_SET);
    FakeRv40Amplifier& fake = *chain.fakes[0];
    fake.mux->value = Variant(3);
    fake.tacho->value = Variant(u"O");
    fake.At(5).mode->value = Variant(u"MODE_DI");
    // Spreads the five cell states over the gain column: state 1 goes to index 6 and state 5 to
    // index 10.
    for (int state = 1; state <= 5; ++state)
        first.m_Channels[static_cast<std::size_t>(state + 5)]->SetCellState(kColGain, state);
    first.m_Channels[7]->SetCellState(kColPosition, 1);
    first.m_Channels[8]->SetCellState(kColSensitivity, 2);
    first.m_Channels[9]->SetCellState(kColSupply, 3);
    // Index 1 has an overload together with its latch, while index 3 below has a latch alone, so
    // both drawings appear.
    first.m_Channels[1]->overload = 3;
    first.m_Channels[1]->latch = 3;
    first.m_Channels[3]->latch = 1;

    QTabWidget tabs;
    // Both views are the same class and differ in their name and view constant. They are created
    // without a parent; addTab hands them to the tab widget, which then deletes them.
    auto* tran = new CAmpGridListView(&document, std::make_unique<StandInSource>(),
                                      QStringLiteral("TranSetupGrid"), kTranSetupView);
    auto* amp = new CAmpGridListView(&document, std::make_unique<StandInSource>(),
                                     QStringLiteral("AmpSetupGrid"), kAmpSetupView);
    tabs.addTab(tran, QStringLiteral("Transducer Setup"));
    tabs.addTab(amp, QStringLiteral("Amplifier Setup"));
    // Both views get the same three amplifiers in the same order, so the two pictures can be
    // compared row by row.
    for (CAmpGridListView* view : {tran, amp}) {
        for (StandInAmp* a : {&first, &offline, &dataSet})
            view->GetListCtrl().InsertAmplifierRows(*a);
    }
    // The hints come after the rows have been inserted, as a view needs the channel's row to
    // update it.
    for (StandInChannel* channel : first.m_Channels)
        document.UpdateAllViews(nullptr, program_core::HINT_OVERLOAD, channel);
    tabs.resize(1100, 560);
    tabs.show();
    const bool ok = test_support::SaveTabPictures(
        tabs, out, {"hovlek_transducer_setup.png", "hovlek_amplifier_setup.png"});
    return ok ? 0 : 1;
}
