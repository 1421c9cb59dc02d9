// The port tree "Active Ports": node texts, overlays by hint, menus with their enabled states
// and texts, every "Add Port" entry, the document's confirmations, and drags by mouse onto a
// data file and a grid.

#include "trees_fixture.h"

#include "second_setup_program/amp_grid_list_view.h"
#include "second_setup_program/hovlek_grid_columns.h"

#include "window_classes/grid_columns.h"

#include <QMenu>
#include <QScrollBar>
#include <QTest>

namespace tq::second_setup_program::testing {
namespace {

using window_classes::MessageAnswer;

// Drives the port tree through menus, update hints, commands and simulated mouse drags, then
// checks the node texts, overlay numbers, state marks and grid rows that result. Menus are
// flattened into plain entry lists, so a test can hold one after its menu is gone, but such a list
// is a snapshot and has to be rebuilt after a state change. Commands carry only an id and act on
// the tree's current node, so selecting a node, or asking for its menu, has to come before
// executing one. The tests get their port from PortOfThree, which also opens its source setup file
// in the document.
struct Entry {
    std::string text;
    // 0 when the action carries no data, as a submenu's title may not.
    int id;
    bool enabled;
};

// Separators are dropped, so the indices and sizes the tests use count real entries only. A
// submenu counts as one entry and is not descended into.
std::vector<Entry> Describe(const QMenu& menu) {
    std::vector<Entry> entries;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            entries.push_back({action->text().toStdString(),
                               action->data().isValid() ? action->data().toInt() : 0,
                               action->isEnabled()});
        }
    }
    return entries;
}

// The first match wins. A missing id is recorded as a failure here, because the empty entry
// returned has enabled false and would otherwise satisfy an EXPECT_FALSE on it.
Entry Find(const std::vector<Entry>& entries, int id) {
    for (const Entry& entry : entries) {
        if (entry.id == id) {
            return entry;
        }
    }
    ADD_FAILURE() << "no entry " << id;
    return {};
}

class LinkViewTest : public TreesTest {
protected:
    // Leaves the node current on purpose: the ExecuteCommand calls that follow in the tests apply
    // to it. A node without a menu gives an empty list.
    std::vector<Entry> MenuOf(QTreeWidgetItem* node) {
        linkView->GetTreeCtrl()->setCurrentItem(node);
        const std::unique_ptr<QMenu> menu = linkView->BuildMenu(node);
        return menu != nullptr ? Describe(*menu) : std::vector<Entry>{};
    }
    int Overlay(const CBaseItem& item) {
        return linkView->GetTreeCtrl()->GetItemOverlay(Node(item));
    }
    // Writes the mode through the amplifier's COM object; the caller then sends the hint that
    // updates the overlay. A failed ASSERT returns from this helper only, so the test itself runs
    // on.
    void SetMode(CAmpChan& channel, const char* mode) {
        ComPtr<rv40data::IParameter> parameter;
        ASSERT_EQ(channel.m_pAmplifier->get_Mode(channel.m_nChannel, parameter.put()), S_OK);
        ASSERT_EQ(parameter->put_Value(Variant(mode)), S_OK);
    }
};

TEST_F(LinkViewTest, NodesOfPortsAmplifiersAndChannels) {
    CComPort& port = PortOfThree();
    QTreeWidgetItem* root = linkView->GetRootNode();
    EXPECT_EQ(root->text(0), "Active Ports");
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(Node(port)->text(0), "COM3");
    ASSERT_EQ(Node(port)->childCount(), 3);
    EXPECT_EQ(Node(port)->child(0)->text(0), "1000001");
    // Only the amplifier of model B has its model in the text; the other two show the bare serial.
    EXPECT_EQ(Node(port)->child(1)->text(0), "1000002 (B)");
    QTreeWidgetItem* amplifier = Node(*port.m_Amplifiers[1]);
    ASSERT_EQ(amplifier->childCount(), 16);
    // Node texts count channels from 1 while the child index counts from 0, so child 15 reads
    // "16".
    EXPECT_EQ(amplifier->child(15)->text(0), "16");
    EXPECT_EQ(linkView->GetStateImage(*port.m_Amplifiers[1]), kStateHidden);
    // Removes the node but not the amplifier, which the port still holds and the last check still
    // reads. The channels' links to their nodes must be cleared too, or Node would return a
    // pointer to a deleted item.
    linkView->DeleteAmplifierNode(*port.m_Amplifiers[1]);
    EXPECT_EQ(Node(port)->childCount(), 2);
    EXPECT_EQ(Node(*port.m_Amplifiers[1]->m_Channels[0]), nullptr);
}

