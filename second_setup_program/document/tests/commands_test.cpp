// The document's commands on the fake controller: rescans, power off, factory recall,
// transducer identification, showing and hiding amplifiers and data sets, and the grid
// columns.

#include "document_fixture.h"

#include "window_classes/grid_col_options_dlg.h"

#include <QAbstractButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq::second_setup_program::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using window_classes::MessageAnswer;

// ---- rescans ----

TEST_F(DocumentTest, ARescanDestroysTheItemsAndKeepsTheNodes) {
    // Amplifiers 1001 and 1002 are read back first, so identifications are outstanding when the
    // rescan starts. That makes the later count of 1 meaningful: it is the new probe alone, with
    // nothing carried over from the destroyed items.
    MakeDocument();
    FakePort& port = AddProbedPort(3, 2, 1000);
    ReadBack(port);
    portTree->selected = &AmpItem(1);
    doc->ExecuteCommand(ID_SHOW_AMP);
    ASSERT_EQ(AmpItem(1).m_nFirstRow, 0);
    // The selection moves to the port because the command works on the selected port, and because
    // the amplifier item selected before is about to be destroyed.
    portTree->selected = &PortItem();
    // The log is emptied so that the exact lists below hold just what the rescan does to the tree,
    // not the nodes made when the port was added.
    portTree->nodes.clear();
    Answer({MessageAnswer::Ok});
    doc->ExecuteCommand(ID_PORT_RESCAN);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Rescan Selected Port"));
    EXPECT_EQ(dialogs.messages[0].buttons, window_classes::MessageButtons::OkCancel);
    EXPECT_EQ(dialogs.messages[0].text,
              QStringLiteral("All currently unsent parameter changes will be lost.\nDo you now "
                             "wish to continue?"));
    EXPECT_THAT(PortItem().m_Amplifiers, IsEmpty());
    EXPECT_THAT(portTree->nodes, ElementsAre("delete 1001", "delete 1002"));
    EXPECT_THAT(ampGrid->amplifiers, IsEmpty());
    EXPECT_THAT(tranGrid->amplifiers, IsEmpty());
    EXPECT_EQ(PortItem().m_nShownRows, 0);
    EXPECT_TRUE(doc->IsPortProbing(3));
    // What the old amplifiers were awaited for is forgotten with them.
    EXPECT_EQ(doc->GetPendingOperations(), 1);
    Settle();
    // One power-on came from adding the port and the second from the rescan, which has run by the
    // time Settle returns.
    EXPECT_EQ(script.Count("COM3 PowerOn 5"), 2u);
    // The chain now has one amplifier, 2001, in place of two. Its node is added under the port
    // node that was kept, so no second "port " entry is logged. The count stays at 1 because the
    // probe's operation ends while the read-back of 2001 begins.
    port.SetChain(1, 2000);
    controller->FireProbeCompleted(&port);
    Deliver();
    EXPECT_EQ(portTree->Nodes("port "), 0);
    EXPECT_THAT(portTree->nodes, ElementsAre("delete 1001", "delete 1002", "amp 2001"));
    EXPECT_EQ(doc->GetPendingOperations(), 1);
}

TEST_F(DocumentTest, ARescanThatIsNotConfirmedChangesNothing) {
    MakeDocument();
    AddProbedPort(3, 2, 1000);
    // Both ways into a rescan ask first, so each needs its own Cancel. With two items left and the
    // scan still complete, nothing was started before the answer came.
    Answer({MessageAnswer::Cancel});
    doc->RescanPort(3);
    EXPECT_EQ(PortItem().m_Amplifiers.size(), 2u);
    Answer({MessageAnswer::Cancel});
    doc->ExecuteCommand(ID_RESCAN_ALL);
    EXPECT_EQ(PortItem().m_Amplifiers.size(), 2u);
    EXPECT_TRUE(doc->IsScanComplete());
}

