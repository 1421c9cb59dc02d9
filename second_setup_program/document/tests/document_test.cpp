// The document on the fake controller: creating and advising the controller, adding ports,
// building the items of a probe, the pending operations, the settings, and the end of the
// document while events are on their way.

#include "document_fixture.h"

#include "registry/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq::second_setup_program::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The document reads this key when it is created and writes it when it goes, so a test must store
// its values before MakeDocument.
constexpr const char* kSettings = "Software\\T&Q\\Hovlek\\Settings";

TEST_F(DocumentTest, CreatesTheControllerAndAdvisesOneSink) {
    MakeDocument();
    EXPECT_EQ(fatalExits, 0);
    EXPECT_TRUE(doc->GetController());
    EXPECT_EQ(controller->Sinks(), 1u);
    // The document is destroyed directly here to show that it withdraws its own sink. A sink left
    // behind would receive events for a document that no longer exists.
    doc.reset();
    EXPECT_EQ(controller->Sinks(), 0u);
}

TEST_F(DocumentTest, AControllerThatCannotBeCreatedEndsTheProgram) {
    FakeControllerRegistration::Withdraw();
    // Constructed directly and not through MakeDocument, because the controller is created in the
    // constructor and the exit callback has already been called when it returns. The callback only
    // counts, so the test goes on to look at the message.
    doc = std::make_unique<CTQZelkaVRPDoc>([this] { ++fatalExits; });
    EXPECT_EQ(fatalExits, 1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(dialogs.messages[0].icon, window_classes::MessageIcon::Warning);
    // The result code as a signed number, on a line of its own.
    EXPECT_TRUE(dialogs.messages[0].text.endsWith(
        QStringLiteral("\n%1\n").arg(static_cast<long>(E_OUTOFMEMORY))))
        << dialogs.messages[0].text.toStdString();
}

TEST_F(DocumentTest, AddingAPortPowersOnAndProbesOffTheUserInterfaceThread) {
    MakeDocument();
    doc->AddPort(3);
    // All of this holds before Settle: the item, its port number and the pending operation exist
    // as soon as AddPort returns, while power-on and probe are still to run.
    ASSERT_EQ(doc->m_ComPorts.size(), 1u);
    EXPECT_EQ(PortItem().m_strName, QStringLiteral("COM3"));
    EXPECT_EQ(PortItem().m_nPortNumber, 3);
    EXPECT_TRUE(PortItem().m_bConnected);
    EXPECT_EQ(PortItem().m_pDoc, doc.get());
    EXPECT_TRUE(doc->IsPortActive(3));
    EXPECT_TRUE(doc->IsPortProbing(3));
    EXPECT_EQ(doc->GetPendingOperations(), 1);
    Settle();
    // The order matters as well as the calls: amplifiers are powered before the port is probed.
    // The 5 is the default for the most amplifiers per port.
    EXPECT_THAT(script.CallsOf("COM3"), ElementsAre("COM3 PowerOn 5", "COM3 Probe false"));
    EXPECT_THAT(dialogs.messages, IsEmpty());
    // The probe's end comes as an event.
    EXPECT_TRUE(doc->IsPortProbing(3));
}

TEST_F(DocumentTest, PowerOnAndProbeDoNotRunOnTheUserInterfaceThread) {
    MakeDocument();
    doc->AddPort(3);
    // The first power-on is allowed to finish before the hook is set, so the thread recorded below
    // is the one used by the rescan.
    Settle();
    std::thread::id poweredOn;
    controller->Port(3).whilePoweringOn = [&poweredOn] { poweredOn = std::this_thread::get_id(); };
    doc->RescanPort(3);
    Settle();
    // A default thread id would mean that the hook did not run, and the comparison after it would
    // then pass without proving anything.
    EXPECT_NE(poweredOn, std::thread::id());
    EXPECT_NE(poweredOn, std::this_thread::get_id());
}

struct AddPortFailure {
    const char* name;
    const char* failing;
    const char* text;
    const char* caption;
    // True once the port has been opened: a failed scan leaves the port in the document, while a
    // port that could not be opened or fetched leaves no item.
    bool itemStays;
};

class AddPortFailureTest : public DocumentTest,
                           public ::testing::WithParamInterface<AddPortFailure> {};

TEST_P(AddPortFailureTest, ShowsItsMessageAndCompletesThePortsOperation) {
    const AddPortFailure& row = GetParam();
    // Scripted before the document exists, so the first attempt already fails. One test body
    // covers failures inside AddPort and failures of the work that runs later.
    script.failing.insert(row.failing);
    MakeDocument();
    doc->AddPort(3);
    Settle();
    Deliver();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The reason, where there is one, follows on the next line.
    EXPECT_EQ(dialogs.messages[0].text.section(QLatin1Char('\n'), 0, 0).toStdString(), row.text);
    EXPECT_EQ(dialogs.messages[0].caption.toStdString(), row.caption);
    EXPECT_EQ(dialogs.messages[0].icon, window_classes::MessageIcon::Warning);
    EXPECT_EQ(doc->m_ComPorts.size(), row.itemStays ? 1u : 0u);
    EXPECT_EQ(doc->IsPortActive(3), row.itemStays);
    EXPECT_FALSE(doc->IsPortProbing(3));
    // Each path must give back the operation it counted. The frame may have been told nothing if
    // the failure came before anything was counted, so an empty list is read as 0.
    EXPECT_EQ(doc->GetPendingOperations(), 0);
    EXPECT_EQ(frame.counts.empty() ? 0 : frame.counts.back(), 0);
}

// The rows follow the steps of adding a port: open it, fetch it, power on, probe. The first two
// remove the item and name the command in the caption. The last two share one text and keep the
// item.
INSTANTIATE_TEST_SUITE_P(
    Paths, AddPortFailureTest,
    ::testing::Values(
        AddPortFailure{"ConnectPort", "controller ConnectPort", "Port cannot be opened!",
                       "Add Port", false},
        AddPortFailure{"Port", "controller Port", "Could not get port!", "Add Port", false},
        AddPortFailure{"PowerOn", "COM3 PowerOn", "Failed to scan port", "Error", true},
        AddPortFailure{"Probe", "COM3 Probe", "Failed to scan port", "Error", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentTest, AProbeOfThreeAmplifiersBuildsTheirItems) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 3, 1000);
    ASSERT_EQ(PortItem().m_Amplifiers.size(), 3u);
    int channels = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        CCondAmp& amplifier = AmpItem(i);
        EXPECT_EQ(amplifier.m_strName, QString::number(1001 + i));
        EXPECT_EQ(amplifier.m_nKind, ITEM_ONLINE);
        EXPECT_EQ(amplifier.m_nFirstRow, -1);
        EXPECT_EQ(amplifier.m_pParent, &PortItem());
        // Items are indexed from 0 and chain positions from 1, so item i belongs to the amplifier
        // at position i + 1. The fast access value is compared at both levels because each channel
        // holds its own copy.
        EXPECT_EQ(amplifier.m_nFastAccess, port.Amp(i + 1).FastAccess());
        ASSERT_EQ(amplifier.m_Channels.size(), 16u);
        for (std::size_t k = 0; k < 16; ++k) {
            CAmpChan& channel = *amplifier.m_Channels[k];
            EXPECT_EQ(channel.m_nChannel, static_cast<int>(k) + 1);
            EXPECT_EQ(channel.m_pParent, &amplifier);
            // The cast picks the same interface of the fake that the channel's pointer refers to,
            // so the two addresses can be compared.
            EXPECT_EQ(channel.m_pAmplifier.get(),
                      static_cast<rv40data::IRv40Amplifier*>(port.amplifiers[i].get()));
            EXPECT_EQ(channel.m_nFastAccess, amplifier.m_nFastAccess);
            EXPECT_EQ(channel.m_nRow, -1);
            ++channels;
        }
    }
    // Three amplifiers of 16 channels each, and the tree must have received one node for each of
    // them.
    EXPECT_EQ(channels, 48);
    EXPECT_EQ(portTree->channelNodes, 48);
    EXPECT_THAT(portTree->nodes, ElementsAre("port COM3", "amp 1001", "amp 1002", "amp 1003"));
    EXPECT_TRUE(doc->IsScanComplete());
    EXPECT_FALSE(doc->IsPortProbing(3));
    // One for the port, then one per amplifier read back, then the port's done.
    EXPECT_THAT(frame.counts, ElementsAre(1, 2, 3, 4, 3));
    EXPECT_EQ(doc->GetAmplifierCount(), 3);

    // A second probe of the port keeps its node.
    controller->FireProbeCompleted(&port);
    Deliver();
    EXPECT_EQ(portTree->Nodes("port "), 1);
}

