// The calibration and the resonance test on the registered object model against a simulated
// chain on a pseudo-terminal, with the program's own calibration timer.

#include "client_fixture.h"
#include "end_to_end_fixture.h"
#include "scripted_dialogs.h"

#include "setup_program/cic_dlg.h"
#include "setup_program/mrt_dlg.h"
#include "setup_program/zelka_vrp_doc.h"

#include <QComboBox>
#include <QListWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

namespace tq::setup_program {
namespace {

using device_model::test::SimulatedChain;

// The amplifiers whose read-back has arrived.
class ReadBackLog final : public window_classes::CView {
public:
    using CView::CView;
    // Amplifier hints go into a set, so one that is announced several times still counts once.
    // Open compares the size of this set with the number of amplifiers on the chain.
    void OnUpdate(window_classes::CView*, int hint, window_classes::CObject* item) override {
        if (hint == HINT_AMPLIFIER) {
            amplifiers.insert(item);
        }
    }
    std::set<window_classes::CObject*> amplifiers;
};

// Each test calls Open first, which returns once the port is scanned and every amplifier's
// read-back has been announced. From then on a test drives the document by commands and checks
// both the document and the values held by the simulated chain.
class ProceduresEndToEndTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The view was constructed on the document, so it goes first. The document then goes while
        // the chain it talks to and the log hooked into it still exist.
        readBacks.reset();
        doc.reset();
    }
    // stalled: the user-interface thread is busy until the amplifiers have answered the
    // probe's read-back, as on a loaded machine.
    void Open(const std::vector<std::string>& channelTypes, std::size_t amplifiers = 1,
              bool stalled = false) {
        sim::ZelkaChainOptions options = sim::ZelkaChainOptions::Uniform(amplifiers, channelTypes);
        options.awake = true;
        chain = std::make_unique<SimulatedChain>(std::move(options));
        doc = std::make_unique<CTQZelkaVRPDoc>([] { FAIL() << "no root"; });
        // The view is attached before AddPort, so that no amplifier hint of the scan can pass
        // before someone is counting.
        readBacks = std::make_unique<ReadBackLog>(doc.get());
        // The rows stay in the test instead of a log window.
        ASSERT_EQ(doc->m_pRoot->HookMessageLog(&log), S_OK);
        doc->AddPort(chain->PortNumber());
        if (stalled) {
            // Neither this wait nor the sleep runs RunUntil, so the answers pile up unhandled on
            // this thread. The line to the last amplifier is the one awaited: with two amplifiers,
            // the R_W? to number 2.
            ASSERT_TRUE(chain->WaitForLineTo(static_cast<int>(amplifiers), "R_W?"));
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        ASSERT_TRUE(RunUntil([&] { return doc->IsScanComplete() && !doc->IsTransferring(); }));
        ASSERT_EQ(doc->m_ComPorts.at(0)->m_Amplifiers.size(), amplifiers);
        // The procedures start from the values the amplifiers answered.
        ASSERT_TRUE(RunUntil([&] { return readBacks->amplifiers.size() == amplifiers; }));
    }
    // Both indexes count from 0, while the chain's Value and Set calls count from 1: Channel(0, 0)
    // is amplifier 1, channel 1 there.
    CAmpChan& Channel(std::size_t amp, std::size_t channel) {
        return *doc->m_ComPorts.at(0)->m_Amplifiers.at(amp)->m_Channels.at(channel);
    }
    // The lines of one keyword family sent since from, as "amplifier: text".
    std::vector<std::string> LinesWith(const std::string& part, std::size_t from) const {
        std::vector<std::string> lines;
        for (const auto& line : chain->ReceivedBy(from)) {
            // The text may stand anywhere in the line, so "C_I_" finds both the C_I_C and the
            // C_I_F commands of every channel.
            if (line.text.find(part) != std::string::npos) {
                lines.push_back(std::to_string(line.amp) + ": " + line.text);
            }
        }
        return lines;
    }

    window_classes::testing::ScriptedDialogs dialogs;
    device_model::test::RecordingLog log;
    std::unique_ptr<SimulatedChain> chain;
    std::unique_ptr<CTQZelkaVRPDoc> doc;
    std::unique_ptr<ReadBackLog> readBacks;
};

// The check is the last wait in Open: it fails unless both amplifiers are announced, even though
// their answers came while this thread was blocked.
TEST_F(ProceduresEndToEndTest, ReadBackAnsweredBeforeTheItemsExistStillReachesThem) {
    Open({"C1", "P1"}, 2, true);
}

TEST_F(ProceduresEndToEndTest, CalibrationOfTwoChannelsAtBothFrequencies) {
    Open({"P1", "C1", "I1"});
    std::vector<QString> offered;
    // The runner takes the place of the modal loop: it notes the rows offered, picks the stimulus
    // time and returns the result that OnTestAll left in the dialog.
    doc->SetModalRunner([&](QDialog& dialog) {
        auto& cic = dynamic_cast<CCICDlg&>(dialog);
        for (int row = 0; row < cic.ChannelList()->count(); ++row) {
            offered.push_back(cic.ChannelList()->item(row)->text());
        }
        cic.StimulusCombo()->setCurrentIndex(0); // "2 sec."
        cic.OnTestAll();
        return cic.result();
    });
    // Taken before the command, so that the traffic of the scan stays out of the lines compared
    // below.
    const std::size_t from = chain->LogSize();
    ASSERT_TRUE(doc->ExecuteCommand(ID_PERFORM_CIC));
    const QString port = QStringLiteral("COM%1").arg(chain->PortNumber());
    // Channel 2 is a C1 and is missing from the list; only the P1 and the I1, channels 1 and 3,
    // can be calibrated here.
    EXPECT_EQ(offered,
              (std::vector<QString>{port + " - 1 - 1000001 - 1", port + " - 1 - 1000001 - 3"}));
    for (int channel : {1, 3}) {
        SCOPED_TRACE(channel);
        for (const char* frequency : {"F40H", "F1KH"}) {
            // The calibration stops after each stimulus until it is told to continue. The first
            // continue leads from F40H to F1KH, the second ends the channel.
            ASSERT_TRUE(RunUntil([&] { return doc->IsCICWaiting(); }));
            // The stimulus has run its time and the amplifier gives its response.
            EXPECT_EQ(chain->Chain().Value(1, channel, "C_I_C"), "R");
            // F40H is already set when a channel starts, which is why the lines expected below
            // contain no command for it.
            EXPECT_EQ(chain->Chain().Value(1, channel, "C_I_F"), frequency);
            ASSERT_TRUE(doc->ExecuteCommand(ID_CONTINUE_CIC));
        }
        if (channel == 1) {
            // The queue held two channels; the finished one has to leave it before channel 3 has
            // its turn.
            ASSERT_TRUE(RunUntil([&] { return doc->Calibration().m_CICQueue.size() == 1; }));
        }
    }
    ASSERT_TRUE(RunUntil([&] { return doc->IsCICQueueEmpty(); }));
    // The line is awaited before the value is read, because an empty queue alone does not show
    // that the chain has received the last command.
    EXPECT_TRUE(chain->WaitForLineTo(1, "I_C_3:C_I_C OF", from));
    EXPECT_EQ(chain->Chain().Value(1, 3, "C_I_C"), "OF");
    // An unchanged frequency is not sent again.
    EXPECT_EQ(
        LinesWith("C_I_", from),
        (std::vector<std::string>{"1: I_C_1:C_I_C S", "1: I_C_1:C_I_C R", "1: I_C_1:C_I_F F1KH",
                                  "1: I_C_1:C_I_C S", "1: I_C_1:C_I_C R", "1: I_C_1:C_I_C OF",
                                  "1: I_C_3:C_I_C S", "1: I_C_3:C_I_C R", "1: I_C_3:C_I_F F1KH",
                                  "1: I_C_3:C_I_C S", "1: I_C_3:C_I_C R", "1: I_C_3:C_I_C OF"}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ProceduresEndToEndTest, CalibrationEndsWhenItsAmplifierStopsAnswering) {
    Open({"P1"}, 2);
    doc->SetModalRunner([](QDialog& dialog) {
        auto& cic = dynamic_cast<CCICDlg&>(dialog);
        cic.StimulusCombo()->setCurrentIndex(0);
        cic.OnTestAll();
        return cic.result();
    });
    ASSERT_TRUE(doc->ExecuteCommand(ID_PERFORM_CIC));
    // One P1 channel on each of the two amplifiers gives two entries.
    ASSERT_EQ(doc->Calibration().m_CICQueue.size(), 2u);
    // The amplifier falls silent only once its stimulus is on; any earlier and the start command
    // itself would be the one to fail.
    ASSERT_TRUE(RunUntil([&] { return chain->Chain().Value(1, 1, "C_I_C") == "S"; }));
    chain->Chain().SetSilent(1, true);
    // The response at the end of the stimulus no longer gets through.
    ASSERT_TRUE(RunUntil([&] { return doc->IsCICQueueEmpty(); }));
    ASSERT_TRUE(RunUntil([&] { return !dialogs.messages.empty(); }));
    EXPECT_EQ(dialogs.messages[0].text, "CIC has failed.");
    EXPECT_FALSE(doc->IsCICWaiting());
    // The second amplifier's channel was never started.
    EXPECT_EQ(chain->Chain().Value(2, 1, "C_I_C"), "OF");
}

TEST_F(ProceduresEndToEndTest, ResonanceMeasuredAndCopiedForTheTestedChannelOnly) {
    Open({"C1", "P1"}, 2);
    chain->Chain().SetResonance(1, 1, 26000.5);
    doc->SetModalRunner([](QDialog& dialog) {
        auto& mrt = dynamic_cast<CMRTDlg&>(dialog);
        // Each amplifier has a C1 and a P1, and only the two C1 channels are listed. Row 0 is the
        // one on amplifier 1.
        EXPECT_EQ(mrt.ChannelList()->count(), 2);
        mrt.ChannelList()->item(0)->setSelected(true);
        mrt.accept();
        return mrt.result();
    });
    const std::size_t from = chain->LogSize();
    ASSERT_TRUE(doc->ExecuteCommand(ID_PERFORM_MRT));
    CAmpChan& tested = Channel(0, 0);
    double measured = 0;
    ASSERT_TRUE(RunUntil([&] {
        // The value reads 0 until a measurement has completed, so a successful call is not enough
        // to end the wait.
        return SUCCEEDED(tested.m_pTransducer->get_MRMeasured(&measured)) && measured > 0;
    }));
    EXPECT_DOUBLE_EQ(measured, 26000.5);
    EXPECT_TRUE(log.WaitFor("MRT 26000.5 Hz"));
    // A single line means that the C1 of the second amplifier was not tested and that polling the
    // result sent nothing.
    EXPECT_EQ(LinesWith("M_R_F", from).size(), 1u);

    // The answer is queued beforehand, since the question is asked while ExecuteCommand is still
    // running.
    dialogs.answers.push_back(window_classes::MessageAnswer::Ok);
    ASSERT_TRUE(doc->ExecuteCommand(ID_COPY_MRT_RESULTS));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The blank line directly before the entry shows that it is the only channel listed.
    EXPECT_TRUE(dialogs.messages[0].text.endsWith(
        QStringLiteral("\n\nCOM%1 - 1 - 1000001 - 1: 26000.5 Hz").arg(chain->PortNumber())));
    EXPECT_TRUE(chain->WaitForLineTo(1, "I_C_1:M_I_F 26000.5", from));
    ASSERT_TRUE(RunUntil([&] { return chain->Chain().Value(1, 1, "M_I_F") == "26000.5"; }));
    // The untested channel keeps its nominal frequency.
    EXPECT_EQ(LinesWith("M_I_F", from), (std::vector<std::string>{"1: I_C_1:M_I_F 26000.5"}));
    EXPECT_EQ(chain->Chain().Value(2, 1, "M_I_F"), "0");
}

} // namespace
} // namespace tq::setup_program