TEST_F(LinkViewTest, ANarrowTreeScrollsToTheEndOfItsTexts) {
    CComPort& port = PortOfThree();
    ShowWindows();
    for (program_core::CItemTreeView* view :
         std::initializer_list<program_core::CItemTreeView*>{linkView.get(), fileView.get()}) {
        // Has to follow ShowWindows, which sets each window 280 wide. Processing events lets the
        // new layout settle before anything is measured.
        view->resize(90, 300);
        QCoreApplication::processEvents();
        window_classes::CTreeCtrlEx* tree = view->GetTreeCtrl();
        // File 0 is the chain3.dat that PortOfThree opened as its source, so the file tree has a
        // node to measure without opening another.
        QTreeWidgetItem* widest =
            view == linkView.get() ? Node(*port.m_Amplifiers[1]) : Node(*doc->m_ZelkaFiles[0]);
        const QRect text = tree->visualItemRect(widest);
        // The item's rectangle must hold icon and whole text even though the view is narrower; a
        // column squeezed to the viewport would fail here and leave nothing to scroll.
        EXPECT_GE(text.width(), tree->fontMetrics().horizontalAdvance(widest->text(0)) +
                                    tree->iconSize().width());
        EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
    }
}

// Checks the precedence of overlays: offline wins over overload, and overload over disabled. Each
// step changes the model first and then sends the hint, since the hint is what the tree reacts to.
TEST_F(LinkViewTest, OverlaysFollowTheHints) {
    CComPort& port = PortOfThree();
    CCondAmp& amplifier = *port.m_Amplifiers[0];
    CAmpChan& channel = *amplifier.m_Channels[2];
    SetMode(channel, "MODE_DI");
    doc->UpdateAllViews(nullptr, HINT_OVERLOAD, &channel);
    EXPECT_EQ(Overlay(channel), kOverlayChannelDisabled);
    // Its picture is drawn over the channel's (the picture is the program's own).
    const auto picture = [](const CBaseItem& item) {
        return Node(item)->icon(0).pixmap(QSize(29, 16)).toImage();
    };
    // Channel 3 serves as the reference, as the test never touches its mode. Only a difference is
    // required, so the picture itself may change.
    EXPECT_NE(picture(channel), picture(*amplifier.m_Channels[3]));
    channel.SetOverload(rv40data::OVERLOAD_SIGNAL);
    doc->UpdateAllViews(nullptr, HINT_OVERLOAD, &channel);
    EXPECT_EQ(Overlay(channel), kOverlayChannelOverload);
    channel.SetOverload(0);
    doc->UpdateAllViews(nullptr, HINT_OVERLOAD, &channel);
    // The mode is still MODE_DI, so clearing the overload uncovers the disabled mark rather than
    // an empty overlay.
    EXPECT_EQ(Overlay(channel), kOverlayChannelDisabled);
    SetMode(channel, "MODE_EN");
    doc->UpdateAllViews(nullptr, HINT_OVERLOAD, &channel);
    EXPECT_EQ(Overlay(channel), 0);

    amplifier.m_nKind = ITEM_OFFLINE;
    doc->UpdateAllViews(nullptr, HINT_AMPLIFIER_STATE, &amplifier);
    EXPECT_EQ(Overlay(amplifier), kOverlayAmplifierOffline);
    // One hint for the amplifier also reaches its channels: channel 15 never had a hint of its
    // own.
    EXPECT_EQ(Overlay(*amplifier.m_Channels[15]), kOverlayChannelOffline);
    channel.SetOverload(rv40data::OVERLOAD_SIGNAL);
    doc->UpdateAllViews(nullptr, HINT_OVERLOAD, &channel);
    EXPECT_EQ(Overlay(channel), kOverlayChannelOffline); // an offline channel stays crossed
    amplifier.m_nKind = ITEM_ONLINE;
    doc->UpdateAllViews(nullptr, HINT_AMPLIFIER_STATE, &amplifier);
    EXPECT_EQ(Overlay(amplifier), 0);
    // The test does not clear the overload set while offline, yet the channel is expected back
    // without any overlay.
    EXPECT_EQ(Overlay(channel), 0);
    EXPECT_EQ(Overlay(*port.m_Amplifiers[1]), 0);
}

