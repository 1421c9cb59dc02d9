// The document's commands by their ids on the fake model.

#include "document_fixture.h"

namespace tq::setup_program::testing {
namespace {

using window_classes::MessageAnswer;
using window_classes::MessageButtons;
using window_classes::MessageIcon;

// Builds a document with two probed ports, three amplifiers and twelve channels, runs commands by
// id and checks what they did to the model, the items, the views and the message boxes. Run
// carries a command through to the end of its work off the thread, after which the script's call
// log, the hints, the frame and the counters can be read. Many commands act on the current
// selection, so a test selects an item in the link or file view first. Progress that depends on
// the model, such as a finished probe or a completed recall, has to be fired on the fakes and then
// delivered. Exact comparisons of the call log rely on it being empty before the command.
class CommandsTest : public DocumentTest {
protected:
    void SetUp() override {
        MakeDocument();
        // Serial numbers count up from the base: COM3 gets amplifiers 101 and 102, COM4 gets 201,
        // each with the default four channels.
        AddProbedPort(3, 2, 100);
        AddProbedPort(4, 1, 200);
        // Adding the ports logged power-on and probe calls; dropping them lets the tests compare
        // the whole log with what one command caused.
        script.calls.clear();
    }
    // Runs a command and waits for what it started off this thread.
    void Run(int id) {
        // A failed ASSERT leaves only this helper, so the calling test goes on; the id in the
        // output tells which command was not handled.
        ASSERT_TRUE(doc->ExecuteCommand(id)) << id;
        Settle();
    }
    // Port and amplifier commands take their target from this view's selection; the data set
    // commands use the file view's instead.
    void SelectInLinkView(CBaseItem& item) { linkView->SelectItem(&item); }
};

TEST_F(CommandsTest, RescanCancelledChangesNothing) {
    // The other rescans in these tests script no answer and still go ahead, so only the refusal
    // has to be queued.
    Answer({MessageAnswer::Cancel});
    Run(ID_RESCAN_ALL);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "All currently unsent parameter changes will be lost.\n"
                                        "Do you know wish to continue?");
    EXPECT_EQ(dialogs.messages[0].caption, "Rescan Active Ports");
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(PortItem(0).m_Amplifiers.size(), 2u);
    EXPECT_TRUE(doc->IsScanComplete());
    EXPECT_TRUE(doc->m_ProbingPorts.empty());
    // An empty log shows that the question comes before any port is powered on.
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(CommandsTest, RescanAllRemovesTheItemsAndProbesEveryPortAgain) {
    // Fills the grid first, so that the rescan has rows to take out as well as items.
    Run(ID_SHOW_ALL_AMPS);
    Run(ID_ROOT_RESCAN_ALL);
    EXPECT_TRUE(PortItem(0).m_Amplifiers.empty());
    EXPECT_TRUE(PortItem(1).m_Amplifiers.empty());
    EXPECT_EQ(ampGrid->GetListCtrl().GetItemCount(), 0);
    EXPECT_EQ(PortItem(0).m_nShownRows, 0);
    // The two port nodes stay in the tree; only the nodes below them go.
    EXPECT_EQ(linkView->NodeCount(), 2u);
    EXPECT_EQ(doc->m_nAmplifiers, 0);
    EXPECT_FALSE(doc->IsScanComplete());
    EXPECT_EQ(doc->m_ProbingPorts, (std::set<int>{3, 4}));
    EXPECT_TRUE(frame.transferring);
    EXPECT_EQ(CallsOf("COM3"), (std::vector<std::string>{"COM3 PowerOn 20", "COM3 Probe false"}));
    EXPECT_EQ(CallsOf("COM4"), (std::vector<std::string>{"COM4 PowerOn 20", "COM4 Probe false"}));
    // The two lists above account for two calls each, so a total of four rules out any call to the
    // root or to an amplifier.
    EXPECT_EQ(script.calls.size(), 4u);
    root->ports.at(4)->FireProbeCompleted();
    Deliver();
    // One finished port is enough to complete the scan, while the transfer indicator waits for the
    // last one.
    EXPECT_TRUE(doc->IsScanComplete());
    EXPECT_EQ(doc->m_nAmplifiers, 1);
    EXPECT_TRUE(frame.transferring); // COM3 still probes
}

TEST_F(CommandsTest, RescanFailuresNameThePortAndTheOthersGoOn) {
    script.failing.insert("COM3 PowerOn");
    Run(ID_RESCAN_ALL);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    // Message 0 is the rescan question, so the failure report is the second box.
    EXPECT_EQ(dialogs.messages[1].text, "Failed to rescan COM3\nUnspecified error");
    EXPECT_EQ(dialogs.messages[1].caption, "Port Error");
    EXPECT_EQ(dialogs.messages[1].icon, MessageIcon::Warning);
    EXPECT_EQ(doc->m_ProbingPorts, (std::set<int>{4}));
    EXPECT_TRUE(script.Logged("COM4 Probe false"));
    // COM4 is still probing and no completion has come in, so the scan stays open.
    EXPECT_FALSE(doc->IsScanComplete());
}

TEST_F(CommandsTest, ARescanWhoseProbesAllFailRestoresTheCommands) {
    // The ports fail at different steps, one at the probe and one at the power-on, and both have
    // to leave the probing set.
    script.failing = {"COM3 Probe", "COM4 PowerOn"};
    Run(ID_RESCAN_ALL);
    EXPECT_TRUE(doc->m_ProbingPorts.empty());
    // No completion event will follow a failed start, so the document itself has to close the scan
    // and switch the indicator off; otherwise both would stay as they are during a probe.
    EXPECT_TRUE(doc->IsScanComplete());
    EXPECT_FALSE(frame.transferring);
    EXPECT_EQ(frame.status, "Ready");
}

TEST_F(CommandsTest, RescanTheSelectedPort) {
    // The command still counts as handled when the selection does not fit: Run requires
    // ExecuteCommand to return true, and no question appears.
    Run(ID_RESCAN_SELECTED); // nothing selected
    EXPECT_TRUE(dialogs.messages.empty());
    SelectInLinkView(AmpItem(0));
    Run(ID_PORT_RESCAN); // not a port
    EXPECT_TRUE(dialogs.messages.empty());

    SelectInLinkView(PortItem(1));
    Run(ID_PORT_RESCAN);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Rescan Selected Port");
    EXPECT_TRUE(PortItem(1).m_Amplifiers.empty());
    EXPECT_EQ(PortItem(0).m_Amplifiers.size(), 2u);
    // Unlike a rescan of all ports, rescanning one leaves the scan marked complete.
    EXPECT_TRUE(doc->IsScanComplete());
    EXPECT_EQ(doc->m_ProbingPorts, (std::set<int>{4}));
    EXPECT_EQ(script.calls, (std::vector<std::string>{"COM4 PowerOn 20", "COM4 Probe false"}));

    // Takes the port number, not the item index, and asks its own question, which brings the boxes
    // to two. COM4 has not completed yet, so both ports are now in the set.
    doc->RescanPort(3);
    Settle();
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(doc->m_ProbingPorts, (std::set<int>{3, 4}));
}

TEST_F(CommandsTest, SendChangedParametersAndTheMessageLogGoToTheRoot) {
    Run(ID_SEND_CHANGED_PARAMS);
    Run(ID_SHOW_MESSAGE_LOG);
    EXPECT_EQ(script.calls,
              (std::vector<std::string>{"root SendChangedParameters", "root ShowMessageLog"}));
}

TEST_F(CommandsTest, MonitoringForAll) {
    // Values put straight into the item show which switch clears them: turning monitoring on keeps
    // the level of 50, turning it off resets level, hold and latch.
    ChanItem(0, 0).m_nPeakLevel = 50;
    ChanItem(0, 0).m_nPeakHold = 60;
    ChanItem(0, 0).SetOverload(2, 1);
    Run(ID_MONITORING);
    // For all amplifiers the port is switched first, and each amplifier changes its meter before
    // its monitoring starts.
    EXPECT_EQ(script.calls,
              (std::vector<std::string>{
                  "COM3 Monitoring on", "amp 101 SwitchToZelkaPeakMeter", "amp 101 Monitoring on",
                  "amp 102 SwitchToZelkaPeakMeter", "amp 102 Monitoring on", "COM4 Monitoring on",
                  "amp 201 SwitchToZelkaPeakMeter", "amp 201 Monitoring on"}));
    EXPECT_TRUE(doc->IsMonitoringAll());
    EXPECT_EQ(doc->m_nMonitoring, 3);
    EXPECT_EQ(ChanItem(0, 0).m_nPeakLevel, 50);

    Run(ID_ROOT_MONITORING);
    EXPECT_FALSE(doc->IsMonitoringAll());
    EXPECT_FALSE(doc->IsAnyMonitoring());
    EXPECT_EQ(ChanItem(0, 0).m_nPeakLevel, 0);
    EXPECT_EQ(ChanItem(0, 0).m_nPeakHold, 0);
    EXPECT_FALSE(ChanItem(0, 0).IsOverloadLatched(2));
    for (CAmpChan* channel : AmpItem(0).m_Channels) {
        // The recorder counts over both runs, so a total of one per channel means that switching
        // on sent no such hint.
        EXPECT_EQ(hints->Count(HINT_PEAK_LEVEL, channel), 1);
        EXPECT_EQ(hints->Count(HINT_OVERLOAD, channel), 1);
    }
}

TEST_F(CommandsTest, MonitoringWithoutPortsFlipsTheFlag) {
    // The views hold the document they were made with. MakeDocument replaces the document first,
    // so the old views have to go before it is called again.
    TearDown();
    MakeDocument();
    Run(ID_MONITORING);
    // The flag is kept apart from the counter: with no amplifier to switch it still turns on while
    // the count stays 0.
    EXPECT_TRUE(doc->IsMonitoringAll());
    EXPECT_EQ(doc->m_nMonitoring, 0);
    Run(ID_TOGGLE_BACKLIGHTS);
    EXPECT_TRUE(doc->IsBacklightAll());
    EXPECT_EQ(doc->m_nBacklightOn, 0);
}

TEST_F(CommandsTest, MonitoringForOneAmplifier) {
    SelectInLinkView(AmpItem(1));
    Run(ID_AMP_MONITORING);
    // For a single amplifier the order is the other way round from the command for all: monitoring
    // first, then the meter.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"amp 102 Monitoring on",
                                                      "amp 102 SwitchToZelkaPeakMeter"}));
    EXPECT_TRUE(doc->IsAmplifierMonitoring());
    EXPECT_TRUE(doc->IsAnyMonitoring());
    EXPECT_FALSE(doc->IsMonitoringAll());
    Run(ID_AMP_MONITORING);
    EXPECT_FALSE(doc->IsAmplifierMonitoring());
    EXPECT_FALSE(doc->IsAnyMonitoring());
    EXPECT_EQ(hints->Count(HINT_PEAK_LEVEL, &ChanItem(1, 0)), 1);
}