TEST_F(DocumentTest, AProbeThatFindsNoAmplifierCompletesThePort) {
    MakeDocument();
    // An empty chain still has to end the port's operation. With no amplifier there is no
    // read-back to wait for, so the count goes straight to 0 and not to a number of amplifiers.
    AddProbedPort(3, 0, 1000);
    EXPECT_THAT(PortItem().m_Amplifiers, IsEmpty());
    EXPECT_TRUE(doc->IsScanComplete());
    EXPECT_FALSE(doc->IsAnyPortProbing());
    EXPECT_EQ(doc->GetPendingOperations(), 0);
}

TEST_F(DocumentTest, AnAmplifierOutOfChainOrderStopsTheBuildButNotTheCommands) {
    MakeDocument();
    doc->AddPort(3);
    Settle();
    FakePort& port = controller->Port(3);
    port.SetChain(1, 1000);
    // The second amplifier in the chain says it is at position 7 where 2 is due. The build keeps
    // the item for 1001 and stops there, but the probe must still count as finished.
    port.amplifiers.push_back(MakeFake<FakeAmplifier>(script, &port, 2002, 7));
    controller->FireProbeCompleted(&port);
    Deliver();
    EXPECT_EQ(controller->lastFireResult, S_OK) << "the sink only queues";
    EXPECT_EQ(PortItem().m_Amplifiers.size(), 1u);
    // The port's operation is done; the first amplifier's read-back is still awaited.
    EXPECT_FALSE(doc->IsPortProbing(3));
    EXPECT_TRUE(doc->IsScanComplete());
    EXPECT_EQ(doc->GetPendingOperations(), 1);
}