TEST_F(DocumentTest, ARescanOfAllPortsThatFailsGoesOnAndLeavesTheCountAsBefore) {
    MakeDocument();
    FakePort& com3 = AddProbedPort(3, 1, 1000);
    FakePort& com4 = AddProbedPort(4, 1, 2000);
    ReadBack(com3);
    ReadBack(com4);
    // Reading back started 16 identifications per amplifier, and each channel's completion takes
    // one away. Firing all 32 brings the count to 0, so what is counted after this belongs to the
    // rescan.
    for (LONG ch = 1; ch <= 16; ++ch) {
        controller->FireZUDACompleted(com3.amplifiers[0].get(), ch);
        controller->FireZUDACompleted(com4.amplifiers[0].get(), ch);
    }
    Deliver();
    ASSERT_EQ(doc->GetPendingOperations(), 0);
    // The failure is scripted only now, because both ports had to probe successfully while they
    // were being added.
    script.failing.insert("COM3 Probe");
    Answer({MessageAnswer::Ok});
    doc->ExecuteCommand(ID_RESCAN_ALL);
    EXPECT_FALSE(doc->IsScanComplete());
    // One operation per port: the old amplifiers were fully read back and add nothing.
    EXPECT_EQ(doc->GetPendingOperations(), 2);
    Settle();
    Deliver();
    // Message 0 is the confirmation and message 1 the failure. Only the first line of the failure
    // is compared, since the reason follows it on further lines.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].text.section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Failed to rescan COM3"));
    EXPECT_EQ(dialogs.messages[1].caption, QStringLiteral("Port Error"));
    EXPECT_FALSE(doc->IsPortProbing(3));
    EXPECT_TRUE(doc->IsPortProbing(4));
    EXPECT_EQ(script.Count("COM4 Probe false"), 2u) << "the next port is rescanned";
    com4.SetChain(1, 2000);
    controller->FireProbeCompleted(&com4);
    Deliver();
    EXPECT_TRUE(doc->IsScanComplete());
    // COM3's operation ended with its failure and COM4's with its probe, which leaves the
    // read-back of the new amplifier 2001.
    EXPECT_EQ(doc->GetPendingOperations(), 1) << "com4's new amplifier is being read back";
}

TEST_F(DocumentTest, ARescanOfAllPortsWithNoProbeCompletingGivesTheCommandsBack) {
    MakeDocument();
    AddProbedPort(3, 1, 1000);
    // Power-on fails before the probe is started, so no probe event will follow. The failure
    // itself has to end the port's operation and the scan, or the commands would stay unavailable.
    // The read-back still awaited for amplifier 1001 goes with its item, which gives 0.
    script.failing.insert("COM3 PowerOn");
    Answer({MessageAnswer::Ok});
    doc->RescanAllPorts();
    Settle();
    Deliver();
    EXPECT_FALSE(doc->IsAnyPortProbing());
    EXPECT_TRUE(doc->IsScanComplete());
    EXPECT_EQ(doc->GetPendingOperations(), 0);
}

// ---- power off, factory recall, identification ----

TEST_F(DocumentTest, SwitchingOffWaitsWithoutBlockingThenShowsTheAmplifiersOffline) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 2, 1000);
    ReadBack(port);
    // All 16 channels of both amplifiers are completed first, so the 1 counted after the command
    // is the switching off itself.
    for (LONG ch = 1; ch <= 16; ++ch) {
        controller->FireZUDACompleted(port.amplifiers[0].get(), ch);
        controller->FireZUDACompleted(port.amplifiers[1].get(), ch);
    }
    Deliver();
    ASSERT_EQ(doc->GetPendingOperations(), 0);
    portTree->selected = &PortItem();
    Answer({MessageAnswer::Ok});
    doc->ExecuteCommand(ID_SHUT_DOWN_AMPS);
    EXPECT_EQ(dialogs.messages.at(0).caption, QStringLiteral("Shut Down Amps"));
    EXPECT_EQ(script.Count("COM3 PowerOff"), 1u);
    // The command has returned: the window is live while the amplifiers switch off.
    EXPECT_EQ(doc->GetPendingOperations(), 1);
    // The item stays online until Settle has let the power-off finish. Marking it earlier would
    // show amplifiers as off while they were still switching.
    EXPECT_EQ(AmpItem(0).m_nKind, ITEM_ONLINE);
    Settle();
    EXPECT_EQ(doc->GetPendingOperations(), 0);
    EXPECT_EQ(AmpItem(0).m_nKind, ITEM_OFFLINE);
    EXPECT_EQ(AmpItem(1).m_nKind, ITEM_OFFLINE);
    // Item 1, channel index 15 is the last channel of the last amplifier, so this check covers the
    // far end of the loop over items. The two state hints are one for each amplifier, not one for
    // each channel.
    EXPECT_EQ(ChanItem(1, 15).GetCellState(4), CELL_STATE_OFFLINE);
    EXPECT_EQ(hints->Count(HINT_AMPLIFIER_STATE), 2);
}

