// The document on the fake model: creating the root, adding ports, probe completions, and the
// events of ports, amplifiers and channels turned into items, cell states and hints.

#include "document_fixture.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace tq::setup_program::testing {
namespace {

using window_classes::MessageIcon;

// Drives the document through a fake root, ports, amplifiers and channels and checks the items,
// cell states, hints and messages that result. Work the document starts off this thread is awaited
// with Settle, while events fired by the fakes are queued and reach the items only through Deliver
// or the event loop. A port therefore has to be added and settled before its completion is fired,
// and its chain has to be set before that. Failures are injected by putting a call's label into
// the script's failing set. Item indexes start at 0, whereas chain and channel numbers start at 1.
TEST_F(DocumentTest, RootThatCannotBeCreatedEndsTheProgram) {
    // Takes the place of the fixture's registration for this test, so the document finds no root
    // to create.
    FakeRootRegistration none{nullptr};
    MakeDocument();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "An exception occured trying to initialise the Zelka Remote Software");
    EXPECT_EQ(dialogs.messages[0].caption, "Error");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    // The fixture's exit callback only counts, which lets the test go on after what would end the
    // program.
    EXPECT_EQ(fatalExits, 1);
}

TEST_F(DocumentTest, StartsWithNothingSetAndTheFlagsClear) {
    MakeDocument();
    EXPECT_TRUE(doc->m_pRoot);
    // No port has been probed yet, and a scan counts as complete only after a probe has ended.
    EXPECT_FALSE(doc->IsScanComplete());
    EXPECT_FALSE(doc->IsMonitoringAll());
    EXPECT_FALSE(doc->IsBacklightAll());
    EXPECT_FALSE(doc->IsAnyMonitoring());
    EXPECT_EQ(doc->m_nAmplifiers, 0);
    EXPECT_DOUBLE_EQ(doc->ResonanceTest().m_dMRTMaxDeviation, 5.0);
    EXPECT_EQ(doc->FindView(kLinkView), linkView.get());
    EXPECT_EQ(doc->FindView(kTestSetupView), testGrid.get());
    // An id that none of the views made here carries gives null.
    EXPECT_EQ(doc->FindView(2), nullptr);
}

// One way of adding a port, with the message and the state expected afterwards.
struct AddPortCase {
    const char* name;
    // Label of the call that is made to fail; when it is empty, nothing is injected.
    const char* failing;
    // Expected message text; when it is empty, the test expects no box and a started probe
    // instead.
    const char* text;
    const char* caption;
    // Stays true when the port was opened but its scan failed: the port item is kept, only the
    // probing ends.
    bool active;
    bool probing;
    bool transferring;
};

TEST_F(DocumentTest, AddPortOutcomes) {
    const AddPortCase cases[] = {
        {"opened", "", "", "", true, true, true},
        {"not opened", "root AddPort", "Port cannot be opened!", "Add Port", false, false, false},
        // Nothing half made stays behind.
        {"no port object", "root Port", "Could not get port!", "Add Port", false, false, false},
        // The port's name and the reason below the text: two failing ports are told apart.
        {"power on fails", "COM3 PowerOn", "Failed to scan port\nCOM3: Unspecified error", "Error",
         true, false, false},
        {"probe fails", "COM3 Probe", "Failed to scan port\nCOM3: Unspecified error", "Error", true,
         false, false},
    };
    for (const AddPortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so what an earlier case left in the script, the model, the
        // boxes and the frame has to be cleared here.
        script = {};
        root->ports.clear();
        dialogs.messages.clear();
        frame = {};
        if (*c.failing != '\0') {
            script.failing.insert(c.failing);
        }
        MakeDocument();
        doc->AddPort(3);
        Settle();
        if (*c.text == '\0') {
            EXPECT_TRUE(dialogs.messages.empty());
            EXPECT_TRUE(script.Logged("COM3 PowerOn 20"));
            EXPECT_TRUE(script.Logged("COM3 Probe false"));
            EXPECT_EQ(frame.status, "Working...");
            EXPECT_EQ(PortItem().m_strName, "COM3");
            // The document listens to the port through exactly one connection.
            EXPECT_EQ(root->ports.at(3)->Sinks(), 1u);
        } else {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].text, c.text);
            EXPECT_EQ(dialogs.messages[0].caption, c.caption);
            EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
        }
        EXPECT_EQ(doc->IsPortActive(3), c.active);
        EXPECT_EQ(doc->IsPortProbing(3), c.probing);
        EXPECT_EQ(frame.transferring, c.transferring);
        // The document's own state and the indicator it shows on the frame have to agree.
        EXPECT_EQ(doc->IsTransferring(), c.transferring);
        // Views and document go before the next case makes new ones.
        TearDown();
    }
}

