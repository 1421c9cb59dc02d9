// The mounted-resonance test on the fake model: the channels offered and tested, the copy of
// completed results only, and the deviation limit.

#include "procedure_fixture.h"

#include "setup_program/mrt_dlg.h"

#include <QLineEdit>
#include <QPushButton>

namespace tq::setup_program::testing {
namespace {

using window_classes::MessageAnswer;
using window_classes::MessageButtons;
using window_classes::MessageIcon;

// COM3 with amplifiers 101 (C1, P1) and 102 (C1_L, CC1); COM4 with 201 (C1).
class ResonanceTest : public ProcedureTest {
protected:
    // The ports come before the types, because SetTypes looks up existing amplifiers and channels
    // with at(), which throws for a missing one.
    void SetUp() override {
        MakeDocument();
        // Port 3 gets two amplifiers numbered from 101 with two channels each; port 4 below gets
        // amplifier 201 with one channel.
        AddProbedPort(3, 2, 100, 2);
        AddProbedPort(4, 1, 200, 1);
        SetTypes({{"C1", "P1"}, {"C1_L", "CC1"}});
        SetTypes({{"C1"}}, 4);
        // Calls made while the ports were set up are dropped, so the tests see only what their own
        // commands cause.
        script.calls.clear();
    }

    // The rows are copied to offered before act runs, so they can be compared even after act has
    // ended the dialog.
    void Perform(const std::function<void(CMRTDlg&)>& act) {
        RunChannelDialog(ID_PERFORM_MRT, act);
    }
    // Keeps the order in which the calls were made, so one comparison checks which channels were
    // reached, in what sequence and how often.
    std::vector<std::string> Calls(const std::string& what) const {
        std::vector<std::string> found;
        for (const std::string& call : script.calls) {
            if (call.find(what) != std::string::npos) {
                found.push_back(call);
            }
        }
        return found;
    }
};

// C1 and C1_L are offered, P1 and CC1 are not, so the second channel of both COM3 amplifiers is
// left out.
TEST_F(ResonanceTest, OnlyTheResonanceTypesAreOfferedAndTestedInOrder) {
    Perform([](CMRTDlg& dialog) { dialog.OnTestAll(); });
    EXPECT_EQ(offered, (std::vector<QString>{"COM3 - 1 - 101 - 1", "COM3 - 2 - 102 - 1",
                                             "COM4 - 1 - 201 - 1"}));
    EXPECT_EQ(Calls("PerformMRTest"),
              (std::vector<std::string>{"amp 101 ch 1 Transducer PerformMRTest",
                                        "amp 102 ch 1 Transducer PerformMRTest",
                                        "amp 201 ch 1 Transducer PerformMRTest"}));
}

TEST_F(ResonanceTest, TestSelectedTestsInListOrderAndCancelTestsNothing) {
    Perform([](CMRTDlg& dialog) {
        // Row 2 is selected before row 0, yet amplifier 101 must be tested before 201: the order
        // follows the list and not the clicks. Row 1, amplifier 102, is skipped.
        dialog.ChannelList()->item(2)->setSelected(true);
        dialog.ChannelList()->item(0)->setSelected(true);
        dialog.accept();
    });
    EXPECT_EQ(Calls("PerformMRTest"),
              (std::vector<std::string>{"amp 101 ch 1 Transducer PerformMRTest",
                                        "amp 201 ch 1 Transducer PerformMRTest"}));
    // Without this the two calls of the first run would still be found after the cancelled one.
    script.calls.clear();
    Perform([](CMRTDlg& dialog) { dialog.reject(); });
    EXPECT_TRUE(Calls("PerformMRTest").empty());
}

TEST_F(ResonanceTest, WithoutResonanceChannelsTheListIsEmptyAndNothingIsTested) {
    // Every channel of the setup gets another type, CC1_L included, and testing all of an empty
    // list must simply do nothing.
    SetTypes({{"P1", "P1"}, {"I1", "CC1"}});
    SetTypes({{"CC1_L"}}, 4);
    Perform([](CMRTDlg& dialog) { dialog.OnTestAll(); });
    EXPECT_TRUE(offered.empty());
    EXPECT_TRUE(Calls("PerformMRTest").empty());
}

// A transducer never measured reads 0: copying it would overwrite its nominal frequency.
TEST_F(ResonanceTest, CopyWritesOnlyCompletedMeasurementsAfterShowingThem) {
    // Amplifier 102 has a C1_L channel too, but its measurement stays at 0, so it must appear
    // neither in the message nor among the calls.
    Transducer(0, 0).mrMeasured = 27450.5;
    Transducer(0, 1).mrMeasured = 31000; // a P1 channel: not copied
    Transducer(0, 0, 4).mrMeasured = 12000.25;
    DocumentTest::Answer({MessageAnswer::Ok});
    ASSERT_TRUE(doc->ExecuteCommand(ID_COPY_MRT_RESULTS));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text.toStdString(),
              "The measured frequencies become the nominal mounted-resonance frequencies of "
              "these channels:\n\nCOM3 - 1 - 101 - 1: 27450.5 Hz\nCOM4 - 1 - 201 - 1: 12000.25 Hz");
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Question);
    // For each channel the value is set first and then sent; Send has no value of its own, so the
    // reverse order would send the old one.
    EXPECT_EQ(Calls("MRImpulseFrequency"),
              (std::vector<std::string>{"amp 101 ch 1 Transducer MRImpulseFrequency Value 27450.5",
                                        "amp 101 ch 1 Transducer MRImpulseFrequency Send",
                                        "amp 201 ch 1 Transducer MRImpulseFrequency Value 12000.25",
                                        "amp 201 ch 1 Transducer MRImpulseFrequency Send"}));
    // The frequency is handed over as a double, not as text or an integer.
    EXPECT_EQ(Transducer(0, 0).parameters["MRImpulseFrequency"]->valueType, VT_R8);
}