TEST_F(DocumentTest, SwitchingOffNeedsTheConfirmation) {
    MakeDocument();
    AddProbedPort(3, 1, 1000);
    portTree->selected = &PortItem();
    // Cancel has to stop the command before it reaches the port, so the test looks for the absence
    // of the call and not just of a changed item.
    Answer({MessageAnswer::Cancel});
    doc->ShutDownAmps();
    EXPECT_EQ(script.Count("COM3 PowerOff"), 0u);
}

TEST_F(DocumentTest, AFactoryRecallCountsOnePerAmplifierRecalled) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 3, 1000);
    ReadBack(port);
    // Each of the three read-backs was replaced by 16 identifications, so the count here is 48.
    // The recall adds one for each amplifier and makes it 51.
    const int before = doc->GetPendingOperations();
    portTree->selected = &PortItem();
    doc->ExecuteCommand(ID_RECALL_PORT_FACTORY_DEFAULTS);
    EXPECT_EQ(doc->GetPendingOperations(), before + 3);
    EXPECT_EQ(script.Count("amp 1002 RecallFactorySetup"), 1u);
    for (auto& amplifier : port.amplifiers) {
        // With no channels to identify, the read-back that follows a recall starts nothing new.
        // Each of the three events then only completes its recall, and 51 falls back to 48. Left
        // at 16, the identifications would be added again and hide this.
        amplifier->zudaCount = 0;
    }
    ReadBack(port);
    EXPECT_EQ(doc->GetPendingOperations(), before);
}

TEST_F(DocumentTest, AFactoryRecallThatFailsCountsOnlyTheAmplifiersRecalled) {
    // The second of three amplifiers fails. Amplifier 1001 is recalled and counted, 1002 fails and
    // is not, and 1003 is not tried, so the count grows by one. Counting all three in advance
    // would leave two operations that no event completes.
    script.failing.insert("amp 1002 RecallFactorySetup");
    MakeDocument();
    AddProbedPort(3, 3, 1000);
    const int before = doc->GetPendingOperations();
    portTree->selected = &PortItem();
    doc->ExecuteCommand(ID_RECALL_PORT_FACTORY_DEFAULTS);
    EXPECT_EQ(doc->GetPendingOperations(), before + 1);
    EXPECT_EQ(dialogs.messages.size(), 1u) << "the failure is shown";
    EXPECT_EQ(script.Count("amp 1003 RecallFactorySetup"), 0u);
}

TEST_F(DocumentTest, TransducerIdentificationAddsWhatEachAmplifierStarted) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 2, 1000);
    // Amp takes the position in the chain, counted from 1. With both counts at 0 the read-back
    // starts no identification, so the test begins from a pending count of 0.
    port.Amp(1).zudaCount = 0;
    port.Amp(2).zudaCount = 0;
    ReadBack(port);
    ASSERT_EQ(doc->GetPendingOperations(), 0);
    // Different numbers for the two amplifiers show which ones a command reached. All amplifiers
    // add 8 + 3 = 11, the port's amplifiers add 11 more for 22, and the second amplifier alone
    // adds 3 for 25.
    port.Amp(1).zudaCount = 8;
    port.Amp(2).zudaCount = 3;
    doc->ExecuteCommand(ID_UPDATE_TRANSDUCER_IDS);
    EXPECT_EQ(doc->GetPendingOperations(), 11);
    portTree->selected = &PortItem();
    doc->ExecuteCommand(ID_UPDATE_PORT_TRANSDUCER_IDS);
    EXPECT_EQ(doc->GetPendingOperations(), 22);
    portTree->selected = &AmpItem(1);
    doc->ExecuteCommand(ID_UPDATE_AMP_TRANSDUCER_IDS);
    EXPECT_EQ(doc->GetPendingOperations(), 25);
    // Four queries for amplifier 1002: one from the read-back and one from each of the three
    // commands.
    EXPECT_EQ(script.Count("amp 1002 QueryZUDA -1"), 4u);
}