TEST_F(DocumentTest, ReadBackStartsTheIdentificationAndEachChannelCompletesOne) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 3, 1000);
    // One read-back is awaited for each of the three amplifiers.
    EXPECT_EQ(doc->GetPendingOperations(), 3);
    controller->FireAllParametersChanged(port.amplifiers[0].get());
    Deliver();
    // 16 identifications started, the read-back done.
    EXPECT_EQ(doc->GetPendingOperations(), 3 + 15);
    EXPECT_EQ(hints->Count(HINT_AMPLIFIER), 1);
    EXPECT_EQ(script.Count("amp 1001 QueryZUDA -1"), 1u);
    hints->hints.clear();
    // Channel 5 is item index 4. One completion lowers the count from 18 to 17.
    controller->FireZUDACompleted(port.amplifiers[0].get(), 5);
    Deliver();
    EXPECT_EQ(doc->GetPendingOperations(), 17);
    // One identification refreshes four columns of the same channel, each with its own hint. The
    // recorder notes the column at each hint, so the order 4, 18, 3, 2 can be checked although the
    // channel keeps only the last one.
    ASSERT_EQ(hints->hints.size(), 4u);
    std::vector<int> columns;
    for (const SeenHint& hint : hints->hints) {
        EXPECT_EQ(hint.hint, HINT_PARAMETER);
        EXPECT_EQ(hint.item, &ChanItem(0, 4));
        columns.push_back(hint.column);
    }
    EXPECT_THAT(columns, ElementsAre(4, 18, 3, 2));
    // Channel 5 is already done, so the other 15 take the count from 17 to 2, the read-backs of
    // the two other amplifiers. The extra completion after that must not be charged to them.
    for (LONG ch = 1; ch <= 16; ++ch) {
        if (ch != 5) {
            controller->FireZUDACompleted(port.amplifiers[0].get(), ch);
        }
    }
    Deliver();
    EXPECT_EQ(doc->GetPendingOperations(), 2);
    // A completion more than was started takes nothing from the others.
    controller->FireZUDACompleted(port.amplifiers[0].get(), 1);
    Deliver();
    EXPECT_EQ(doc->GetPendingOperations(), 2);
}