TEST_F(CommandsTest, CountersFollowTheItemsAcrossARescan) {
    Run(ID_MONITORING);
    Run(ID_TOGGLE_BACKLIGHTS);
    SelectInLinkView(PortItem(0));
    Run(ID_PORT_RESCAN);
    // Three amplifiers were counted; the rescan of COM3 removes two, which leaves the one on COM4.
    // The flags for all are not touched by this.
    EXPECT_EQ(doc->m_nMonitoring, 1);
    EXPECT_EQ(doc->m_nBacklightOn, 1);
    EXPECT_EQ(doc->m_nAmplifiers, 1);
    EXPECT_TRUE(doc->IsMonitoringAll());
}

TEST_F(CommandsTest, Backlights) {
    Run(ID_TOGGLE_BACKLIGHTS);
    EXPECT_EQ(script.calls,
              (std::vector<std::string>{
                  "amp 101 DisplayBackLighting Value True", "amp 101 DisplayBackLighting Send",
                  "amp 102 DisplayBackLighting Value True", "amp 102 DisplayBackLighting Send",
                  "amp 201 DisplayBackLighting Value True", "amp 201 DisplayBackLighting Send"}));
    // The model must receive a boolean variant, not a number; the log's text alone would not show
    // the difference.
    EXPECT_EQ(root->ports.at(3)->amplifiers[0]->parameters["DisplayBackLighting"]->valueType,
              VT_BOOL);
    EXPECT_TRUE(doc->IsBacklightAll());
    EXPECT_EQ(doc->m_nBacklightOn, 3);

    SelectInLinkView(AmpItem(0));
    EXPECT_TRUE(doc->IsAmplifierBacklightOn());
    script.calls.clear();
    Run(ID_AMP_BACKLIGHT);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"amp 101 DisplayBackLighting Value False",
                                                      "amp 101 DisplayBackLighting Send"}));
    EXPECT_FALSE(doc->IsAmplifierBacklightOn());
    // Switching one amplifier off clears the flag for all, although two are still lit.
    EXPECT_FALSE(doc->IsBacklightAll());
    EXPECT_EQ(doc->m_nBacklightOn, 2);

    // As that flag is now clear, the toggle switches all on again instead of off.
    Run(ID_ROOT_TOGGLE_BACKLIGHTS);
    EXPECT_TRUE(doc->IsBacklightAll());
}

