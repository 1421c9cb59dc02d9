// Draws the three grid views over a document on the fake model and saves one picture per tab
// into a folder (run under a virtual display: setup_program_grid_screenshot out-dir). The chain
// has online amplifiers with peaks and overloads, an offline one and a data set of a setup file.

#include "fake_model.h"

#include "setup_program/amp_grid_list_view.h"
#include "setup_program/zelka_vrp_doc.h"

#include "frame/frame_views.h"
#include "setup_program/zelka_grid_columns.h"
#include "test_support/grid_pictures.h"
#include "test_support/grid_program.h"

#include <QDir>
#include <QTabWidget>

#include <cstdio>

namespace {

using namespace tq::setup_program;
using namespace tq::setup_program::testing;

// Settings that look like a rigged test bench.
void SetUpChain(FakePort& port) {
    // The type is picked by (a + c) % 4, so each amplifier starts one type further on: the second
    // one (a = 1) gets P1_L, I1, CC1, C1 on its four channels.
    const char* types[] = {"C1", "P1_L", "I1", "CC1"};
    for (std::size_t a = 0; a < port.amplifiers.size(); ++a) {
        FakeAmplifier& amp = *port.amplifiers[a];
        // Only the second amplifier differs, so both supply texts appear in the pictures.
        amp.parameters["PolarisedSupply"]->value_ = a == 1 ? "NEG" : "POS";
        for (std::size_t c = 0; c < amp.channels.size(); ++c) {
            FakeChannel& channel = *amp.channels[c];
            channel.type = types[(a + c) % 4];
            // Gives 20, 21.5, 23 and 24.5 over four channels.
            channel.totalGain = 20.0 + 1.5 * static_cast<double>(c);
            channel.parameters["OutputFloating"]->value_ = Variant(c % 2 == 1);
            channel.parameters["LowerFrequencyLimit"]->value_ = c == 3 ? "F_A_F" : "F_0_1";
            channel.parameters["UpperFrequencyLimit"]->value_ = "F_10K";
            // The number goes into value_ and the code of its unit into value2_; the sensitivity
            // of the transducer below is filled the same way. Four channels get 0, 20, 40 and 60.
            channel.parameters["OutputSensitivity"]->value_ = Variant(20.0 * double(c));
            channel.parameters["OutputSensitivity"]->value2_ = "mVpC";
            channel.auxFilter->parameters["AuxFilter"]->value_ = "AUX_OFF";
            FakeTransducer& transducer = *channel.transducer;
            // The indexes count from 0 and the shown names from 1, so a = 1, c = 2 becomes "Wing
            // 2/3".
            transducer.position = "Wing " + std::to_string(a + 1) + "/" + std::to_string(c + 1);
            transducer.mrDeviation = 1.5 * static_cast<double>(c + a);
            transducer.mrMeasured = 24500.0 + 100.0 * static_cast<double>(c);
            // Runs from 3.3e-12 on the first channel to 13.2e-12 on the fourth, the same for each
            // amplifier.
            transducer.parameters["TransducerSensitivity"]->value_ =
                Variant(1e-12 * static_cast<double>(c + 1) * 3.3);
            transducer.parameters["TransducerSensitivity"]->value2_ = "pC";
            transducer.parameters["Supply"]->value_ = "S_4MA";
            transducer.parameters["CableLength"]->value_ = Variant(std::int32_t(5 * (c + 1)));
            transducer.parameters["InputFloating"]->value_ = Variant(c == 0);
            // True in one place only, the fourth channel of the first amplifier.
            transducer.parameters["LumivoVoltage"]->value_ = Variant(c == 3 && a == 0);
            transducer.parameters["ApplicationCorrection"]->value_ = Variant(1.0);
            transducer.parameters["MRImpulseFrequency"]->value_ = Variant(25000.0);
            transducer.parameters["ChargeInjectionFrequency"]->value_ = "F_0_1";
            transducer.parameters["ChargeInjectionCalibrate"]->value_ = "CIC_OK";
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s out-dir\n", argv[0]);
        return 2;
    }
    // The pictures' grids read their layouts from a registry folder of this run's own.
    const tq::test_support::GridProgram program(argc, argv, &tq::setup_program::zelka::GridLayout,
                                                QStringLiteral(TQ_ZLKGRID_DIR));
    const QDir out(QString::fromLocal8Bit(argv[1]));

    Script script;
    Fake<FakeRoot> root = MakeFake<FakeRoot>(script);
    root->dictionary = MakeFake<FakeDictionary>();
    // Maps the codes stored in the settings to the texts for display, such as "F_A_F" to "AC off".
    // Every code SetUpChain assigns has an entry here; a new code there needs one too.
    root->dictionary->texts = {
        {"C1", "Charge"},    {"C1_L", "Charge LP"}, {"P1", "Piezotron"}, {"P1_L", "Piezotron LP"},
        {"I1", "ICP"},       {"I1_L", "ICP LP"},    {"CC1", "Current"},  {"S_4MA", "4 mA"},
        {"pC", "pC/g"},      {"mVpC", "mV/pC"},     {"F_0_1", "0.1 Hz"}, {"F_10K", "10 kHz"},
        {"F_A_F", "AC off"}, {"AUX_OFF", "Off"},    {"POS", "Positive"}, {"NEG", "Negative"},
        {"TEDS", "TEDS"},    {"CIC_OK", "Passed"}};
    // Registered before the document is made and, by declaration order, released after it is gone,
    // so the fake root is in place for the document's whole life.
    FakeRootRegistration registration(root);

    CTQZelkaVRPDoc doc;
    // Declared after the document, so the tabs and the views they own are destroyed while the
    // document still exists.
    QTabWidget tabs;
    auto* transducerView = new CTranSetupView(&doc);
    auto* ampView = new CAmpSetupView(&doc);
    auto* testView = new CTestSetupView(&doc);
    // The tab order must match the order of the picture names passed to SaveTabPictures at the
    // end.
    tabs.addTab(transducerView, tq::setup_program::frame::kTransducerSetupTab);
    tabs.addTab(ampView, tq::setup_program::frame::kAmpSetupTab);
    tabs.addTab(testView, tq::setup_program::frame::kTestSetupTab);

    // The port has to be added first, because the next line looks it up in the root with at().
    doc.AddPort(3);
    FakePort& port = *root->ports.at(3);
    // The chain and its settings are complete before the probe is reported, so whoever reacts to
    // the report finds finished values.
    port.SetChain(3, 4710, 4);
    SetUpChain(port);
    port.FireProbeCompleted();
    // Fired events wait in the dispatcher until they are delivered. The amplifiers must have
    // reached the document before they are shown here and indexed further down.
    doc.Dispatcher().Deliver();
    doc.ShowAllAmplifiers();

    // A data set of a setup file, shown below the chain.
    auto* file = new CZelkaFile;
    file->m_strName = QStringLiteral("Bridge.zlk");
    doc.m_ZelkaFiles.push_back(file);
    // This port is never added to the document; it only supplies the amplifier behind the data
    // set. As the first of its chain, that amplifier has the positions "Wing 1/1" to "Wing 1/4".
    const Fake<FakePort> storedChain = MakeFake<FakePort>(script, 0);
    storedChain->SetChain(1, 4800, 4);
    SetUpChain(*storedChain);
    auto* dataSet = new CCondAmp(storedChain->amplifiers.front().get(), doc.Dispatcher());
    // The data set and its file are linked in both directions before the views build rows from it.
    dataSet->m_pParent = file;
    file->m_Amplifiers.push_back(dataSet);
    // The data set did not arrive through the dispatcher, so its rows are inserted into each view
    // by hand. The list's type is spelled out because the three pointers have different types.
    for (CAmpGridListView* view :
         std::initializer_list<CAmpGridListView*>{ampView, transducerView, testView})
        view->GetListCtrl().InsertAmplifierRows(*dataSet);

    // Peaks and overloads of the online amplifiers; the third goes offline.
    const int levels[] = {-34, -20, -5, 10};
    for (std::size_t a = 0; a < 2; ++a) {
        for (std::size_t c = 0; c < 4; ++c) {
            // Each channel gets two peaks in turn, so a view sees a later level as well as a first
            // one. On the first amplifier the second is 8 lower, as in 10 then 2; on the second
            // amplifier's last channel it rises from -34 to 2.
            port.amplifiers[a]->channels[c]->FirePeak(levels[(a + c) % 4]);
            port.amplifiers[a]->channels[c]->FirePeak(levels[c] - 8);
        }
    }
    port.amplifiers[0]->channels[1]->FireOverload(1 | 8);
    port.amplifiers[0]->channels[2]->FireOverload(16);
    // This channel is sent two overloads: 22 (2 | 4 | 16), then 4 alone, so the later report
    // carries fewer bits than the first.
    port.amplifiers[1]->channels[0]->FireOverload(2 | 4 | 16);
    port.amplifiers[1]->channels[0]->FireOverload(4);
    // Sets the state directly on the fake parameter; no event is fired for it here.
    port.amplifiers[0]->channels[0]->parameters["OutputFloating"]->state = PARAMETER_CHANGED;
    doc.Dispatcher().Deliver();
    // These calls go to the document's own channels and not to the fake ones, and give four
    // different cells the states 1, 2, 3 and 5.
    doc.m_ComPorts.front()->m_Amplifiers[0]->m_Channels[0]->SetCellState(kColOutputFloating, 1);
    doc.m_ComPorts.front()->m_Amplifiers[0]->m_Channels[1]->SetCellState(kColCableLength, 2);
    doc.m_ComPorts.front()->m_Amplifiers[0]->m_Channels[2]->SetCellState(kColSensitivity, 3);
    doc.m_ComPorts.front()->m_Amplifiers[1]->m_Channels[3]->SetCellState(kColHighPass, 5);
    port.FireOffline(3);
    // The offline event was fired after the previous delivery, so it needs one of its own before
    // the pictures are taken.
    doc.Dispatcher().Deliver();

    tabs.resize(1500, 340);
    tabs.show();
    const bool ok = tq::test_support::SaveTabPictures(
        tabs, out,
        {"grid_transducer_setup.png", "grid_amplifier_setup.png", "grid_transducer_tests.png"});
    return ok ? 0 : 1;
}