// The wake-up bursts and their pauses take a second a port: the window must stay live.
TEST_F(DocumentTest, PowerOnAndTheProbesStartRunOffTheUserInterfaceThreadInTheirOrder) {
    MakeDocument();
    // The port is put into the model beforehand, so that its hook is in place before the document
    // powers it on.
    ASSERT_EQ(root->AddPort(3), S_OK);
    // Holds the power-on until the test releases it, which gives time to look at the document
    // while the step is under way.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Atomic, as the hook writes both flags on another thread while the test reads them here.
    std::atomic<bool> onGuiThread{false};
    std::atomic<bool> poweringOn{false};
    QThread* const gui = QThread::currentThread();
    root->ports.at(3)->whilePoweringOn = [&] {
        onGuiThread = QThread::currentThread() == gui;
        poweringOn = true;
        // The limit matters when the power-on runs on this thread: the release below would then
        // never be reached. The wait ends after ten seconds and the flag shows the mistake instead
        // of the test hanging.
        released.wait_for(std::chrono::seconds(10));
    };
    doc->AddPort(3);
    // The hook may not have started yet, so this catches only a direct call; the check is repeated
    // after Settle, when the hook has surely run.
    EXPECT_FALSE(onGuiThread);
    // Probing begins for the document as soon as the port is added, not when the worker gets to
    // the probe.
    EXPECT_TRUE(doc->IsPortProbing(3));
    EXPECT_TRUE(frame.transferring);
    EXPECT_FALSE(doc->IsLineIdle());
    release.set_value();
    Settle();
    EXPECT_TRUE(poweringOn);
    EXPECT_FALSE(onGuiThread);
    EXPECT_EQ(CallsOf("COM3"), (std::vector<std::string>{"COM3 PowerOn 20", "COM3 Probe false"}));
    // The probe call has returned, but only the port's completion event ends the probing.
    EXPECT_TRUE(doc->IsPortProbing(3));
    EXPECT_TRUE(dialogs.messages.empty());
    root->ports.at(3)->FireProbeCompleted();
    Deliver();
    EXPECT_FALSE(frame.transferring);
}

// Closing while a port is being woken: the document waits for the step under way only and
// nothing of it reaches the items afterwards.
TEST_F(DocumentTest, ClosingDuringAPowerOnDropsWhatIsStillQueued) {
    MakeDocument();
    ASSERT_EQ(root->AddPort(3), S_OK);
    // The promise can be set only once; a second power-on would make set_value throw.
    std::promise<void> started;
    root->ports.at(3)->whilePoweringOn = [&] {
        started.set_value();
        // Keeps the power-on running for a while, so that the document is closed in the middle of
        // it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    // Makes the step end with a failure, whose report must not appear once the document is gone.
    script.failing.insert("COM3 Probe");
    doc->AddPort(3);
    // Queues a second round for the same port behind the first, which closing has to drop.
    doc->RescanPort(3);
    // Closing any earlier could drop the first step too, and the test would then not cover a step
    // under way.
    started.get_future().wait();
    TearDown();
    // Gives results still posted to this thread the chance to show up before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(CallsOf("COM3").size(), 2u);  // the first power-on and its probe, no more
    ASSERT_EQ(dialogs.messages.size(), 1u); // the rescan's question, not the probe's failure
    EXPECT_EQ(dialogs.messages[0].caption, "Rescan Selected Port");
}

TEST_F(DocumentTest, ProbeCompletionBuildsTheItemsWithTheirConnectionsAndNodes) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 3, 100);
    ASSERT_EQ(PortItem().m_Amplifiers.size(), 3u);
    for (std::size_t a = 0; a < 3; ++a) {
        CCondAmp& amp = AmpItem(a);
        // The chain's serials follow the base of 100, so the items are named 101 to 103.
        EXPECT_EQ(amp.m_strName, QString::number(101 + a));
        EXPECT_EQ(amp.m_nKind, ITEM_ONLINE);
        EXPECT_EQ(amp.m_nFirstRow, -1);
        EXPECT_EQ(amp.m_pParent, &PortItem());
        // Compares the connection from the model's side too, as a lost or doubled one would not
        // show in the item.
        EXPECT_EQ(port.amplifiers[a]->OwnerSinks(), 1u);
        ASSERT_EQ(amp.m_Channels.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            CAmpChan& channel = ChanItem(a, k);
            EXPECT_EQ(channel.m_nChannel, static_cast<int>(k + 1));
            EXPECT_EQ(channel.m_pParent, &amp);
            EXPECT_EQ(channel.m_nRow, -1);
            // The item's count and the fake's sinks are checked against each other: four
            // connections per channel, none left over.
            EXPECT_EQ(channel.ConnectionCount(), 4u);
            EXPECT_EQ(port.amplifiers[a]->channels[k]->Sinks(), 4u);
            EXPECT_TRUE(linkView->HasNode(channel));
        }
        EXPECT_TRUE(linkView->HasNode(amp));
        EXPECT_EQ(linkView->GetStateImage(amp), kStateNotShown);
    }
    EXPECT_TRUE(linkView->HasNode(PortItem()));
    // One port, three amplifiers and 3 * 4 channels, so nothing is added twice.
    EXPECT_EQ(linkView->NodeCount(), 1u + 3u + 12u);
    EXPECT_TRUE(doc->IsScanComplete());
    EXPECT_EQ(doc->m_nAmplifiers, 3);
    EXPECT_FALSE(doc->IsPortProbing(3));
    EXPECT_EQ(frame.status, "Ready");
    EXPECT_FALSE(frame.transferring);
}