TEST_F(DocumentTest, SendingAndTheMessageLogGoToTheController) {
    MakeDocument();
    doc->ExecuteCommand(ID_SEND_CHANGED_PARAMS);
    doc->ExecuteCommand(ID_SHOW_MESSAGE_LOG);
    EXPECT_EQ(script.Count("controller SendChangedParameters"), 1u);
    EXPECT_EQ(script.Count("controller ShowMessageLog"), 1u);
    // The failure is scripted after the first send, so the one message expected comes from the
    // second send and the successful calls showed none.
    script.failing.insert("controller SendChangedParameters");
    doc->ExecuteCommand(ID_SEND_CHANGED_PARAMS);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// ---- showing and hiding ----

TEST_F(DocumentTest, ShowingAllNamesTheAmplifiersAlreadyShown) {
    MakeDocument();
    AddProbedPort(3, 3, 1000);
    // The third amplifier is shown before the first, so the order of the rows differs from the
    // order in the port: 1003 starts at row 0 and 1001 at row 16.
    portTree->selected = &AmpItem(2);
    doc->ShowAmplifier();
    portTree->selected = &AmpItem(0);
    doc->ShowAmplifier();
    EXPECT_EQ(AmpItem(2).m_nFirstRow, 0);
    EXPECT_EQ(AmpItem(0).m_nFirstRow, 16);
    // The live overload is zero while the latch is set by hand, so there is an old overload for
    // the showing to clear.
    ChanItem(1, 0).SetOverload(0);
    ChanItem(1, 0).m_nOverloadLatch = 1;
    hints->hints.clear();
    doc->ExecuteCommand(ID_SHOW_ALL_AMPS);
    // The messages follow the order of the port's amplifiers, not of the rows, and count rows from
    // 1: first rows 16 and 0 are reported as 17 and 1.
    EXPECT_THAT(MessageTexts(), ElementsAre("Amp 1001 data is already in the grid at row 17",
                                            "Amp 1003 data is already in the grid at row 1"));
    for (const auto& message : dialogs.messages) {
        EXPECT_EQ(message.caption, QStringLiteral("Amplifier data"));
        EXPECT_EQ(message.icon, window_classes::MessageIcon::None);
    }
    // The one amplifier not yet shown goes to the end. It starts at row 32, so its sixteenth
    // channel is at 32 + 15 = 47. The amplifiers already shown keep their places.
    EXPECT_EQ(AmpItem(1).m_nFirstRow, 32);
    EXPECT_EQ(ChanItem(1, 15).m_nRow, 47);
    EXPECT_EQ(ampGrid->amplifiers, tranGrid->amplifiers);
    // The counter takes one for each amplifier in each grid: three amplifiers in two grids give 6.
    // The number of amplifiers shown is still 3.
    EXPECT_EQ(PortItem().m_nShownRows, 6);
    EXPECT_EQ(doc->GetShownAmplifierCount(), 3);
    EXPECT_EQ(portTree->states[&AmpItem(1)], kStateShown);
    // Showing resets the overload latches.
    EXPECT_EQ(ChanItem(1, 0).GetOverloadLatch(), 0);
    // One hint for each of the 16 channels of the three amplifiers, those already in the grid
    // included.
    EXPECT_EQ(hints->Count(HINT_OVERLOAD), 48);
}

TEST_F(DocumentTest, ShowingThePortsAmplifiersNamesThemAsThePortsAmplifiers) {
    MakeDocument();
    AddProbedPort(3, 2, 1000);
    portTree->selected = &AmpItem(1);
    doc->ShowAmplifier();
    portTree->selected = &PortItem();
    doc->ExecuteCommand(ID_SHOW_PORT_AMPS);
    // The wording differs from the command for all amplifiers: here it is "Amplifier 1002", there
    // "Amp 1002". The exact text is compared to keep the two apart.
    EXPECT_THAT(MessageTexts(), ElementsAre("Amplifier 1002 data is already in the grid at row 1"));
    EXPECT_EQ(doc->GetShownAmplifierCount(), 2);
    doc->ExecuteCommand(ID_HIDE_PORT_AMPS);
    EXPECT_EQ(doc->GetShownAmplifierCount(), 0);
    EXPECT_EQ(portTree->states[&AmpItem(0)], kStateHidden);
    EXPECT_EQ(portTree->states[&AmpItem(1)], kStateHidden);
}

TEST_F(DocumentTest, HidingAnAmplifierRenumbersTheRowsAfterIt) {
    MakeDocument();
    AddProbedPort(3, 3, 1000);
    doc->ShowAllAmplifiers();
    portTree->selected = &AmpItem(0);
    doc->ExecuteCommand(ID_HIDE_AMP);
    // A hidden amplifier has first row -1, and the two after it each move up by 16 rows, from 16
    // and 32 to 0 and 16.
    EXPECT_EQ(AmpItem(0).m_nFirstRow, -1);
    EXPECT_EQ(AmpItem(1).m_nFirstRow, 0);
    EXPECT_EQ(AmpItem(2).m_nFirstRow, 16);
    EXPECT_EQ(portTree->states[&AmpItem(0)], kStateHidden);
    // Neither number is the first row of a shown amplifier: -1 is the mark of a hidden one, and 48
    // lies past the rows 0 to 31 still in use. Both are refused and no row changes.
    EXPECT_FALSE(doc->HideItemRows(-1));
    EXPECT_FALSE(doc->HideItemRows(48));
    doc->ExecuteCommand(ID_HIDE_ALL_AMPS);
    EXPECT_THAT(ampGrid->amplifiers, IsEmpty());
    EXPECT_EQ(doc->GetShownAmplifierCount(), 0);
}

// A data file with data sets of serials 501, 502 in the document.
CZelkaFile& AddDataFile(CTQZelkaVRPDoc& doc, FakeSetupFile& setupFile) {
    // Built by hand in place of opening a file. The parent link is needed for the grids to find
    // the file's counter of shown rows, and the file must be in the document's list for its
    // commands to reach the data sets.
    auto* file = new CZelkaFile;
    file->m_strName = QStringLiteral("Data File 1");
    file->m_pSetupFile = static_cast<rv40data::ISetupFile*>(&setupFile);
    for (LONG serial : {501, 502}) {
        setupFile.AddSerial(serial);
        auto* dataSet = new CCondAmp(setupFile.amplifiers.back().get());
        dataSet->m_strName = QString::number(serial);
        dataSet->m_pParent = file;
        file->m_Amplifiers.push_back(dataSet);
    }
    doc.m_ZelkaFiles.push_back(file);
    return *file;
}

TEST_F(DocumentTest, DataSetsStartInTheirOwnStateAndShowWithTheirOwnMessage) {
    MakeDocument();
    auto setupFile = MakeFake<FakeSetupFile>(script);
    CZelkaFile& file = AddDataFile(*doc, *setupFile);
    CCondAmp& dataSet = *file.m_Amplifiers[0];
    EXPECT_EQ(dataSet.m_nKind, ITEM_DATA_SET);
    ASSERT_EQ(dataSet.m_Channels.size(), 16u);
    // No event has been delivered to these channels, so their state comes from construction alone:
    // every column marked as a data set, no overload, and no row.
    for (CAmpChan* channel : dataSet.m_Channels) {
        for (int column = 0; column < kColumnCount; ++column) {
            EXPECT_EQ(channel->GetCellState(column), CELL_STATE_DATA_SET);
        }
        EXPECT_EQ(channel->GetOverload(), 0);
        EXPECT_EQ(channel->m_nRow, -1);
    }
    fileTree->selected = &dataSet;
    // Data set 501 is shown alone first, so that showing the whole file meets one already in the
    // grid and one that is not.
    doc->ExecuteCommand(ID_SHOW_DATA_SET);
    fileTree->selected = &file;
    doc->ExecuteCommand(ID_SHOW_FILE_DATA_SETS);
    EXPECT_THAT(MessageTexts(),
                ElementsAre("Amplifier Data Set 501 data is already in the grid at row 1"));
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Amplifier Data Set"));
    // Two data sets in two grids give 4. Hiding 501 takes away 2, and hiding the file's data sets
    // then takes the 2 of data set 502, which leaves 0.
    EXPECT_EQ(file.m_nShownRows, 4);
    EXPECT_EQ(fileTree->states[file.m_Amplifiers[1]], kStateShown);
    fileTree->selected = &dataSet;
    doc->ExecuteCommand(ID_HIDE_DATA_SET);
    EXPECT_EQ(fileTree->states[&dataSet], kStateHidden);
    fileTree->selected = &file;
    doc->ExecuteCommand(ID_HIDE_FILE_DATA_SETS);
    EXPECT_EQ(file.m_nShownRows, 0);
}

// ---- the grid columns ----

TEST_F(DocumentTest, TheFactoryLayoutKeepsTheShownAmplifiersInOrder) {
    // The layout file beside the program (the test's own folder).
    MakeDocument();
    AddProbedPort(3, 3, 1000);
    auto setupFile = MakeFake<FakeSetupFile>(script);
    CZelkaFile& file = AddDataFile(*doc, *setupFile);
    // Shown in the order: amplifier 3, the second data set, amplifier 1.
    portTree->selected = &AmpItem(2);
    doc->ShowAmplifier();
    fileTree->selected = file.m_Amplifiers[1];
    doc->ShowDataSet();
    portTree->selected = &AmpItem(0);
    doc->ShowAmplifier();

    doc->ExecuteCommand(ID_COLUMNS_FACTORY_DEFAULT);
    EXPECT_THAT(dialogs.messages, IsEmpty());
    EXPECT_EQ(ampGrid->rebuilt, 1);
    EXPECT_EQ(tranGrid->rebuilt, 1);
    const std::vector<CCondAmp*> order{&AmpItem(2), file.m_Amplifiers[1], &AmpItem(0)};
    EXPECT_EQ(ampGrid->amplifiers, order);
    EXPECT_EQ(tranGrid->amplifiers, order);
    EXPECT_EQ(AmpItem(2).m_nFirstRow, 0);
    EXPECT_EQ(file.m_Amplifiers[1]->m_nFirstRow, 16);
    EXPECT_EQ(AmpItem(0).m_nFirstRow, 32);
    EXPECT_EQ(PortItem().m_nShownRows, 4);
    EXPECT_EQ(file.m_nShownRows, 2);
    // Each grid has its own key in the registry, so the imported position of the Channel column is
    // checked under both.
    for (const char* grid : {"AmpSetupGrid", "TranSetupGrid"}) {
        EXPECT_EQ(registry::ReadDword(registry::Hive::CurrentUser,
                                      std::string("Software\\T&Q\\Hovlek\\Grid\\") + grid +
                                          "\\Columns\\Channel",
                                      "Order"),
                  std::optional<std::uint32_t>(1));
    }
}

TEST_F(DocumentTest, AFactoryLayoutThatCannotBeImportedChangesNoRows) {
    QTemporaryDir empty;
    MakeDocument();
    // The folder exists but holds no layout file, so the import fails before a grid is touched.
    // With no rebuild, the amplifier keeps its first row 0.
    doc->SetFactoryLayoutFolder(empty.path());
    AddProbedPort(3, 1, 1000);
    doc->ShowAllAmplifiers();
    doc->ExecuteCommand(ID_COLUMNS_FACTORY_DEFAULT);
    EXPECT_THAT(MessageTexts(), ElementsAre("Import of 'HovlekGrid.reg' has failed."));
    EXPECT_EQ(ampGrid->rebuilt, 0);
    EXPECT_EQ(AmpItem(0).m_nFirstRow, 0);
}

TEST_F(DocumentTest, TheColumnsDialogHasTheTwoGridsAndAppliesTheChangedOnes) {
    MakeDocument();
    std::vector<QString> radios;
    // The runner stands in for showing the dialog: it reads the button texts while the dialog
    // exists and returns false, which is Cancel. Texts are copied out because the dialog may not
    // be used after the runner returns.
    doc->SetColumnsDialogRunner([&radios](window_classes::CGridColOptionsDlg& dialog) {
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
            radios.push_back(button->text());
        }
        return false;
    });
    doc->ExecuteCommand(ID_COLUMNS_CUSTOMISE);
    EXPECT_NE(std::find(radios.begin(), radios.end(), QStringLiteral("Amplifier")), radios.end());
    EXPECT_NE(std::find(radios.begin(), radios.end(), QStringLiteral("Transducer")), radios.end());
    // The sum covers both grids at once: a cancelled dialog must not apply column choices to
    // either.
    EXPECT_EQ(ampGrid->applied + tranGrid->applied, 0) << "cancelled";
}

} // namespace
} // namespace tq::second_setup_program::testing