TEST_F(LinkViewTest, TheAmplifierMenuAndTheTacho) {
    CComPort& port = PortOfThree();
    CCondAmp& amplifier = *port.m_Amplifiers[0]; // its tacho output is on ("O")
    std::vector<Entry> menu = MenuOf(Node(amplifier));
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[0].text, "&Show Amp Data");
    EXPECT_TRUE(menu[0].enabled);
    EXPECT_FALSE(menu[1].enabled);
    // The text names what the command will do, not the present state: "Disable Tacho" means the
    // output is on.
    EXPECT_EQ(menu[2].text, "Disable Tacho");
    EXPECT_TRUE(menu[2].enabled);
    EXPECT_EQ(menu[3].text, "Re&call Factory Default");
    EXPECT_EQ(menu[4].text, "&Update IDs");
    // The same id toggles both ways and acts on the amplifier that MenuOf left current.
    ASSERT_TRUE(linkView->ExecuteCommand(ID_SET_TACHO));
    EXPECT_EQ(MenuOf(Node(amplifier))[2].text, "Enable Tacho");
    ASSERT_TRUE(linkView->ExecuteCommand(ID_SET_TACHO));
    EXPECT_EQ(MenuOf(Node(amplifier))[2].text, "Disable Tacho");

    ASSERT_TRUE(linkView->ExecuteCommand(3004)); // shown
    menu = MenuOf(Node(amplifier));
    EXPECT_FALSE(menu[0].enabled);
    EXPECT_TRUE(menu[1].enabled);
    EXPECT_EQ(linkView->GetStateImage(amplifier), kStateShown);
    // No hint is sent after this change, so the menu has to read the amplifier's kind at the
    // moment it is built.
    amplifier.m_nKind = ITEM_OFFLINE;
    menu = MenuOf(Node(amplifier));
    for (const std::size_t k : {2u, 3u, 4u}) {
        EXPECT_FALSE(menu[k].enabled) << menu[k].text;
    }
    EXPECT_TRUE(MenuOf(Node(*amplifier.m_Channels[0])).empty()); // channels have none
    // The channel commands no menu offers only say which came.
    for (const auto& [id, text] :
         {std::pair{ID_CHANNEL_ENABLE_MUX, "Channel Enable MUX"},
          std::pair{ID_CHANNEL_DISABLE_MUX, "Channel Disable MUX"},
          std::pair{ID_CHANNEL_QUERY_TRANSDUCER, "Channel Query Trandsucer"}}) {
        // Cleared on each round so that the count of 1 below belongs to this command alone.
        dialogs.messages.clear();
        ASSERT_TRUE(linkView->ExecuteCommand(id));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, text);
    }
}

