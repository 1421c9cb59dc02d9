// The charge-injection calibration on the fake model: the steps of each frequency choice, the
// failure message, cancelling, and the end of the procedure when its amplifier goes offline
// or away.

#include "procedure_fixture.h"

#include "setup_program/cic_dlg.h"

#include <QComboBox>
#include <QListWidget>

namespace tq::setup_program::testing {
namespace {

using window_classes::MessageAnswer;
using window_classes::MessageButtons;
using window_classes::MessageIcon;

// COM3 with amplifiers 101 (channels P1, C1) and 102 (I1_L, P1_L), every calibration off at
// 40 Hz.
class CalibrationTest : public ProcedureTest {
protected:
    // Builds the chain before the parameters are set, because the types and values belong to
    // channels that must exist by then.
    void SetUp() override {
        MakeDocument();
        AddProbedPort(3, 2, 100, 2);
        SetTypes({{"P1", "C1"}, {"I1_L", "P1_L"}});
        for (int amp : {0, 1}) {
            for (int channel : {0, 1}) {
                Cal(amp, channel).value_ = Variant("OF");
                Freq(amp, channel).value_ = Variant("F40H");
            }
        }
        // The set-up itself calls the model, and those calls must not turn up in the first Writes
        // of a test.
        script.calls.clear();
    }

    // Indexes count from 0, while the texts from Writes name amplifier and channel: Cal(1, 0) is
    // "102/1 cal".
    FakeParameter& Cal(int amp, int channel) {
        return *Transducer(amp, channel).parameters["ChargeInjectionCalibrate"].get();
    }
    FakeParameter& Freq(int amp, int channel) {
        return *Transducer(amp, channel).parameters["ChargeInjectionFrequency"].get();
    }

    // Runs the command that opens the calibration dialog and lets the given function play the user
    // in it. The procedure begins when that function accepts the dialog or tests all channels.
    void Start(const std::function<void(CCICDlg&)>& act) { RunChannelDialog(ID_PERFORM_CIC, act); }
    // The entries are captured by value, because the function returned is called after the
    // parameters are gone. TestAll(0, 1) means 2 seconds at 40 Hz.
    static std::function<void(CCICDlg&)> TestAll(int stimulusEntry, int frequencyEntry) {
        return [=](CCICDlg& dialog) {
            dialog.StimulusCombo()->setCurrentIndex(stimulusEntry);
            dialog.FrequencyCombo()->setCurrentIndex(frequencyEntry);
            dialog.OnTestAll();
        };
    }

    // The amplifier's answer to the calibrate parameter: its state, then the event.
    void Acknowledge(int amp, int channel, LONG state = PARAMETER_OK) {
        // The state must be in place before the event is fired, since the handler learns the
        // outcome by reading it. Deliver then lets the waiting event through.
        Cal(amp, channel).state = state;
        Transducer(amp, channel).FireParameterChanged(507);
        Deliver();
    }