TEST_F(DocumentTest, ASecondProbeReplacesTheItemsUnderTheSamePortNode) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 2, 100);
    // Keeps the replaced fake alive after SetChain, so that its connections can still be counted.
    const Fake<FakeAmplifier> old = port.amplifiers[0];
    port.SetChain(3, 200);
    port.FireProbeCompleted();
    Deliver();
    // Replaced items have to disconnect; a sink left behind would keep receiving events for an
    // item that is gone.
    EXPECT_EQ(old->OwnerSinks(), 0u);
    EXPECT_EQ(old->channels[0]->Sinks(), 0u);
    ASSERT_EQ(PortItem().m_Amplifiers.size(), 3u);
    EXPECT_EQ(AmpItem(0).m_strName, "201");
    EXPECT_EQ(linkView->NodeCount(), 1u + 3u + 12u);
    // The old two are taken off before the new three are counted, so the total is not 5.
    EXPECT_EQ(doc->m_nAmplifiers, 3);
}

TEST_F(DocumentTest, ChannelsBelongToTheAmplifierJustMadeWhateverItsChainNumber) {
    MakeDocument();
    doc->AddPort(3);
    Settle();
    FakePort& port = *root->ports.at(3);
    // Chain numbers 5 and 0 match neither position in the list. A lookup by chain number would
    // hang the channels on the wrong amplifier or on none.
    port.amplifiers.push_back(MakeFake<FakeAmplifier>(script, 7001, 5, 2));
    port.amplifiers.push_back(MakeFake<FakeAmplifier>(script, 7002, 0, 3));
    port.FireProbeCompleted();
    Deliver();
    ASSERT_EQ(PortItem().m_Amplifiers.size(), 2u);
    EXPECT_EQ(AmpItem(0).m_Channels.size(), 2u);
    EXPECT_EQ(AmpItem(1).m_Channels.size(), 3u);
    EXPECT_EQ(ChanItem(1, 2).m_pParent, &AmpItem(1));
}

TEST_F(DocumentTest, AProbeCompletionWhoseReadsFailStillEndsTheScan) {
    MakeDocument();
    doc->AddPort(3);
    Settle();
    FakePort& port = *root->ports.at(3);
    port.SetChain(2, 100);
    // The first amplifier can be read in full; the second fails after its serial, when its
    // channels are counted.
    script.failing.insert("amp 102 NumberOfChannels");
    port.FireProbeCompleted();
    Deliver();
    // The amplifier whose channels could not be read leaves nothing half made.
    ASSERT_EQ(PortItem().m_Amplifiers.size(), 1u);
    EXPECT_EQ(port.amplifiers[1]->OwnerSinks(), 0u);
    // One port, the one complete amplifier and its four channels; the failed one leaves no node.
    EXPECT_EQ(linkView->NodeCount(), 1u + 1u + 4u);
    // The scan has to end in spite of the failed read, or the indicator would stay on for a port
    // that has nothing more to send.
    EXPECT_TRUE(doc->IsScanComplete());
    EXPECT_FALSE(doc->IsPortProbing(3));
    EXPECT_FALSE(frame.transferring);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DocumentTest, TheIndicatorStaysOnUntilTheLastProbingPortCompletes) {
    MakeDocument();
    doc->AddPort(3);
    doc->AddPort(4);
    Settle();
    root->ports.at(3)->SetChain(1, 100);
    root->ports.at(3)->FireProbeCompleted();
    Deliver();
    EXPECT_TRUE(frame.transferring);
    EXPECT_EQ(frame.status, "Working...");
    // This port has an empty chain; a completion without amplifiers ends its probing all the same.
    root->ports.at(4)->FireProbeCompleted();
    Deliver();
    EXPECT_FALSE(frame.transferring);
    EXPECT_EQ(frame.status, "Ready");
}