TEST_F(ResonanceTest, CopyCancelledWritesNothing) {
    // A completed measurement is needed here, or the command would end with the other message and
    // never ask.
    Transducer(0, 0).mrMeasured = 27450.5;
    DocumentTest::Answer({MessageAnswer::Cancel});
    doc->ExecuteCommand(ID_COPY_MRT_RESULTS);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(Calls("MRImpulseFrequency").empty());
}

// All transducers still read 0, so there is nothing to confirm and the message offers only OK.
TEST_F(ResonanceTest, CopyWithoutACompletedMeasurementSaysSoAndWritesNothing) {
    doc->ExecuteCommand(ID_COPY_MRT_RESULTS);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "No mounted-resonance test has completed.");
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::Ok);
    EXPECT_TRUE(Calls("MRImpulseFrequency").empty());
}

// Types the limit into the options dialog and presses OK; the dialog's result then.
struct LimitCase {
    const char* name;
    // Each text but the last is refused and leaves the dialog open; the last one is taken.
    std::vector<const char*> typed; // one OK press each
    // Null when the first press is already accepted.
    const char* refusal;            // the message of the first press, if refused
    bool accepted;
    // The limit the document holds after the last press.
    double limit;
};

TEST_F(ResonanceTest, TheOptionsTakeANumberOfZeroOrMoreAndRehintEveryAmplifier) {
    const LimitCase cases[] = {
        {"a smaller limit", {"2.5"}, nullptr, true, 2.5},
        {"blanks around it", {" 7 "}, nullptr, true, 7},
        {"zero", {"0"}, nullptr, true, 0},
        {"not a number, then one", {"abc", "3"}, "Please enter a number.", true, 3},
        {"empty, then a number", {"", "3"}, "Please enter a number.", true, 3},
        {"a number and more", {"2.5%", "3"}, "Please enter a number.", true, 3},
        {"negative, then positive", {"-1", "1"}, "Please enter a number of 0 or more.", true, 1},
        {"not finite, then a number", {"inf", "4"}, "Please enter a number.", true, 4},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one document, so the limit, the messages and the hints are reset for
        // each of them.
        doc->ResonanceTest().m_dMRTMaxDeviation = 5.0;
        dialogs.messages.clear();
        hints->hints.clear();
        QString shown;
        std::vector<bool> stayedOpen;
        RunDialogs([&](QDialog& dialog) {
            auto& options = dynamic_cast<CMRTOptionsDlg&>(dialog);
            // The dialog has to be shown, because its visibility after a press tells whether that
            // press closed it.
            dialog.show();
            shown = options.LimitEdit()->text();
            for (const char* text : c.typed) {
                options.LimitEdit()->setText(QString::fromUtf8(text));
                options.findChild<QPushButton*>(QStringLiteral("button1"))->click();
                // One entry per press: "2.5%" followed by "3" gives true, then false.
                stayedOpen.push_back(dialog.isVisible());
            }
            return dialog.result();
        });
        ASSERT_TRUE(doc->ExecuteCommand(ID_OPTIONS_MRT));
        EXPECT_EQ(shown, "5");
        if (c.refusal != nullptr) {
            // Exactly one message, although OK was pressed twice: the second text passes without
            // comment.
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].text, c.refusal);
            EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
            EXPECT_TRUE(stayedOpen.front());
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
        }
        EXPECT_FALSE(stayedOpen.back());
        EXPECT_DOUBLE_EQ(doc->ResonanceTest().m_dMRTMaxDeviation, c.limit);
        // Three hints in all and one for each of the amplifiers 101, 102 and 201 means that none
        // is left out, repeated or sent for anything else.
        EXPECT_EQ(hints->Count(HINT_AMPLIFIER), 3);
        for (CCondAmp* amplifier : {&AmpItem(0), &AmpItem(1), &AmpItem(0, 1)}) {
            EXPECT_EQ(hints->Count(HINT_AMPLIFIER, amplifier), 1);
        }
    }
}

TEST_F(ResonanceTest, TheOptionsCancelledChangeNothing) {
    RunDialogs([](QDialog& dialog) {
        // The text differs from the current limit, so a cancel that still stored it would show up
        // as 1 instead of 5.
        dynamic_cast<CMRTOptionsDlg&>(dialog).LimitEdit()->setText(QStringLiteral("1"));
        dialog.reject();
        return dialog.result();
    });
    hints->hints.clear();
    doc->ExecuteCommand(ID_OPTIONS_MRT);
    EXPECT_DOUBLE_EQ(doc->ResonanceTest().m_dMRTMaxDeviation, 5.0);
    EXPECT_TRUE(hints->hints.empty());
}

TEST_F(ResonanceTest, TheOptionsOpenWithTheCurrentLimit) {
    // A value other than the initial 5, so the field must have been filled from the document.
    doc->ResonanceTest().m_dMRTMaxDeviation = 2.5;
    QString shown;
    RunDialogs([&](QDialog& dialog) {
        shown = dynamic_cast<CMRTOptionsDlg&>(dialog).LimitEdit()->text();
        // The dialog is neither shown nor ended; the runner's return value alone cancels it.
        return int{QDialog::Rejected};
    });
    doc->ExecuteCommand(ID_OPTIONS_MRT);
    EXPECT_EQ(shown, "2.5");
}

} // namespace
} // namespace tq::setup_program::testing