TEST_F(LinkViewTest, ThePortMenuAndItsConfirmations) {
    CComPort& port = PortOfThree();
    std::vector<Entry> menu = MenuOf(Node(port));
    ASSERT_EQ(menu.size(), 7u);
    EXPECT_EQ(menu[4].text, "Resca&n (Power On)");
    EXPECT_EQ(menu[6].text, "Switch O&ff Amps");
    for (const Entry& entry : menu) {
        EXPECT_EQ(entry.enabled, entry.id != 5002) << entry.text; // nothing shown yet
    }
    // Probing is tracked by port number, here the 3 that PortOfThree uses by default. It blocks
    // the rescan, id 2025.
    doc->AddProbingPort(3);
    EXPECT_FALSE(Find(MenuOf(Node(port)), 2025).enabled);
    doc->RemoveProbingPort(3);
    // A pending operation blocks both rescan and switch off, while 2016 stays available.
    doc->AddPendingOperations(1);
    menu = MenuOf(Node(port));
    EXPECT_FALSE(Find(menu, 2025).enabled);
    EXPECT_FALSE(Find(menu, 32876).enabled);
    EXPECT_TRUE(Find(menu, 2016).enabled);
    // Must balance the call above, or the pending operation would still disable entries and blur
    // the offline check that follows.
    doc->CompletePendingOperations(1);
    for (CCondAmp* amplifier : port.m_Amplifiers) {
        amplifier->m_nKind = ITEM_OFFLINE;
    }
    menu = MenuOf(Node(port));
    for (const int id : {2016, 32866, 32875, 32876}) {
        EXPECT_FALSE(Find(menu, id).enabled) << id;
    }
    // Rescan and switch off ask first; Cancel leaves the port as it is.
    for (const int id : {2025, 32876}) {
        dialogs.messages.clear();
        // The scripted answer is set again for each command, before it runs, because the
        // confirmation is asked during ExecuteCommand.
        dialogs.answers = {MessageAnswer::Cancel};
        ASSERT_TRUE(linkView->ExecuteCommand(id));
        ASSERT_EQ(dialogs.messages.size(), 1u) << id;
        EXPECT_EQ(dialogs.messages[0].text,
                  "All currently unsent parameter changes will be lost.\nDo you now wish to "
                  "continue?");
        EXPECT_EQ(port.m_Amplifiers.size(), 3u);
    }
}

TEST_F(LinkViewTest, TheRootMenuAndEveryAddPortEntry) {
    std::vector<int> ports;
    for (int number = 1; number <= 18; ++number) {
        // Ports 21 to 38, so entry index 16 is 17 + 20 = COM37 and index 1 is COM22.
        ports.push_back(number + 20);
    }
    // The callback refers to the local vector, so the view may ask for ports only while this test
    // body runs.
    linkView->SetSerialPorts([&ports] { return ports; });
    doc->m_bScanComplete = false;
    // Built directly instead of through MenuOf, because the submenu's actions are needed and they
    // exist only as long as this menu does.
    std::unique_ptr<QMenu> menu = linkView->BuildMenu(linkView->GetRootNode());
    std::vector<Entry> main = Describe(*menu);
    EXPECT_EQ(main[0].text, "&Add Port");
    for (const int id : {117, 118, 3022}) {
        EXPECT_FALSE(Find(main, id).enabled) << id; // before the first scan
    }
    QMenu* add = menu->actions().front()->menu();
    ASSERT_EQ(add->actions().size(), 18);
    EXPECT_EQ(add->actions()[16]->text(), "COM37");
    // The seventeenth entry adds its port too (the port cannot be opened here: the
    // document's message says it tried).
    add->actions()[16]->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Port cannot be opened!");
    dialogs.messages.clear();
    ASSERT_TRUE(linkView->ExecuteCommand(2));
    EXPECT_EQ(dialogs.messages.size(), 1u);

    // Also marks the scan complete, which is why 117 and 3022 become enabled in the next menu.
    CComPort& port = PortOfThree(22);
    main = Describe(*linkView->BuildMenu(linkView->GetRootNode()));
    EXPECT_TRUE(Find(main, 117).enabled);
    EXPECT_FALSE(Find(main, 118).enabled);
    EXPECT_TRUE(Find(main, 3022).enabled);
    menu = linkView->BuildMenu(linkView->GetRootNode()); // the submenu lives with it
    add = menu->actions().front()->menu();
    EXPECT_FALSE(add->actions()[1]->isEnabled()); // COM22 is active
    linkView->SelectItem(&port);
    ASSERT_TRUE(linkView->ExecuteCommand(5001));
    main = Describe(*linkView->BuildMenu(linkView->GetRootNode()));
    EXPECT_FALSE(Find(main, 117).enabled);
    EXPECT_TRUE(Find(main, 118).enabled);
}