TEST_F(DocumentTest, AFailedIdentificationStartStillCompletesTheReadBack) {
    script.failing.insert("amp 1001 QueryZUDA");
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 1000);
    EXPECT_EQ(doc->GetPendingOperations(), 1);
    controller->FireAllParametersChanged(port.amplifiers[0].get());
    Deliver();
    // The read-back event takes away its 1 although no identification could be started, so nothing
    // is left waiting for channel events that will not come.
    EXPECT_EQ(doc->GetPendingOperations(), 0);
    EXPECT_THAT(dialogs.messages, IsEmpty()) << "an event's failure is not shown";
}

TEST_F(DocumentTest, TheCountNeverGoesBelowZero) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 1000);
    ReadBack(port);
    ReadBack(port);
    doc->CompletePendingOperations(5);
    controller->FireZUDACompleted(port.amplifiers[0].get(), 1);
    Deliver();
    // Looks at each count the frame was told, so a value below zero would be noticed even if a
    // later call raised it again.
    for (int count : frame.counts) {
        EXPECT_GE(count, 0);
    }
    doc->AddPendingOperations(2);
    doc->CompletePendingOperations(3);
    EXPECT_GE(doc->GetPendingOperations(), 0);
}

TEST_F(DocumentTest, EventsOfAReplacedAmplifierChangeNothing) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 2, 1000);
    // An amplifier that still names the port and position 2, but is not the one probed.
    auto stale = MakeFake<FakeAmplifier>(script, &port, 1002, 2);
    // Building the items has already sent hints, so the list is cleared to leave only what the
    // events below would cause.
    hints->hints.clear();
    controller->FireOverload(stale.get(), 1, 1);
    controller->FireAmplifierOff(stale.get());
    controller->FireAllParametersChanged(stale.get());
    controller->FireParameterChanged(stale->Parameter("G", 1).get());
    Deliver();
    EXPECT_THAT(hints->hints, IsEmpty());
    EXPECT_EQ(AmpItem(1).m_nKind, ITEM_ONLINE);
    EXPECT_EQ(ChanItem(1, 0).GetOverload(), 0);
    // The two read-backs are still awaited. Had the stale amplifier been matched by port and
    // position alone, its event would have completed the one for position 2.
    EXPECT_EQ(doc->GetPendingOperations(), 2);
}

TEST_F(DocumentTest, EventsOfASetupFilesAmplifierChangeNothing) {
    MakeDocument();
    AddProbedPort(3, 1, 1000);
    // Same serial and position as the amplifier on the port, but with no port of its own. Only the
    // missing port tells the two apart, so each kind of event is fired with it.
    auto fileAmp = MakeFake<FakeAmplifier>(script, nullptr, 1001, 1);
    hints->hints.clear();
    controller->FireParameterChanged(fileAmp->Parameter("MUX", 0).get());
    controller->FireOverload(fileAmp.get(), 1, 3);
    controller->FireAmplifierChanged(fileAmp.get(), 1, rv40data::AMPLIFIER_POSITION);
    controller->FireAmplifierOff(fileAmp.get());
    controller->FireAllParametersChanged(fileAmp.get());
    controller->FireZUDACompleted(fileAmp.get(), 1);
    Deliver();
    EXPECT_THAT(hints->hints, IsEmpty());
    EXPECT_EQ(AmpItem(0).m_nKind, ITEM_ONLINE);
    // A read-back event that was accepted would have started an identification, so the missing
    // query shows that it was dropped before that.
    EXPECT_EQ(script.Count("amp 1001 QueryZUDA -1"), 0u);
}