TEST_F(CommandsTest, ContrastStartsAt35AndSendsTheChosenValue) {
    std::vector<int> offered;
    // The chooser reads this by reference: a value stands for a confirmed choice, an empty
    // optional for a cancelled one.
    std::optional<int> choice = 20;
    doc->SetContrastChooser([&](int initial) {
        offered.push_back(initial);
        return choice;
    });
    Run(ID_DISPLAY_CONTRAST);
    EXPECT_TRUE(script.Logged("amp 101 DisplayContrast Value 20"));
    EXPECT_TRUE(script.Logged("amp 201 DisplayContrast Send"));
    EXPECT_EQ(root->ports.at(4)->amplifiers[0]->parameters["DisplayContrast"]->valueType, VT_I4);
    script.calls.clear();
    choice.reset();
    Run(ID_ROOT_DISPLAY_CONTRAST);
    EXPECT_TRUE(script.calls.empty());
    // The second offer is 35 again, so the 20 sent before is not carried over as the new starting
    // value.
    EXPECT_EQ(offered, (std::vector<int>{35, 35}));
}

TEST_F(CommandsTest, StoreAndRecall) {
    SelectInLinkView(AmpItem(1));
    // The store ids are consecutive, so the first plus 2 stores setup 3.
    Run(ID_STORE_SETUP_1 + 2);
    EXPECT_FALSE(frame.transferring);
    Run(ID_RECALL_SETUP_1);
    EXPECT_TRUE(frame.transferring);
    EXPECT_EQ(frame.status, "Working...");
    // A recall is finished only when its amplifier reports that all parameters changed; storing
    // never turned the indicator on.
    root->ports.at(3)->amplifiers[1]->FireAllParametersChanged();
    Deliver();
    EXPECT_FALSE(frame.transferring);
    EXPECT_EQ(frame.status, "Ready");
    Run(ID_RECALL_SETUP_5);
    Run(ID_RECALL_FACTORY);
    EXPECT_EQ(script.calls,
              (std::vector<std::string>{"amp 102 StoreSetup 3", "amp 102 RecallSetup 1 false",
                                        "amp 102 RecallSetup 5 false",
                                        "amp 102 RecallFactorySetup false"}));
}