TEST_F(LinkViewTest, DragsByMouseOntoADataFileAndAGrid) {
    CComPort& port = PortOfThree();
    fileView->NewFile();
    // NewFile puts its file last, behind the source file of the port, so back() is the empty one.
    CZelkaFile& file = *doc->m_ZelkaFiles.back();
    ShowWindows();
    window_classes::CTreeCtrlEx* files = fileView->GetTreeCtrl();
    // A channel has a visible rectangle to press on only while its amplifier is expanded.
    Node(*port.m_Amplifiers[0])->setExpanded(true);
    // A channel drags and drops nothing.
    DragTo(*linkView, Node(*port.m_Amplifiers[0]->m_Channels[0]), Centre(files, Node(file)));
    EXPECT_TRUE(file.m_Amplifiers.empty());
    Node(*port.m_Amplifiers[0])->setExpanded(false);
    // An amplifier: a new data set, once.
    DragTo(*linkView, Node(*port.m_Amplifiers[1]), Centre(files, Node(file)));
    ASSERT_EQ(file.m_Amplifiers.size(), 1u);
    EXPECT_EQ(file.m_Amplifiers[0]->m_strName, "1000002");
    EXPECT_EQ(Node(*file.m_Amplifiers[0])->text(0), "1000002 (B)");
    // Again, with its data set shown: the same data set, its rows rewritten.
    fileView->SelectItem(file.m_Amplifiers[0]);
    doc->ExecuteCommand(ID_SHOW_DATA_SET);
    DragTo(*linkView, Node(*port.m_Amplifiers[1]), Centre(files, Node(file)));
    // The serial is already in the file, so the second drop must not add a second node.
    EXPECT_EQ(Node(file)->childCount(), 1);
    EXPECT_EQ(ampGrid->refreshed, std::vector<CCondAmp*>{file.m_Amplifiers[0]});
    EXPECT_EQ(tranGrid->refreshed, std::vector<CCondAmp*>{file.m_Amplifiers[0]});
    fileView->SelectItem(file.m_Amplifiers[0]);
    // Empties the grids again; otherwise this data set would add to the row counts checked after
    // the drops onto the grid.
    doc->ExecuteCommand(ID_HIDE_DATA_SET);
    // The root: every amplifier, in order, the known serial merged.
    DragTo(*linkView, linkView->GetRootNode(), Centre(files, Node(file)));
    // One data set was there and three amplifiers arrive: 1000002 is merged and keeps place 0,
    // then 1000001 and 1000003 are appended, giving 3 rather than 4.
    ASSERT_EQ(file.m_Amplifiers.size(), 3u);
    EXPECT_EQ(file.m_Amplifiers[1]->m_strName, "1000001");
    EXPECT_EQ(file.m_Amplifiers[2]->m_strName, "1000003");
    EXPECT_TRUE(fileView->NeedsSaving(file));
    // Onto a grid: shown.
    const QPoint onGrid = grid.viewport()->mapToGlobal(grid.viewport()->rect().center());
    DragTo(*linkView, Node(*port.m_Amplifiers[2]), onGrid);
    ASSERT_EQ(ampGrid->rows.size(), 1u);
    EXPECT_EQ(ampGrid->rows[0], port.m_Amplifiers[2]);
    DragTo(*linkView, Node(port), onGrid);
    // The third amplifier is already shown, so dropping the port adds only the other two: 1 + 2 =
    // 3.
    EXPECT_EQ(ampGrid->rows.size(), 3u);
    EXPECT_EQ(linkView->GetStateImage(*port.m_Amplifiers[0]), kStateShown);
}