TEST_F(DocumentTest, AnAmplifierOffMarksItsChannelsOffline) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 2, 1000);
    hints->hints.clear();
    // Index 1 in the fake port is chain position 2, which is the document's item 1. Item 0 is
    // checked too, to show that the marking stays within one amplifier.
    controller->FireAmplifierOff(port.amplifiers[1].get());
    Deliver();
    EXPECT_EQ(AmpItem(1).m_nKind, ITEM_OFFLINE);
    for (CAmpChan* channel : AmpItem(1).m_Channels) {
        for (int column = 0; column < kColumnCount; ++column) {
            EXPECT_EQ(channel->GetCellState(column), CELL_STATE_OFFLINE);
        }
    }
    EXPECT_EQ(AmpItem(0).m_nKind, ITEM_ONLINE);
    for (CAmpChan* channel : AmpItem(0).m_Channels) {
        EXPECT_EQ(channel->GetCellState(0), 0);
    }
    ASSERT_EQ(hints->hints.size(), 1u);
    EXPECT_EQ(hints->hints[0].hint, HINT_AMPLIFIER_STATE);
    EXPECT_EQ(hints->hints[0].item, &AmpItem(1));
    // An offline amplifier answers no more: its read-back is no longer awaited.
    EXPECT_EQ(doc->GetPendingOperations(), 1);
    EXPECT_EQ(PortItem().GetOnlineAmplifierCount(), 1);
    // An off event for a position the port has no item at marks nothing.
    EXPECT_EQ(PortItem().SetAmplifierOff(3), S_OK);
    // Positions count from 1, so 0 lies below the first and 3 above the last of two. Both return
    // S_OK without marking anything.
    EXPECT_EQ(PortItem().SetAmplifierOff(0), S_OK);
}

TEST_F(DocumentTest, EventsArriveInTheOrderTheyWereFired) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 1000);
    hints->hints.clear();
    // The values end in 0, so the live overload is 0 only if the last event was applied last. The
    // latch collects the bits seen on the way, 1 | 2 | 3 = 3. Channel 7 is item index 6.
    for (LONG bits : {1, 2, 3, 0}) {
        controller->FireOverload(port.amplifiers[0].get(), 7, bits);
    }
    EXPECT_THAT(hints->hints, IsEmpty()) << "nothing reaches the items on the worker";
    Deliver();
    EXPECT_EQ(hints->Count(HINT_OVERLOAD), 4);
    EXPECT_EQ(ChanItem(0, 6).GetOverload(), 0);
    EXPECT_EQ(ChanItem(0, 6).GetOverloadLatch(), 3);
}

TEST_F(DocumentTest, EventsQueuedWhenTheDocumentGoesAreDropped) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 1000);
    controller->FireOverload(port.amplifiers[0].get(), 1, 1);
    controller->FireAllParametersChanged(port.amplifiers[0].get());
    // Called before Deliver, so both events are still queued when the document ends. The fixture
    // runs TearDown again after the test, which then finds only empty pointers.
    TearDown();
    // The sink is gone from the controller; what it queued is never run.
    EXPECT_EQ(controller->Sinks(), 0u);
    controller->FireOverload(port.amplifiers[0].get(), 1, 1);
    // Runs whatever is still in the queue. A read-back event that survived would have sent the
    // identification query looked for on the next line.
    QCoreApplication::processEvents();
    EXPECT_EQ(script.Count("amp 1001 QueryZUDA -1"), 0u);
}

TEST_F(DocumentTest, TheDocumentEndsWhileAWorkerFiresEvents) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 1, 1000);
    std::atomic<bool> stop{false};
    // Fetched here, so the worker uses a plain pointer and does not read the port's list of
    // amplifiers.
    IAmplifier* amplifier = port.amplifiers[0].get();
    std::thread worker([&] {
        while (!stop) {
            controller->connectionPoint<rv40data::IControllerEvents>().fire(
                [amplifier](rv40data::IControllerEvents* sink) {
                    return sink->OnOverload(amplifier, 2, rv40data::OVERLOAD_SIGNAL);
                });
        }
    });
    Deliver();
    // The worker is still firing, so the sink is withdrawn in the middle of a stream of events. It
    // is stopped only afterwards, since stopping it first would remove the overlap this test is
    // about. The join comes before the variables captured by reference go out of scope.
    TearDown();
    stop = true;
    worker.join();
    EXPECT_EQ(controller->Sinks(), 0u);
}