TEST_F(DocumentTest, AnAmplifierGoingOffline) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 2, 100);
    // With two amplifiers the valid chain numbers are 1 and 2, so 0 and 3 lie just outside on
    // either side and must change nothing.
    for (LONG outside : {0, 3}) {
        port.FireOffline(outside);
        Deliver();
    }
    EXPECT_EQ(hints->Count(HINT_AMPLIFIER_STATE), 0);
    EXPECT_EQ(AmpItem(0).m_nKind, ITEM_ONLINE);
    EXPECT_EQ(AmpItem(1).m_nKind, ITEM_ONLINE);

    // Chain number 2 is the item at index 1.
    port.FireOffline(2);
    Deliver();
    EXPECT_EQ(AmpItem(1).m_nKind, ITEM_OFFLINE);
    EXPECT_EQ(AmpItem(0).m_nKind, ITEM_ONLINE);
    for (CAmpChan* channel : AmpItem(1).m_Channels) {
        for (int column = 0; column < kGridColumnCount; ++column) {
            EXPECT_EQ(channel->GetCellState(column), CELL_STATE_OFFLINE);
        }
    }
    EXPECT_EQ(ChanItem(0, 0).GetCellState(kColSupplyVoltage), PARAMETER_OK);
    EXPECT_EQ(hints->Count(HINT_AMPLIFIER_STATE, &AmpItem(1)), 1);
}

TEST_F(DocumentTest, PeakLevels) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 100);
    FakeChannel& channel = *port.amplifiers[0]->channels[1];
    // The expected values fit a line from -34 at 0 percent to 10 at 100 percent, with levels
    // beyond either end held there. Level 0 gives 34 * 100 / 44 = 77.
    const std::pair<LONG, int> levels[] = {{-35, 0}, {-34, 0}, {0, 77}, {10, 100}, {11, 100}};
    for (const auto& [level, percent] : levels) {
        SCOPED_TRACE(level);
        channel.FirePeak(level);
        Deliver();
        EXPECT_EQ(ChanItem(0, 1).m_nPeakLevel, percent);
    }
    // One hint per event, even where the percentage stays the same, as between -35 and -34.
    EXPECT_EQ(hints->Count(HINT_PEAK_LEVEL, &ChanItem(0, 1)), 5);
}

// The bits of one event and, by indicator index, which overloads they should make current. The
// order of the bits is not the order of the indicators: 8 belongs to index 0, 1 to index 2.
struct OverloadCase {
    LONG bits;
    std::array<bool, 5> current;
};

TEST_F(DocumentTest, OverloadBits) {
    // Bit 1 transducer-side common mode input (indicator 2), 2 common mode output (3),
    // 4 transducer voltage (1), 8 transducer current (0), 16 signal (4).
    const OverloadCase cases[] = {
        {0, {false, false, false, false, false}}, {1, {false, false, true, false, false}},
        {8, {true, false, false, false, false}},  {4, {false, true, false, false, false}},
        {31, {true, true, true, true, true}},     {32, {false, false, false, false, false}},
    };
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 100);
    FakeChannel& channel = *port.amplifiers[0]->channels[0];
    CAmpChan& item = ChanItem(0, 0);
    for (const OverloadCase& c : cases) {
        SCOPED_TRACE(c.bits);
        // Each case starts without latches from the one before, except for the one set on purpose
        // below.
        item.ClearOverloads();
        item.SetOverload(4, 1); // a latch from before
        channel.FireOverload(c.bits);
        Deliver();
        bool any = false;
        for (int indicator = 0; indicator < kOverloadIndicators; ++indicator) {
            // An event replaces the current state as a whole: with bits 0, indicator 4 is no
            // longer current but stays latched.
            EXPECT_EQ(item.IsOverloadCurrent(indicator), c.current[indicator]) << indicator;
            EXPECT_EQ(item.IsOverloadLatched(indicator), c.current[indicator] || indicator == 4)
                << indicator;
            any = any || c.current[indicator];
        }
        // The summary flag follows the current indicators only, so a remaining latch does not keep
        // it on.
        EXPECT_EQ(item.m_bOverload, any);
    }
    // One hint for each of the six cases, including the ones with bits 0 and 32; setting the item
    // directly sends none.
    EXPECT_EQ(hints->Count(HINT_OVERLOAD, &item), 6);
}