TEST_F(CommandsTest, ARecallWhoseAmplifierGoesAwayLeavesNoIndicatorOn) {
    SelectInLinkView(AmpItem(0));
    Run(ID_RECALL_FACTORY);
    EXPECT_TRUE(frame.transferring);
    // Chain numbers start at 1, so this is the selected amplifier. It can no longer report the end
    // of its recall, and going offline has to end the transfer in its place.
    root->ports.at(3)->FireOffline(1);
    Deliver();
    EXPECT_FALSE(frame.transferring);
}

TEST_F(CommandsTest, UpdateTransducerIDs) {
    Run(ID_UPDATE_TRANSDUCER_IDS);
    // Within a port, all identifiers are applied before the first recall; COM4 starts after COM3
    // has had both steps.
    EXPECT_EQ(script.calls,
              (std::vector<std::string>{"amp 101 ApplyTranducerID", "amp 102 ApplyTranducerID",
                                        "amp 101 RecallWork", "amp 102 RecallWork",
                                        "amp 201 ApplyTranducerID", "amp 201 RecallWork"}));
    EXPECT_TRUE(frame.transferring);
    // Each of the three amplifiers has a recall open, so each has to report before the indicator
    // goes off.
    for (const auto& [number, port] : root->ports) {
        for (const Fake<FakeAmplifier>& amp : port->amplifiers) {
            amp->FireAllParametersChanged();
        }
    }
    Deliver();
    EXPECT_FALSE(frame.transferring);
}