// ---- the most amplifiers per port ----

struct MaxAmpsRow {
    const char* name;
    std::optional<std::int64_t> stored; // none: no value
    // Stores the number as a string, so the value exists but has the wrong type.
    bool asText;
    int expected;
};

class MaxAmpsTest : public DocumentTest, public ::testing::WithParamInterface<MaxAmpsRow> {};

TEST_P(MaxAmpsTest, OutsideWhatThePortSettingsAllowReadsAsFive) {
    const MaxAmpsRow& row = GetParam();
    registry::DeleteTree(registry::Hive::CurrentUser, kSettings);
    if (row.stored) {
        if (row.asText) {
            registry::WriteString(registry::Hive::CurrentUser, kSettings, "Max amps per port",
                                  std::to_string(*row.stored));
        } else {
            // The cast turns -1 into 4294967295, the way a negative number is held in an unsigned
            // registry value.
            registry::WriteDword(registry::Hive::CurrentUser, kSettings, "Max amps per port",
                                 static_cast<std::uint32_t>(*row.stored));
        }
    }
    MakeDocument();
    EXPECT_EQ(doc->GetMaxAmpsPerPort(), row.expected);
    doc->AddPort(4);
    Settle();
    // The limit is checked where it is used: it is the number handed to the port at power-on, not
    // just the value the document reports.
    EXPECT_EQ(script.CallsOf("COM4").at(0), "COM4 PowerOn " + std::to_string(row.expected));
    EXPECT_TRUE(
        registry::KeyExists(registry::Hive::CurrentUser, "Software\\T&Q\\Hovlek\\Transducers"));
    // The document has to go before the registry is read, because it writes the setting at its
    // end. A stored 17 is thus replaced by 5, while a stored 16 stays.
    TearDown();
    // Written back when the document goes.
    EXPECT_EQ(registry::ReadDword(registry::Hive::CurrentUser, kSettings, "Max amps per port"),
              std::optional<std::uint32_t>(static_cast<std::uint32_t>(row.expected)));
}

// The cases sit on both sides of each limit: 0 and 17 are refused, 1 and 16 accepted. The text
// case uses 7, which would be allowed as a number, so its result of 5 comes from the type alone.
INSTANTIATE_TEST_SUITE_P(Values, MaxAmpsTest,
                         ::testing::Values(MaxAmpsRow{"minus_one", -1, false, 5},
                                           MaxAmpsRow{"zero", 0, false, 5},
                                           MaxAmpsRow{"one", 1, false, 1},
                                           MaxAmpsRow{"sixteen", 16, false, 16},
                                           MaxAmpsRow{"seventeen", 17, false, 5},
                                           MaxAmpsRow{"hundred_and_one", 101, false, 5},
                                           MaxAmpsRow{"unreadable", 7, true, 5},
                                           MaxAmpsRow{"none", std::nullopt, false, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentTest, PortSettingsChangeTheMaximum) {
    MakeDocument();
    int offered = 0;
    // The runner stands in for the settings dialog. It is given the current maximum, here the
    // default 5, and returns the new one, or no value for Cancel.
    doc->SetPortSettingsRunner([&offered](int current) -> std::optional<int> {
        offered = current;
        return 12;
    });
    doc->ExecuteCommand(ID_PORT_SETTINGS);
    EXPECT_EQ(offered, 5);
    EXPECT_EQ(doc->GetMaxAmpsPerPort(), 12);
    // Replaces the first runner. The maximum is 12 by now, so a Cancel that fell back to the
    // default would show as 5.
    doc->SetPortSettingsRunner([](int) { return std::optional<int>(); });
    doc->ExecuteCommand(ID_PORT_SETTINGS);
    EXPECT_EQ(doc->GetMaxAmpsPerPort(), 12) << "Cancel leaves it";
}

} // namespace
} // namespace tq::second_setup_program::testing