// Which object of the channel fires the event and holds the parameter to be read.
enum class Source { Channel, Transducer, AuxFilter };

// One event identifier with the parameter whose state is read and the grid columns that take that
// state.
struct ParameterCase {
    LONG dispid;
    Source source;
    const char* parameter; // null: no parameter is read
    // The first entry is also the column the item has to remember as its last changed one.
    std::vector<int> columns;
};

TEST_F(DocumentTest, ParameterEventsToColumns) {
    const ParameterCase cases[] = {
        {10, Source::Transducer, nullptr, {kColPosition}},
        {400, Source::Channel, "OutputFloating", {kColOutputFloating}},
        {401, Source::Channel, "OutputSensitivity", {kColOutputSensitivity}},
        {402, Source::Channel, "LowerFrequencyLimit", {kColHighPass}},
        {403, Source::Channel, "UpperFrequencyLimit", {kColLowPass}},
        {500, Source::Transducer, "TransducerSensitivity", {kColSensitivity, kColUnits}},
        {502, Source::Transducer, "Supply", {kColSupplyVoltage}},
        {503, Source::Transducer, "CableLength", {kColCableLength}},
        {504, Source::Transducer, "InputFloating", {kColInputFloating}},
        {505, Source::Transducer, "LumivoVoltage", {kColTransducerType}},
        {506, Source::Transducer, "ApplicationCorrection", {kColApplicationCorrection}},
        {507, Source::Transducer, "ChargeInjectionCalibrate", {kColChargeInjectionCalibration}},
        {508, Source::Transducer, "ChargeInjectionFrequency", {kColChargeInjectionFrequency}},
        {600, Source::AuxFilter, "AuxFilter", {kColAuxFilter}},
        {701, Source::Transducer, nullptr, {kColMrDeviation}},
        {702, Source::Transducer, nullptr, {kColMrMeasured}},
        {703, Source::Transducer, "MRImpulseFrequency", {kColMountedResonance}},
    };
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 100);
    FakeChannel& channel = *port.amplifiers[0]->channels[2];
    CAmpChan& item = ChanItem(0, 2);
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(c.dispid);
        // Starts from a state that no case expects, so both a missing update and an update of a
        // foreign column show up.
        item.SetAllCellStates(CELL_STATE_OFFLINE);
        script.calls.clear();
        if (c.parameter != nullptr) {
            // The same identifier has to be looked up in the set of the object that fires it, as
            // each of the three keeps its own parameters.
            ParameterSet& set = c.source == Source::Channel      ? channel.parameters
                                : c.source == Source::Transducer ? channel.transducer->parameters
                                                                 : channel.auxFilter->parameters;
            // Differs from the offline state and from the default, so an expected match can only
            // come from reading the model.
            set[c.parameter]->state = PARAMETER_ERROR;
        }
        const int before = hints->Count(HINT_PARAMETER, &item);
        switch (c.source) {
        case Source::Channel:
            channel.FireParameterChanged(c.dispid);
            break;
        case Source::Transducer:
            channel.transducer->FireParameterChanged(c.dispid);
            break;
        case Source::AuxFilter:
            channel.auxFilter->FireParameterChanged(c.dispid);
            break;
        }
        Deliver();
        // Events without a parameter have nothing to read and mark their column as OK.
        const int state = c.parameter != nullptr ? PARAMETER_ERROR : PARAMETER_OK;
        for (int column : c.columns) {
            EXPECT_EQ(item.GetCellState(column), state) << column;
        }
        // Stands for the untouched columns: none of the cases names this one.
        EXPECT_EQ(item.GetCellState(kColAmp), CELL_STATE_OFFLINE);
        EXPECT_EQ(item.m_nLastColumn, c.columns.front());
        // One hint per event, also for identifier 500, which changes two columns.
        EXPECT_EQ(hints->Count(HINT_PARAMETER, &item), before + 1);
        EXPECT_EQ(script.calls.size(), c.parameter != nullptr ? 1u : 0u); // the one State read
    }
}