TEST_F(CommandsTest, AFailingCallEndsTheCommandWithAMessage) {
    script.failing.insert("amp 102 ApplyTranducerID");
    Run(ID_UPDATE_TRANSDUCER_IDS);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QString::fromUtf8(ComError(E_FAIL).what()));
    EXPECT_EQ(dialogs.messages[0].caption, QCoreApplication::applicationName());
    // The failing call is logged too, and it is the last: no recall follows for 101, and 201 is
    // not reached.
    EXPECT_EQ(script.calls,
              (std::vector<std::string>{"amp 101 ApplyTranducerID", "amp 102 ApplyTranducerID"}));
    EXPECT_FALSE(frame.transferring);
}

TEST_F(CommandsTest, PeakHoldAndOverloadResets) {
    CAmpChan& channel = ChanItem(0, 1);
    channel.m_nPeakLevel = 40;
    channel.m_nPeakHold = 90;
    // Indicator 0 stays current, while indicator 1 is set and released again, so that only its
    // latch remains. The reset may clear the second but not the first.
    channel.SetOverload(0, 1);
    channel.SetOverload(1, 1);
    channel.SetOverload(1, 0);
    Run(ID_RESET_PEAK_HOLD);
    EXPECT_EQ(channel.m_nPeakLevel, 40);
    EXPECT_EQ(channel.m_nPeakHold, 0);
    Run(ID_RESET_OVERLOADS);
    EXPECT_TRUE(channel.IsOverloadLatched(0));
    EXPECT_TRUE(channel.IsOverloadCurrent(0));
    EXPECT_FALSE(channel.IsOverloadLatched(1));
    // One hint for each of the 3 * 4 channels, including those that had nothing to reset.
    EXPECT_EQ(hints->Count(HINT_PEAK_LEVEL), 12);
    EXPECT_EQ(hints->Count(HINT_OVERLOAD), 12);
}