// The space bar would toggle the state box, leaving the mark contradicting the grids.
TEST_F(LinkViewTest, TheSpaceBarLeavesTheShownMarks) {
    CComPort& port = PortOfThree();
    CZelkaFile& file = Open(CopyOfThree(QStringLiteral("a.dat")));
    linkView->SelectItem(port.m_Amplifiers[0]);
    ASSERT_TRUE(linkView->ExecuteCommand(3004));
    ShowWindows();
    const struct {
        program_core::CItemTreeView* view;
        CBaseItem* item;
        int state;
    } cases[] = {{linkView.get(), port.m_Amplifiers[0], kStateShown},
                 {linkView.get(), port.m_Amplifiers[1], kStateHidden},
                 {fileView.get(), file.m_Amplifiers[2], kStateHidden}};
    for (const auto& c : cases) {
        // Makes the item current so that the key press is aimed at it.
        c.view->SelectItem(c.item);
        QTest::keyClick(c.view->GetTreeCtrl(), Qt::Key_Space);
        EXPECT_EQ(c.view->GetStateImage(*c.item), c.state);
    }
    // Still the one amplifier shown by command 3004: the key presses neither added nor removed
    // rows.
    EXPECT_EQ(ampGrid->rows.size(), 1u);
}

// The program's own grids: an amplifier copied onto its shown data set rewrites its rows.
TEST_F(LinkViewTest, AnAmplifierCopiedOntoItsShownDataSetRewritesBothGrids) {
    ASSERT_TRUE(
        window_classes::RestoreFactoryColumns(GridLayout(), QStringLiteral(TQ_HOVLEKGRID_DIR)));
    ampGrid.reset();
    tranGrid.reset();
    CAmpSetupView amplifiers(doc.get());
    CTranSetupView transducers(doc.get());
    CComPort& port = PortOfThree();
    CZelkaFile& file = Open(CopyOfThree(QStringLiteral("target.dat")));
    CCondAmp& dataSet = *file.m_Amplifiers[0];
    fileView->SelectItem(&dataSet);
    doc->ExecuteCommand(ID_SHOW_DATA_SET);
    // Index 6 is channel 7, the number passed to the COM calls below. A row of 0 or more shows
    // that the data set is really in the grid.
    const int row = dataSet.m_Channels[6]->m_nRow;
    ASSERT_GE(row, 0);
    // The row is captured once and reused after the copy, so the check also relies on the rows
    // being rewritten in place.
    const auto cell = [row](const CAmpGridListView& view, int code) {
        const CAmpGridListCtrl& grid = view.GetListCtrl();
        return grid.GetItemText(row, grid.FindCodeColumn(code));
    };
    const QString gain = cell(amplifiers, kColGain);
    const QString supply = cell(transducers, kColSupply);
    // The port's amplifier of that serial with another gain and supply on channel 7.
    CCondAmp& source = *port.m_Amplifiers[0];
    ComPtr<rv40data::IParameter> parameter;
    ASSERT_EQ(source.m_pAmplifier->get_Gain(7, parameter.put()), S_OK);
    ASSERT_EQ(parameter->put_Value(Variant("G_10")), S_OK);
    ASSERT_EQ(source.m_pAmplifier->get_LumivoCurrent(7, parameter.put()), S_OK);
    // Picks the opposite of the supply now displayed: true if the cell reads "Voltage", false
    // otherwise, so the copy has to change the cell whatever the file holds.
    ASSERT_EQ(parameter->put_Value(Variant(supply == "Voltage")), S_OK);
    ASSERT_EQ(cell(amplifiers, kColGain), gain); // another file's amplifier

    fileView->CopyAmplifierIntoFile(source, file);
    // Source and data set share a serial, so the copy merges into the existing one and the count
    // stays at 3.
    EXPECT_EQ(file.m_Amplifiers.size(), 3u);
    EXPECT_NE(cell(amplifiers, kColGain), gain);
    EXPECT_NE(cell(transducers, kColSupply), supply);
}

} // namespace
} // namespace tq::second_setup_program::testing