TEST_F(DocumentTest, IdentifiersOutsideTheTableChangeNothing) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 100);
    CAmpChan& item = ChanItem(0, 0);
    EXPECT_EQ(item.ParameterChanged(999), S_FALSE);
    // 300 belongs to the amplifier, as the next test shows; a channel answers it like an unknown
    // identifier.
    EXPECT_EQ(item.ParameterChanged(300), S_FALSE);
    EXPECT_EQ(AmpItem(0).ParameterChanged(301), S_OK);
    EXPECT_EQ(item.AllParametersChanged(), E_NOTIMPL);
    port.amplifiers[0]->channels[0]->FireParameterChanged(999);
    Deliver();
    EXPECT_EQ(hints->Count(HINT_PARAMETER), 0);
}

TEST_F(DocumentTest, PolarisedSupplyChangesColumnEightOfEveryChannel) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 100);
    // The state lives in one place on the amplifier, and a single event has to carry it to each of
    // its channels.
    port.amplifiers[0]->parameters["PolarisedSupply"]->state = PARAMETER_CHANGED;
    port.amplifiers[0]->FireParameterChanged(300);
    Deliver();
    for (CAmpChan* channel : AmpItem(0).m_Channels) {
        EXPECT_EQ(channel->GetCellState(kColPolarity), PARAMETER_CHANGED);
        EXPECT_EQ(channel->m_nLastColumn, kColPolarity);
        // The hints go out per channel, not once for the amplifier.
        EXPECT_EQ(hints->Count(HINT_PARAMETER, channel), 1);
    }
}

TEST_F(DocumentTest, AFailingReadInASinkEndsItsWorkUnreported) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 100);
    // Fails the state read the sink makes while handling the event, so it stops before the cell
    // and the hint.
    script.failing.insert("amp 101 ch 1 Transducer Supply State");
    port.amplifiers[0]->channels[0]->transducer->FireParameterChanged(502);
    Deliver();
    EXPECT_EQ(hints->Count(HINT_PARAMETER), 0);
    // An error inside a sink raises no box, unlike one in a command.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DocumentTest, AllParametersOfAnAmplifierHintTheAmplifier) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 2, 100);
    port.amplifiers[1]->FireAllParametersChanged();
    Deliver();
    // The hint carries the amplifier item itself, so a view can refresh it as a whole.
    EXPECT_EQ(hints->Count(HINT_AMPLIFIER, &AmpItem(1)), 1);
}

TEST_F(DocumentTest, EventsQueuedForItemsThatAreGoneAreDropped) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 100);
    // Holds the fake beyond the rescan, so its sinks can be counted once the items are gone.
    const Fake<FakeChannel> channel = port.amplifiers[0]->channels[0];
    // Fired but deliberately not delivered: both events are still queued when their item is
    // destroyed.
    channel->FirePeak(5);
    channel->FireOverload(31);
    Answer({window_classes::MessageAnswer::Ok});
    doc->RescanAllPorts(); // destroys the items before the events are delivered
    Settle();
    // Settle has given the queue its turn by now, so a count of 0 means that the events were
    // dropped, not that they are still waiting.
    EXPECT_EQ(hints->Count(HINT_PEAK_LEVEL), 0);
    EXPECT_EQ(hints->Count(HINT_OVERLOAD), 0);
    EXPECT_EQ(channel->Sinks(), 0u);
}

TEST_F(DocumentTest, EventsFromAWorkerArriveThroughTheEventLoop) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 100);
    port.amplifiers[0]->channels[3]->FirePeak(10);
    EXPECT_EQ(ChanItem(0, 3).m_nPeakLevel, 0); // nothing touched on the worker
    // Waits for the value itself instead of using Deliver. At most 100 passes of up to 50 ms each
    // are made, so an event that never arrives fails the test instead of hanging it.
    for (int i = 0; i < 100 && ChanItem(0, 3).m_nPeakLevel == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(ChanItem(0, 3).m_nPeakLevel, 100);
}

} // namespace
} // namespace tq::setup_program::testing