TEST_F(CommandsTest, ShowAndHide) {
    Run(ID_SHOW_ALL_AMPS);
    ASSERT_EQ(ampGrid->GetListCtrl().GetItemCount(), 12);
    EXPECT_EQ(testGrid->GetListCtrl().GetItemCount(), 12);
    // Each amplifier takes one row per channel: 101 has rows 0 to 3, 102 starts at 4, and its
    // fourth channel is at 4 + 3 = 7.
    EXPECT_EQ(AmpItem(1).m_nFirstRow, 4);
    EXPECT_EQ(ChanItem(1, 3).m_nRow, 7);
    // Counts three for each shown amplifier, not its four grid rows: 6 for two, 3 once one is
    // hidden.
    EXPECT_EQ(PortItem(0).m_nShownRows, 6);
    EXPECT_EQ(doc->GetShownAmplifierCount(), 3);
    EXPECT_EQ(linkView->GetStateImage(AmpItem(1)), kStateShown);

    SelectInLinkView(AmpItem(1));
    Run(ID_SHOW_AMP);
    SelectInLinkView(PortItem(0));
    Run(ID_SHOW_PORT_AMPS);
    ASSERT_EQ(dialogs.messages.size(), 3u);
    // Messages number rows from 1, so first row 4 reads as row 5. The port command below adds one
    // box per amplifier, each with a slightly different wording.
    EXPECT_EQ(dialogs.messages[0].text, "Amp 102 data is already in the grid at row 5");
    EXPECT_EQ(dialogs.messages[0].caption, "Amplifier data");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(dialogs.messages[1].text, "Amplifier 101 data is already in the grid at row 1");
    EXPECT_EQ(dialogs.messages[2].text, "Amplifier 102 data is already in the grid at row 5");

    SelectInLinkView(AmpItem(0));
    Run(ID_HIDE_AMP);
    EXPECT_EQ(AmpItem(0).m_nFirstRow, -1);
    EXPECT_EQ(ChanItem(0, 0).m_nRow, -1);
    // The rows below move up by the four removed: 102 goes from 4 to 0, and 201 from 8 to 4.
    EXPECT_EQ(AmpItem(1).m_nFirstRow, 0);
    EXPECT_EQ(AmpItem(0, 1).m_nFirstRow, 4);
    EXPECT_EQ(tranGrid->GetListCtrl().GetItemCount(), 8);
    EXPECT_EQ(linkView->GetStateImage(AmpItem(0)), kStateNotShown);
    EXPECT_EQ(PortItem(0).m_nShownRows, 3);

    Run(ID_HIDE_AMP); // not shown: skipped without a message
    EXPECT_EQ(dialogs.messages.size(), 3u);
    SelectInLinkView(PortItem(1));
    Run(ID_HIDE_PORT_AMPS);
    // Only 102 is still shown here; the amplifiers hidden before are passed over.
    Run(ID_HIDE_ALL_AMPS);
    EXPECT_EQ(ampGrid->GetListCtrl().GetItemCount(), 0);
    EXPECT_EQ(doc->GetShownAmplifierCount(), 0);
}

TEST_F(CommandsTest, ShowAndHideDataSets) {
    // No file is read here, so the file, its data set, the parent link and the tree nodes are put
    // together by hand.
    auto* file = new CZelkaFile;
    doc->m_ZelkaFiles.push_back(file);
    const Fake<FakeAmplifier> stored = MakeFake<FakeAmplifier>(script, 555, 1, 2);
    auto* dataSet = new CCondAmp(stored.get(), doc->Dispatcher());
    dataSet->m_pParent = file;
    file->m_Amplifiers.push_back(dataSet);
    fileView->AddFileNode(*file);
    fileView->AddDataSetNode(*dataSet);

    fileView->SelectItem(file);
    Run(ID_SHOW_FILE_DATA_SETS);
    EXPECT_EQ(dataSet->m_nFirstRow, 0);
    // Three again, although this data set has only two channels.
    EXPECT_EQ(file->m_nShownRows, 3);
    EXPECT_EQ(fileView->GetStateImage(*dataSet), kStateShown);
    fileView->SelectItem(dataSet);
    Run(ID_SHOW_DATA_SET);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "Amplifier Data Set 555 data is already in the grid at row 1");
    EXPECT_EQ(dialogs.messages[0].caption, "Amplifier Data Set");
    Run(ID_HIDE_DATA_SET);
    EXPECT_EQ(dataSet->m_nFirstRow, -1);
    EXPECT_EQ(fileView->GetStateImage(*dataSet), kStateNotShown);
    // Shown once more, so that hiding through the file has something to remove.
    Run(ID_SHOW_DATA_SET);
    fileView->SelectItem(file);
    Run(ID_HIDE_FILE_DATA_SETS);
    EXPECT_EQ(file->m_nShownRows, 0);
}

} // namespace
} // namespace tq::setup_program::testing