    // The writes and sends of both calibration parameters since the last look, as
    // "101/1 cal S", "101/1 freq Send".
    std::vector<std::string> Writes() {
        // Filters the call log of the fake model. Value writes and sends are kept, other calls on
        // the two parameters are dropped, and the order is preserved because the order of the
        // steps is what the tests check.
        std::vector<std::string> writes;
        for (const std::string& call : script.calls) {
            for (const auto& [name, shortName] : {std::pair{"ChargeInjectionCalibrate", "cal"},
                                                  {"ChargeInjectionFrequency", "freq"}}) {
                const std::size_t at = call.find(name);
                if (at == std::string::npos) {
                    continue;
                }
                // Skips the name and the blank behind it. What is left of a write is "Value S",
                // cut to "S" below, and of a send just "Send".
                std::string rest = call.substr(at + std::string(name).size() + 1);
                if (rest.rfind("Value ", 0) == 0) {
                    rest = rest.substr(6);
                } else if (rest != "Send") {
                    continue;
                }
                // "amp 101 ch 1 Transducer ..." -> "101/1"
                const std::string amp = call.substr(4, 3);
                // The fixed offsets hold for amplifier numbers of three digits and channel numbers
                // of one digit: in "amp 101 ch 1" they start at 4 and at 11.
                const std::string channel = call.substr(11, 1);
                writes.push_back(amp + "/" + channel + " " + shortName + " " + rest);
            }
        }
        // Reading empties the log, so each call reports what happened since the one before. Tests
        // also call it just to throw earlier writes away.
        script.calls.clear();
        return writes;
    }
};

// The four things that move the procedure on: the dialog, the amplifier's acknowledgement, the
// timer, and the user's continue command.
enum class Trigger { Start, Ack, Tick, Continue };

// One trigger and what must be seen after it: the writes, the timer calls, whether the procedure
// waits for the user, and how many channels are still queued.
struct Step {
    Trigger trigger;
    std::vector<std::string> writes;
    std::vector<std::string> timer;
    bool waiting;
    std::size_t queued;
};

// One choice in the frequency combo box with the steps it must lead to.
struct SequenceCase {
    const char* name;
    int frequencyEntry;
    std::vector<Step> steps;
};

using W = std::vector<std::string>;

// Both values are written before either is sent, and the frequency is sent first, so the amplifier
// has it when the stimulus begins.
const W kStartAt40{"101/1 freq F40H", "101/1 cal S", "101/1 freq Send", "101/1 cal Send"};
const W kStartAt1k{"101/1 freq F1KH", "101/1 cal S", "101/1 freq Send", "101/1 cal Send"};
// The frequency is sent again but not written, so the response is taken at the frequency of the
// stimulus.
const W kResponse{"101/1 cal R", "101/1 freq Send", "101/1 cal Send"};
const W kOff{"101/1 cal OF", "101/1 freq Send", "101/1 cal Send"};

// One channel through the whole procedure, stimulus "5 sec.".
TEST_F(CalibrationTest, SequenceOfEachFrequencyChoice) {
    // The acknowledgement of "S" starts the stimulus timer, its tick switches to "R", and the
    // acknowledgement of "R" waits for the user. "Both" then goes straight from "R" at 40 Hz to
    // "S" at 1 kHz, with "OF" written once at the end. The channel stays in the queue until that
    // "OF" is acknowledged.
    const SequenceCase cases[] = {
        {"Both",
         0,
         {{Trigger::Start, kStartAt40, {"kill"}, false, 1},
          {Trigger::Ack, {}, {"set 5000"}, false, 1},
          {Trigger::Tick, kResponse, {"kill"}, false, 1},
          {Trigger::Ack, {}, {}, true, 1},
          {Trigger::Continue, kStartAt1k, {"kill"}, false, 1},
          {Trigger::Ack, {}, {"set 5000"}, false, 1},
          {Trigger::Tick, kResponse, {"kill"}, false, 1},
          {Trigger::Ack, {}, {}, true, 1},
          {Trigger::Continue, kOff, {"kill"}, false, 1},
          {Trigger::Ack, {}, {}, false, 0}}},
        {"40 Hz",
         1,
         {{Trigger::Start, kStartAt40, {"kill"}, false, 1},
          {Trigger::Ack, {}, {"set 5000"}, false, 1},
          {Trigger::Tick, kResponse, {"kill"}, false, 1},
          {Trigger::Ack, {}, {}, true, 1},
          {Trigger::Continue, kOff, {"kill"}, false, 1},
          {Trigger::Ack, {}, {}, false, 0}}},
        {"1 KHz",
         2,
         {{Trigger::Start, kStartAt1k, {"kill"}, false, 1},
          {Trigger::Ack, {}, {"set 5000"}, false, 1},
          {Trigger::Tick, kResponse, {"kill"}, false, 1},
          {Trigger::Ack, {}, {}, true, 1},
          {Trigger::Continue, kOff, {"kill"}, false, 1},
          {Trigger::Ack, {}, {}, false, 0}}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before leaves its last frequency in the fake, so each case starts again from
        // the values of SetUp.
        Cal(0, 0).value_ = Variant("OF");
        Freq(0, 0).value_ = Variant("F40H");
        script.calls.clear();
        timer->events.clear();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& step = c.steps[i];
            switch (step.trigger) {
            case Trigger::Start:
                Start([&](CCICDlg& dialog) {
                    // One channel is selected, so the queue has one entry and becomes empty at the
                    // end instead of moving on to another channel.
                    dialog.ChannelList()->item(0)->setSelected(true);
                    dialog.FrequencyCombo()->setCurrentIndex(c.frequencyEntry);
                    dialog.accept();
                });
                break;
            case Trigger::Ack:
                Acknowledge(0, 0);
                break;
            case Trigger::Tick:
                // The fake timer only records its calls. The tick is made by hand, so no test has
                // to wait for the stimulus time.
                doc->OnCICTimer();
                break;
            case Trigger::Continue:
                // The command must be available here: the step before has left the procedure
                // waiting.
                ASSERT_TRUE(doc->ExecuteCommand(ID_CONTINUE_CIC));
                break;
            }
            // Writes and timer calls are cleared after each step, so something done one step too
            // early or too late fails at the step where it happens.
            EXPECT_EQ(Writes(), step.writes);
            EXPECT_EQ(timer->events, step.timer);
            timer->events.clear();
            EXPECT_EQ(doc->IsCICWaiting(), step.waiting);
            EXPECT_EQ(doc->Calibration().m_CICQueue.size(), step.queued);
        }
        EXPECT_TRUE(doc->IsCICQueueEmpty());
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST_F(CalibrationTest, StimulusTimesAndTheNextChannelAfterOneHundredMilliseconds) {
    Start(TestAll(0, 1)); // "2 sec.", 40 Hz
    EXPECT_EQ(doc->Calibration().m_nCICStimulusMs, 2000);
    EXPECT_EQ(doc->Calibration().m_nCICFrequencies, 2);
    // Three of the four channels are queued, since the one of type C1 cannot be calibrated.
    ASSERT_EQ(doc->Calibration().m_CICQueue.size(), 3u);
    Writes();
    timer->events.clear();
    Acknowledge(0, 0);
    EXPECT_EQ(timer->events, (W{"set 2000"}));
    // The tick, the acknowledgement of "R" and the continue command bring the first channel to its
    // "OF".
    doc->OnCICTimer();
    Acknowledge(0, 0);
    doc->ExecuteCommand(ID_CONTINUE_CIC);
    Writes();
    timer->events.clear();
    Acknowledge(0, 0); // "OF" acknowledged
    // The next channel is not started in the handler of the acknowledgement but by the timer 100
    // ms later. Until then it is already the head of the queue and nothing has been written to it.
    EXPECT_EQ(timer->events, (W{"set 100"}));
    EXPECT_EQ(doc->Calibration().m_CICQueue.front(), ChanItem(1, 0).Id());
    EXPECT_TRUE(Writes().empty());
    // The same timer serves both purposes: during a stimulus its tick asks for the response, and
    // here it starts the next channel.
    doc->OnCICTimer();
    EXPECT_EQ(Writes(), (W{"102/1 freq F40H", "102/1 cal S", "102/1 freq Send", "102/1 cal Send"}));
}

TEST_F(CalibrationTest, TheDialogOffersOnlyTheCalibratableTypes) {
    Start([](CCICDlg& dialog) { dialog.reject(); });
    // Channel 2 of amplifier 101 is missing because of its type C1. A dialog index is therefore
    // not a channel index: entry 1 is already the first channel of amplifier 102.
    EXPECT_EQ(offered, (std::vector<QString>{"COM3 - 1 - 101 - 1", "COM3 - 2 - 102 - 1",
                                             "COM3 - 2 - 102 - 2"}));
    // Cancelled: nothing queued, nothing written.
    EXPECT_TRUE(doc->IsCICQueueEmpty());
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(timer->events.empty());
}

TEST_F(CalibrationTest, TestSelectedQueuesInListOrder) {
    // Selected from the bottom up on purpose: the queue must follow the list and not the order of
    // the clicks.
    Start([](CCICDlg& dialog) {
        dialog.ChannelList()->item(2)->setSelected(true);
        dialog.ChannelList()->item(0)->setSelected(true);
        dialog.accept();
    });
    EXPECT_EQ(doc->Calibration().m_CICQueue,
              (std::list<ItemId>{ChanItem(0, 0).Id(), ChanItem(1, 1).Id()}));
    // The combo boxes are left alone, so these are the values the dialog starts with.
    EXPECT_EQ(doc->Calibration().m_nCICStimulusMs, 5000);
    EXPECT_EQ(doc->Calibration().m_nCICFrequencies, 6);
}

TEST_F(CalibrationTest, AChannelInStimulusGetsTheResponseAndKeepsItsFrequency) {
    // The channel is already in the stimulus at 1 kHz. Although the dialog asks for both
    // frequencies, the procedure takes up the running stimulus with "R" and does not write 40 Hz
    // over it.
    Cal(0, 0).value_ = Variant("S");
    Freq(0, 0).value_ = Variant("F1KH");
    Start(TestAll(1, 0));
    EXPECT_EQ(Writes(), kResponse);
}

TEST_F(CalibrationTest, ChangedAndSendingStatesDoNothing) {
    Start(TestAll(1, 0));
    Writes();
    timer->events.clear();
    // Neither state is an outcome: the value is merely changed or still on its way. The procedure
    // must wait for a later event, without starting the timer or reporting a failure.
    for (LONG state : {PARAMETER_CHANGED, PARAMETER_SENDING}) {
        Acknowledge(0, 0, state);
    }
    EXPECT_TRUE(timer->events.empty());
    EXPECT_FALSE(doc->IsCICWaiting());
    EXPECT_EQ(doc->Calibration().m_CICQueue.size(), 3u);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(CalibrationTest, EventsOfOtherChannelsDoNothing) {
    Start(TestAll(1, 0));
    Writes();
    timer->events.clear();
    // Both channels are in the queue, but just its head is being calibrated. Even an error of a
    // channel further back must not end the procedure.
    Acknowledge(1, 0);
    Acknowledge(1, 1, PARAMETER_ERROR);
    EXPECT_TRUE(timer->events.empty());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(doc->Calibration().m_CICQueue.size(), 3u);
}

// A failure ends the procedure: left as it was, it would lock its own commands out.
TEST_F(CalibrationTest, AFailedStepIsReportedAndEndsTheProcedure) {
    const std::pair<const char*, LONG> cases[] = {
        {"error", PARAMETER_ERROR},
        {"invalidated", PARAMETER_INVALIDATED},
        {"out of bounds", PARAMETER_OUT_OF_BOUNDS},
    };
    for (const auto& [name, state] : cases) {
        SCOPED_TRACE(name);
        // Each case starts from a calibration that is off, because a value left at "S" would make
        // the procedure begin with the response.
        Cal(0, 0).value_ = Variant("OF");
        dialogs.messages.clear();
        Start(TestAll(1, 0));
        // Brings the procedure to where the timer runs, so the failure has a timer to stop as well
        // as a channel to switch off.
        Acknowledge(0, 0); // stimulus acknowledged: its timer runs
        Writes();
        timer->events.clear();
        Acknowledge(0, 0, state);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, "CIC has failed.");
        EXPECT_EQ(dialogs.messages[0].caption, QCoreApplication::applicationName());
        EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::Ok);
        // The switch-off after a failure writes and sends the calibrate parameter alone. The
        // frequency is left as it is.
        EXPECT_EQ(Writes(), (W{"101/1 cal OF", "101/1 cal Send"}));
        EXPECT_EQ(timer->events, (W{"kill"}));
        EXPECT_TRUE(doc->IsCICQueueEmpty());
        EXPECT_FALSE(doc->IsCICWaiting());
        // The fake keeps the failure state, with which the next case would otherwise begin.
        Cal(0, 0).state = PARAMETER_OK;
    }
}

// Events go on while a message is shown: one that destroyed the channel's item would leave
// the event that found the failure working on a freed item.
TEST_F(CalibrationTest, TheFailureIsReportedOnceTheEventThatFoundItIsDone) {
    // Takes the place of the dialog service and notes the state of the channel's cell at the
    // moment a message is shown. The functions for file names return nothing, as the test needs no
    // file.
    class CellAtMessage final : public window_classes::DialogService {
    public:
        explicit CellAtMessage(const CAmpChan& channel) : channel_(channel) {}
        window_classes::MessageAnswer MessageBox(QWidget*,
                                                 const window_classes::MessageRequest&) override {
            // Reads the item while the message is up, which tells whether the event has already
            // been worked through by then.
            states.push_back(channel_.GetCellState(kColChargeInjectionCalibration));
            return window_classes::MessageAnswer::Ok;
        }
        QString GetOpenFileName(QWidget*, const window_classes::FileRequest&) override {
            return {};
        }
        QString GetSaveFileName(QWidget*, const window_classes::FileRequest&) override {
            return {};
        }
        std::vector<int> states;

    private:
        // A reference to the item, which has to outlive this object. The test destroys no channel,
        // so it does.
        const CAmpChan& channel_;
    };
    Start(TestAll(1, 0));
    CellAtMessage messages(ChanItem(0, 0));
    // The service is set through a plain pointer to a local object, so the previous one must be
    // put back before the test ends.
    window_classes::DialogService* previous = window_classes::SetDialogService(&messages);
    Acknowledge(0, 0, PARAMETER_ERROR);
    window_classes::SetDialogService(previous);
    // One entry means one message. The error state in it means that the cell was up to date before
    // the message came.
    EXPECT_EQ(messages.states, (std::vector<int>{PARAMETER_ERROR}));
}

TEST_F(CalibrationTest, AStepThatCannotBeWrittenEndsTheProcedureWithTheModelsText) {
    // Makes the writing of the value fail, not the acknowledgement, so the procedure breaks off
    // inside its very first step.
    script.failing.insert("amp 101 ch 1 Transducer ChargeInjectionCalibrate Value");
    Start(TestAll(1, 0));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QCoreApplication::applicationName());
    // A start that fails must leave nothing behind either, or the command for a new calibration
    // would stay locked.
    EXPECT_TRUE(doc->IsCICQueueEmpty());
    EXPECT_FALSE(doc->IsCICWaiting());
}

TEST_F(CalibrationTest, CancelWhileWaitingSwitchesOffTheFirstChannelOnly) {
    Start(TestAll(1, 0));
    // Acknowledgement, tick, acknowledgement: stimulus, response, then waiting for the user.
    Acknowledge(0, 0);
    doc->OnCICTimer();
    Acknowledge(0, 0);
    ASSERT_TRUE(doc->IsCICWaiting());
    Writes();
    timer->events.clear();
    ASSERT_TRUE(doc->ExecuteCommand(ID_CANCEL_CIC));
    // Two more channels are queued, but they have not been started, so nothing needs to be
    // switched off there.
    EXPECT_EQ(Writes(), (W{"101/1 cal OF", "101/1 cal Send"}));
    EXPECT_TRUE(doc->IsCICQueueEmpty());
    EXPECT_FALSE(doc->IsCICWaiting());
    // Cancelling writes no frequency, so the one used last stays in the channel.
    EXPECT_EQ(BstrView(Freq(0, 0).value_.bstrVal), u"F40H");
    // The acknowledgement of "OF" finds nothing to do.
    Acknowledge(0, 0);
    // The one "kill" comes from the cancelling. An acknowledgement still taken for a step would
    // have set the timer for the next channel.
    EXPECT_EQ(timer->events, (W{"kill"}));
    EXPECT_TRUE(Writes().empty());
}

TEST_F(CalibrationTest, CancelDuringTheStimulusStopsItsTimer) {
    Start(TestAll(1, 0));
    // After this the stimulus timer runs, and cancelling has to stop it.
    Acknowledge(0, 0);
    timer->events.clear();
    Writes();
    doc->CancelCIC();
    EXPECT_EQ(timer->events, (W{"kill"}));
    EXPECT_EQ(Writes(), (W{"101/1 cal OF", "101/1 cal Send"}));
    // Stopping a timer does not take back a tick already queued, so one that comes after the end
    // must find nothing to do.
    doc->OnCICTimer(); // a tick already on its way
    EXPECT_TRUE(Writes().empty());
}

// A value being sent cannot be written: the switch-off follows the acknowledgement, and no
// new calibration starts before it.
TEST_F(CalibrationTest, CancelWhileTheStimulusIsSentSwitchesOffAfterwards) {
    Start(TestAll(1, 0));
    Writes();
    Cal(0, 0).state = PARAMETER_SENDING;
    doc->CancelCIC();
    EXPECT_TRUE(Writes().empty());
    // Says more than whether the list is empty: the switch-off still owed counts as well. The list
    // itself is empty on the next line, yet the procedure is not over, which keeps a new
    // calibration from starting.
    EXPECT_FALSE(doc->IsCICQueueEmpty());
    EXPECT_TRUE(doc->Calibration().m_CICQueue.empty());
    // An event that reports the value as still being sent is not the awaited one, so the
    // switch-off goes on waiting.
    Acknowledge(0, 0, PARAMETER_SENDING);
    EXPECT_TRUE(Writes().empty());
    // Now the value can be written. "OF" goes out and the procedure counts as over without a
    // further acknowledgement.
    Acknowledge(0, 0);
    EXPECT_EQ(Writes(), (W{"101/1 cal OF", "101/1 cal Send"}));
    EXPECT_TRUE(doc->IsCICQueueEmpty());
}

TEST_F(CalibrationTest, TheHeadsAmplifierGoingOfflineEndsTheProcedure) {
    Start(TestAll(1, 0));
    Acknowledge(0, 0);
    Writes();
    timer->events.clear();
    // The argument is the place in the chain, counted from 1, so 1 is amplifier 101, whose first
    // channel is at the head of the queue.
    root->ports.at(3)->FireOffline(1);
    Deliver();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "CIC has failed.");
    // Nothing more reaches an offline amplifier.
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(timer->events, (W{"kill"}));
    EXPECT_TRUE(doc->IsCICQueueEmpty());
    // The stimulus was running when the amplifier went. A late tick must not write to it.
    doc->OnCICTimer();
    EXPECT_TRUE(Writes().empty());
}

TEST_F(CalibrationTest, AQueuedAmplifierGoingOfflineEndsTheProcedure) {
    Start(TestAll(1, 0));
    Writes();
    // Amplifier 102 is queued but not yet being calibrated. Its loss ends the whole procedure, and
    // since amplifier 101 is still online, the stimulus there is switched off.
    root->ports.at(3)->FireOffline(2);
    Deliver();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(Writes(), (W{"101/1 cal OF", "101/1 cal Send"}));
    EXPECT_TRUE(doc->IsCICQueueEmpty());
}

TEST_F(CalibrationTest, AnotherAmplifierGoingOfflineChangesNothing) {
    // The second port has an amplifier that is not in the queue, so going offline there concerns
    // no calibration.
    AddProbedPort(4, 1, 200, 1);
    Start([](CCICDlg& dialog) {
        dialog.ChannelList()->item(0)->setSelected(true);
        dialog.accept();
    });
    root->ports.at(4)->FireOffline(1);
    Deliver();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(doc->Calibration().m_CICQueue.size(), 1u);
}

TEST_F(CalibrationTest, ARescanEndsTheProcedureAndKeepsNoDestroyedChannel) {
    Start(TestAll(1, 0));
    Acknowledge(0, 0);
    doc->OnCICTimer();
    Acknowledge(0, 0);
    ASSERT_TRUE(doc->IsCICWaiting());
    Writes();
    timer->events.clear();
    // The rescan asks before it starts. The answer has to be ready beforehand, since the command
    // shows the question while it runs.
    DocumentTest::Answer({MessageAnswer::Ok});
    ASSERT_TRUE(doc->ExecuteCommand(ID_RESCAN_ALL));
    Settle();
    // Best effort before the items go: the stimulus of the calibrated channel off.
    EXPECT_EQ(Writes(), (W{"101/1 cal OF", "101/1 cal Send"}));
    EXPECT_EQ(timer->events, (W{"kill"}));
    EXPECT_TRUE(doc->IsCICQueueEmpty());
    EXPECT_FALSE(doc->IsCICWaiting());
    ASSERT_EQ(dialogs.messages.size(), 1u); // the rescan's question only
    // Tick, continue and cancel may all arrive after the items are gone. The results of the
    // commands are not checked: what counts is that nothing is written.
    doc->OnCICTimer();
    doc->ExecuteCommand(ID_CONTINUE_CIC);
    doc->ExecuteCommand(ID_CANCEL_CIC);
    EXPECT_TRUE(Writes().empty());
}

// The switch-off waiting for a value being sent must not outlive the channel's item: the
// commands would stay locked, or a new item made at its address would get an "OF".
TEST_F(CalibrationTest, ARescanWhileTheStimulusIsSentKeepsNoSwitchOffOfTheOldChannel) {
    Start(TestAll(1, 0));
    // Puts the channel where "OF" cannot be written at once, so ending the procedure can only
    // leave a switch-off waiting.
    Cal(0, 0).state = PARAMETER_SENDING;
    DocumentTest::Answer({MessageAnswer::Ok});
    ASSERT_TRUE(doc->ExecuteCommand(ID_RESCAN_ALL));
    Settle();
    // With a switch-off still waiting this would be false, as in the test of cancelling while the
    // stimulus is sent.
    EXPECT_TRUE(doc->IsCICQueueEmpty());
    Writes();
    // The same chain found again: its items are new, whatever their addresses.
    root->ports.at(3)->FireProbeCompleted();
    Deliver();
    // The types are given again for the newly found channels, as SetUp did for the first ones.
    SetTypes({{"P1", "C1"}, {"I1_L", "P1_L"}});
    ASSERT_EQ(PortItem().m_Amplifiers.size(), 2u);
    // A value that can be written again is what a waiting switch-off needs, so a forgotten one
    // would now go out.
    Cal(0, 0).state = PARAMETER_OK;
    // Which new item lies at the old address is not known, so the four channels all fire the event
    // a leftover switch-off would wait for.
    for (int amp : {0, 1}) {
        for (int channel : {0, 1}) {
            Transducer(amp, channel).FireParameterChanged(507);
        }
    }
    Deliver();
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(doc->IsCICQueueEmpty());
}

TEST_F(CalibrationTest, ANewCalibrationWaitsUntilTheLastOneIsOver) {
    Start(TestAll(1, 0));
    int dialogsRun = 0;
    // Counts the dialogs opened and closes each by rejecting it, so a dialog opened by mistake
    // would be noticed and would not block the test.
    RunDialogs([&](QDialog&) { return ++dialogsRun, int{QDialog::Rejected}; });
    // The three channels of the first run are still queued. The command must stop before its
    // dialog, and its result is not looked at.
    doc->ExecuteCommand(ID_PERFORM_CIC);
    EXPECT_EQ(dialogsRun, 0);
}

} // namespace
} // namespace tq::setup_program::testing
