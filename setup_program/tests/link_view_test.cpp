// The port tree on the fake object model: its nodes, their overlays by hint, its pop-up menus
// and their states, its drag rules, and drops onto a setup file of the file tree and onto a
// grid.

#include "document_fixture.h"
#include "mouse.h"

#include "window_classes/command_router.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <map>

namespace tq::setup_program::testing {
namespace {

using window_classes::CTreeCtrlEx;
namespace mouse = window_classes::testing;

// The setup file object a file item holds: AddAmplifier keeps a copy of the amplifier under
// its serial number (a second one of that serial replaces it), Amplifier hands it out.
class CopyTargetFile : public FakeDispatch<ISetupFile> {
public:
    using Interfaces = InterfaceList<ISetupFile, IDispatch>;
    explicit CopyTargetFile(Script& script) : script_(script) {}

    // An unknown serial gives S_FALSE and a null pointer. S_FALSE passes SUCCEEDED, so a caller
    // has to look at the pointer to tell the two results apart.
    HRESULT get_Amplifier(LONG serial, IAmplifier** out) override {
        *out = nullptr;
        const auto found = copies.find(serial);
        return found == copies.end() ? S_FALSE : HandOut(found->second, out);
    }
    HRESULT AddAmplifier(IAmplifier* amplifier) override {
        LONG serial = 0;
        LONG channels = 0;
        amplifier->get_Serial(&serial);
        amplifier->get_NumberOfChannels(&channels);
        // Logs the call as "file AddAmplifier 102" and returns the scripted result. After a
        // failure the copies stay as they were.
        const HRESULT hr = script_.Call("file", "AddAmplifier", std::to_string(serial));
        if (SUCCEEDED(hr)) {
            // Builds a separate fake with the same serial and channel count, so tests can tell the
            // file's copy from the amplifier on the port.
            copies[serial] = MakeFake<FakeAmplifier>(script_, serial, 1, channels);
        }
        return hr;
    }
    HRESULT get_NumberOfAmplifiers(LONG* count) override {
        *count = static_cast<LONG>(copies.size());
        // Counts distinct serials, as adding a serial twice replaces the first copy.
        return S_OK;
    }
    // The remaining methods answer E_NOTIMPL, so a code path that came to depend on one of them
    // would get a failure and not made-up data.
    HRESULT get_EnumAmplifiers(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_IsDirty(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT InitNew() override { return E_NOTIMPL; }
    HRESULT LoadFromURL(BSTR) override { return E_NOTIMPL; }
    HRESULT SaveToURL(BSTR) override { return E_NOTIMPL; }
    HRESULT AddPort(IPort*) override { return E_NOTIMPL; }
    HRESULT AddRC(ICondAmpRC*) override { return E_NOTIMPL; }
    HRESULT Remove(LONG) override { return E_NOTIMPL; }

    std::map<LONG, Fake<FakeAmplifier>> copies;

private:
    Script& script_;
};

// One entry of a menu: its text and command (0 for a separator or a submenu), whether it is
// enabled and checked; a submenu's entries follow it, indented.
struct Entry {
    std::string text;
    int id = 0;
    bool enabled = true;
    bool checked = false;
    // Lets whole menus be compared as vectors, which covers the order of the entries as well as
    // their texts and states.
    bool operator==(const Entry&) const = default;
};

// Walks the menu depth first and adds two spaces per level, so the entry "1" of a submenu is
// listed as "  1" right after its parent.
void Describe(const QMenu& menu, const std::string& indent, std::vector<Entry>& entries) {
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            entries.push_back({indent + "-", 0, true, false});
            continue;
        }
        // An action without data, such as one that opens a submenu, gets command 0.
        entries.push_back({indent + action->text().toStdString(),
                           action->data().isValid() ? action->data().toInt() : 0,
                           action->isEnabled(), action->isChecked()});
        if (action->menu() != nullptr) {
            Describe(*action->menu(), indent + "  ", entries);
        }
    }
}

// A null menu gives an empty list, so a node without a menu can be checked like any other.
std::vector<Entry> Describe(const QMenu* menu) {
    std::vector<Entry> entries;
    if (menu != nullptr) {
        Describe(*menu, "", entries);
    }
    return entries;
}

// The entry of a command in a description.
Entry Find(const std::vector<Entry>& entries, int id) {
    for (const Entry& entry : entries) {
        if (entry.id == id) {
            return entry;
        }
    }
    // The failure is recorded but the caller goes on with a default entry. That entry reads as
    // enabled, so the message here is the one to trust and not the checks after it.
    ADD_FAILURE() << "no entry " << id;
    return {};
}

class LinkViewTest : public DocumentTest {
protected:
    void SetUp() override {
        // The document comes first because the views are used right after it, and the initial
        // update comes before any test asks for the root node.
        MakeDocument();
        linkView->OnInitialUpdate();
        // The list is read when the tree calls back, so a test can change serialPorts later and
        // the next menu or command sees the new list.
        linkView->SetSerialPorts([this] { return serialPorts; });
    }

    CTreeCtrlEx& Tree() const { return *linkView->GetTreeCtrl(); }
    QTreeWidgetItem* Node(const CBaseItem& item) const { return CItemTreeView::NodeOf(item); }
    // Null stands for the root. The node is made current first, as a right click would do, because
    // commands act on the selected item.
    std::vector<Entry> MenuOf(const CBaseItem* item) {
        QTreeWidgetItem* node = item != nullptr ? Node(*item) : linkView->GetRootNode();
        Tree().setCurrentItem(node);
        return Describe(linkView->BuildMenu(node).get());
    }

    // Commands refer to places in this list: 1 is COM1, 2 is COM3 and 3 is COM4.
    std::vector<int> serialPorts{1, 3, 4};
};

TEST_F(LinkViewTest, NodesOfPortsAmplifiersAndChannels) {
    // Port 3 with two amplifiers of two channels each. Serials count up from the base, so 100
    // gives 101 and 102.
    AddProbedPort(3, 2, 100, 2);
    AddProbedPort(1, 1, 500, 1);
    QTreeWidgetItem* root = linkView->GetRootNode();
    ASSERT_EQ(Tree().topLevelItemCount(), 1);
    EXPECT_EQ(Tree().topLevelItem(0), root);
    EXPECT_EQ(root->text(0), "Active Ports");
    EXPECT_EQ(Tree().GetItemImageIndex(root), kLinkRootImage);
    EXPECT_EQ(Tree().GetItemStateImage(root), 0);
    EXPECT_TRUE(root->isExpanded());
    // Ports in the order of adding, amplifiers in chain order, channels in channel order.
    struct Expected {
        const char* text;
        int image;
        int state;
        int depth;
    };
    // The table lists the nodes depth first, as the iterator meets them. Depth is the number of
    // parents: 1 for a port, 2 for an amplifier and 3 for a channel.
    const Expected expected[] = {
        {"COM3", 4, 0, 1}, {"101", 1, 1, 2}, {"1", 9, 0, 3},    {"2", 9, 0, 3},   {"102", 1, 1, 2},
        {"1", 9, 0, 3},    {"2", 9, 0, 3},   {"COM1", 4, 0, 1}, {"501", 1, 1, 2}, {"1", 9, 0, 3},
    };
    std::vector<QTreeWidgetItem*> nodes;
    // Starts at the first port, leaving out the root, and runs on through the later ports to the
    // end of the tree.
    for (QTreeWidgetItemIterator it(root->child(0)); *it != nullptr; ++it) {
        nodes.push_back(*it);
    }
    ASSERT_EQ(nodes.size(), std::size(expected));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(i);
        int depth = 0;
        for (QTreeWidgetItem* up = nodes[i]->parent(); up != nullptr; up = up->parent()) {
            ++depth;
        }
        EXPECT_EQ(nodes[i]->text(0).toStdString(), expected[i].text);
        EXPECT_EQ(Tree().GetItemImageIndex(nodes[i]), expected[i].image);
        EXPECT_EQ(Tree().GetItemStateImage(nodes[i]), expected[i].state);
        EXPECT_EQ(depth, expected[i].depth);
        // Ports start open and amplifiers start closed, so the channels are hidden at first.
        EXPECT_EQ(nodes[i]->isExpanded(), expected[i].depth < 2);
    }
    // The nodes and the items know each other.
    EXPECT_EQ(CItemTreeView::ItemOf(Node(AmpItem(1))), &AmpItem(1));
    EXPECT_EQ(CItemTreeView::ItemOf(Node(ChanItem(1, 1))), &ChanItem(1, 1));
    EXPECT_EQ(CItemTreeView::ItemOf(Node(PortItem(1))), &PortItem(1));
}

TEST_F(LinkViewTest, ARescanTakesTheAmplifierAndChannelNodes) {
    FakePort& port = AddProbedPort(3, 2, 100);
    // Queues the answer to the message that the rescan brings up.
    Answer({window_classes::MessageAnswer::Ok});
    doc->RescanPort(3);
    Settle();
    QTreeWidgetItem* portNode = Node(PortItem());
    // The port node itself stays; just the nodes below it are gone until the new probe reports.
    EXPECT_EQ(portNode->childCount(), 0);
    // The new chain has one amplifier, serial 301. The old serials 101 and 102 must not come back.
    port.SetChain(1, 300);
    port.FireProbeCompleted();
    // The fired event reaches the document only once it is delivered, so the nodes are checked
    // after this call.
    Deliver();
    ASSERT_EQ(portNode->childCount(), 1);
    EXPECT_EQ(portNode->child(0)->text(0), "301");
    EXPECT_EQ(portNode->child(0)->childCount(), 4);
}

TEST_F(LinkViewTest, OverlaysFollowTheHints) {
    FakePort& port = AddProbedPort(3, 2, 100, 2);
    // Lists the overlays as amplifier, its channels, next amplifier, its channels. With two
    // amplifiers of two channels that is six numbers, and index 3 is the second amplifier.
    const auto overlays = [this] {
        std::vector<int> found;
        for (const CCondAmp* amp : PortItem().m_Amplifiers) {
            found.push_back(Tree().GetItemOverlay(Node(*amp)));
            for (const CAmpChan* channel : amp->m_Channels) {
                found.push_back(Tree().GetItemOverlay(Node(*channel)));
            }
        }
        return found;
    };
    EXPECT_EQ(overlays(), (std::vector<int>{0, 0, 0, 0, 0, 0}));

    // An overload on a channel of an online amplifier: the arrow, and its amplifier opens.
    port.amplifiers[0]->channels[1]->FireOverload(1);
    Deliver();
    EXPECT_EQ(overlays(), (std::vector<int>{0, 0, 3, 0, 0, 0}));
    EXPECT_TRUE(Node(AmpItem(0))->isExpanded());
    EXPECT_FALSE(Node(AmpItem(1))->isExpanded());
    // Overload 0 takes the arrow away, though the latched marks stay for the grid.
    port.amplifiers[0]->channels[1]->FireOverload(0);
    Deliver();
    EXPECT_EQ(overlays(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(ChanItem(0, 1).IsOverloadLatched(2));

    // Offline: the amplifier crossed out and each of its channels too.
    port.FireOffline(2);
    Deliver();
    EXPECT_EQ(overlays(), (std::vector<int>{0, 0, 0, 2, 4, 4}));
    // A later overload on one of them shows the arrow there; when it goes the channel is
    // crossed out again, as its amplifier still is offline.
    port.amplifiers[1]->channels[0]->FireOverload(4);
    Deliver();
    EXPECT_EQ(overlays(), (std::vector<int>{0, 0, 0, 2, 3, 4}));
    // Called on the item directly, so its effect is checked without a delivery in between.
    AmpItem(1).ResetOverloads();
    EXPECT_EQ(overlays(), (std::vector<int>{0, 0, 0, 2, 4, 4}));

    // Back online: every overlay goes.
    AmpItem(1).m_nKind = ITEM_ONLINE;
    doc->UpdateAllViews(nullptr, HINT_AMPLIFIER_STATE, &AmpItem(1));
    EXPECT_EQ(overlays(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    // A hint without its object, or with an object of another kind, changes nothing.
    port.amplifiers[0]->channels[0]->FireOverload(1);
    // Puts one arrow in place first, so the hints below would be noticed if they cleared or moved
    // an overlay.
    Deliver();
    doc->UpdateAllViews(nullptr, HINT_OVERLOAD, nullptr);
    doc->UpdateAllViews(nullptr, HINT_AMPLIFIER_STATE, &ChanItem(0, 0));
    EXPECT_EQ(overlays(), (std::vector<int>{0, 3, 0, 0, 0, 0}));
}

TEST_F(LinkViewTest, TheWholeAmplifierHintRewritesItsRowsInEveryGrid) {
    AddProbedPort(3, 2, 100, 1);
    // ShowAmplifier works on the tree's selection, so the amplifier is selected before it.
    linkView->SelectItem(&AmpItem(1));
    doc->ShowAmplifier();
    const auto ampCells = [this] {
        std::vector<std::string> texts;
        for (CAmpGridListView* view : std::initializer_list<CAmpGridListView*>{
                 ampGrid.get(), tranGrid.get(), testGrid.get()}) {
            CAmpGridListCtrl& grid = view->GetListCtrl();
            // The column is looked up by its code, as its position may differ from grid to grid.
            texts.push_back(grid.GetItemText(AmpItem(1).m_nFirstRow, grid.FindCodeColumn(kColAmp))
                                .toStdString());
        }
        return texts;
    };
    // The cell is built from the port name, the amplifier's place in the chain and its serial: the
    // second amplifier on COM3 reads "COM3 - 2 - 102".
    ASSERT_EQ(ampCells(), (std::vector<std::string>(3, "COM3 - 2 - 102")));
    // What the cells show changed without their telling: only the hint rewrites them.
    PortItem().m_strName = "Bench";
    // This amplifier has no rows. The hint must neither fail nor rewrite the rows of the other
    // one.
    doc->UpdateAllViews(nullptr, HINT_AMPLIFIER, &AmpItem(0)); // not shown: no rows
    EXPECT_EQ(ampCells(), (std::vector<std::string>(3, "COM3 - 2 - 102")));
    doc->UpdateAllViews(nullptr, HINT_AMPLIFIER, &AmpItem(1));
    EXPECT_EQ(ampCells(), (std::vector<std::string>(3, "Bench - 2 - 102")));
}

TEST_F(LinkViewTest, TheOverlayPicturesDrawOverTheNodes) {
    FakePort& port = AddProbedPort(3, 1, 100, 1);
    // The node's picture is taken before and after going offline. Comparing pixels shows that the
    // overlay is really drawn and not just stored as a number.
    const QImage before = Node(AmpItem(0))->icon(0).pixmap(29, 16).toImage();
    port.FireOffline(1);
    Deliver();
    EXPECT_NE(Node(AmpItem(0))->icon(0).pixmap(29, 16).toImage(), before);
}

TEST_F(LinkViewTest, TheAmplifierMenu) {
    AddProbedPort(3, 2, 100);
    // Entries without a command rely on the defaults of Entry. Store and recall share one run of
    // numbers: storing setup 1 to 5 is 4001 to 4005 and recalling it is 4006 to 4010.
    const std::vector<Entry> expected{
        {"&Show Amp Data", 3004, true, false},
        {"&Hide Amp Data", 2001, false, false},
        {"-"},
        {"&Monitoring", 3020, true, false},
        {"&Backlight", 3024, true, false},
        {"-"},
        {"Store Setup"},
        {"  1", 4001},
        {"  2", 4002},
        {"  3", 4003},
        {"  4", 4004},
        {"  5", 4005},
        {"Recall Setup"},
        {"  1", 4006},
        {"  2", 4007},
        {"  3", 4008},
        {"  4", 4009},
        {"  5", 4010},
        {"-"},
        {"Factory", 4011},
    };
    EXPECT_EQ(MenuOf(&AmpItem(0)), expected);

    // Shown, monitoring and backlit as the device model says now.
    Tree().setCurrentItem(Node(AmpItem(0)));
    doc->ShowAmplifier();
    // The fake's state is set directly and fires no event, so the check marks can be right only if
    // the menu asks the model when it is built.
    root->ports.at(3)->amplifiers[0]->monitoring = true;
    root->ports.at(3)->amplifiers[0]->parameters["DisplayBackLighting"]->value_ = Variant(true);
    const std::vector<Entry> shown = MenuOf(&AmpItem(0));
    EXPECT_FALSE(Find(shown, 3004).enabled);
    EXPECT_TRUE(Find(shown, 2001).enabled);
    EXPECT_TRUE(Find(shown, 3020).checked);
    EXPECT_TRUE(Find(shown, 3024).checked);
    // The other amplifier is neither.
    const std::vector<Entry> other = MenuOf(&AmpItem(1));
    EXPECT_TRUE(Find(other, 3004).enabled);
    EXPECT_FALSE(Find(other, 3020).checked);
    EXPECT_FALSE(Find(other, 3024).checked);
    // Channels have no menu.
    EXPECT_TRUE(MenuOf(&ChanItem(0, 0)).empty());
}

TEST_F(LinkViewTest, ThePortMenu) {
    // With no amplifiers there is nothing to show, hide or send, and the unfinished scan keeps
    // Rescan disabled too.
    AddProbedPort(4, 0, 0); // no amplifiers
    doc->SetScanComplete(false);
    const std::vector<Entry> expected{
        {"Send Changed &Params", 2016, false, false},
        {"-"},
        {"&Show All Amp Data", 5001, false, false},
        {"&Hide All Amp Data", 5002, false, false},
        {"-"},
        {"Resca&n", 2025, false, false},
    };
    EXPECT_EQ(MenuOf(&PortItem(0)), expected);

    // Added second, so COM3 is PortItem(1) although its number is lower than COM4's.
    AddProbedPort(3, 2, 100);
    struct Case {
        const char* name;
        int shown;
        bool show, hide;
    };
    // Showing is offered while an amplifier is still hidden, and hiding while one is shown. With
    // one of two shown, both are enabled.
    const Case cases[] = {{"none shown", 0, true, false},
                          {"one of two shown", 1, true, true},
                          {"both shown", 2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing shown, or the rows of the case before would add to its
        // count.
        doc->HideAllAmplifiers();
        for (int i = 0; i < c.shown; ++i) {
            // The second index picks the port, so this is amplifier i of COM3.
            Tree().setCurrentItem(Node(AmpItem(static_cast<std::size_t>(i), 1)));
            doc->ShowAmplifier();
        }
        const std::vector<Entry> menu = MenuOf(&PortItem(1));
        EXPECT_TRUE(Find(menu, 2016).enabled);
        EXPECT_EQ(Find(menu, 5001).enabled, c.show);
        EXPECT_EQ(Find(menu, 5002).enabled, c.hide);
        EXPECT_TRUE(Find(menu, 2025).enabled);
    }
    // A port still probing cannot be rescanned, the others can.
    EXPECT_TRUE(Find(MenuOf(&PortItem(0)), 2025).enabled);
    // Marks COM4 as probing again, which blocks its own Rescan and leaves the one of COM3 enabled.
    doc->AddProbingPort(4);
    EXPECT_FALSE(Find(MenuOf(&PortItem(0)), 2025).enabled);
    EXPECT_TRUE(Find(MenuOf(&PortItem(1)), 2025).enabled);
}

TEST_F(LinkViewTest, TheRootMenuBeforeAndAfterTheScan) {
    // The port is active but its probe has not reported, so it counts as probing and has no
    // amplifiers yet.
    doc->AddPort(3);
    Settle();
    // COM3 is disabled because it is already active. The entries still carry their places 1 to 3,
    // so COM4 has command 3.
    std::vector<Entry> expected{
        {"&Add Port"},
        {"  COM1", 1, true, false},
        {"  COM3", 2, false, false},
        {"  COM4", 3, true, false},
        {"-"},
        {"&Show All Amp Data", 125, false, false},
        {"&Hide All Amp Data", 126, false, false},
        {"-"},
        {"Toggle &Monitoring", 3021, false, false},
        {"&Rescan all", 3022, false, false},
        {"-"},
        {"Toggle Amp &Backlights", 208, false, false},
        {"Set Amps Display &Contrast", 209, false, false},
    };
    EXPECT_EQ(MenuOf(nullptr), expected);

    FakePort& port = *root->ports.at(3);
    port.SetChain(2, 100);
    port.FireProbeCompleted();
    Deliver();
    // The numbers are places in the flat list, where the submenu title, its three ports and a
    // separator take 0 to 4.
    expected[5].enabled = true;  // not all shown
    expected[8].enabled = true;  // monitoring
    expected[9].enabled = true;  // nothing probing
    expected[11].enabled = true; // backlights
    expected[12].enabled = true; // contrast
    EXPECT_EQ(MenuOf(nullptr), expected);

    doc->ShowAllAmplifiers();
    doc->SetMonitoringAll(true);
    doc->SetBacklightsAll(true);
    // A new port that has not finished probing, which is enough to disable Rescan all while the
    // other port is ready.
    doc->AddPort(4);
    Settle();
    std::vector<Entry> busy = MenuOf(nullptr);
    // Command 3 is the third place in the port list, which is COM4.
    EXPECT_FALSE(Find(busy, 3).enabled);   // COM4 is active now
    EXPECT_FALSE(Find(busy, 125).enabled); // all shown
    EXPECT_TRUE(Find(busy, 126).enabled);
    EXPECT_TRUE(Find(busy, 3021).checked);
    EXPECT_FALSE(Find(busy, 3022).enabled); // COM4 probes
    EXPECT_TRUE(Find(busy, 208).checked);
}

TEST_F(LinkViewTest, AddPortEntriesPastTheSixteenthCarryNoCommand) {
    serialPorts.clear();
    // Two more ports than there are commands for them, to see both sides of the limit.
    for (int port = 1; port <= 18; ++port) {
        serialPorts.push_back(port);
    }
    const std::vector<Entry> menu = MenuOf(nullptr);
    // Entry 0 is the title of the submenu, so entry n is port n here.
    EXPECT_EQ(menu[16].text, "  COM16");
    EXPECT_EQ(menu[16].id, 16);
    EXPECT_EQ(menu[17].text, "  COM17");
    // Ports 17 and 18 are listed but have no command: 0 is what Describe gives for an action
    // without data.
    EXPECT_EQ(menu[17].id, 0);
    EXPECT_EQ(menu[18].id, 0);
}

TEST_F(LinkViewTest, AddPortTakesThePortAtThatPlaceOfTheList) {
    // Command 2 is the second place of the list 1, 3, 4 and therefore adds port 3, not port 2.
    ASSERT_TRUE(linkView->ExecuteCommand(2));
    Settle();
    EXPECT_TRUE(doc->IsPortActive(3));
    EXPECT_TRUE(script.Logged("root AddPort 3"));
    // Past the list, or past the sixteenth entry, nothing happens.
    script.calls.clear();
    serialPorts.assign(20, 7);
    // Index 16 is the seventeenth place. It gets its own number, so that port 9 would appear in
    // the log if the command were carried out.
    serialPorts[16] = 9;
    // False means that the view does not handle this number at all.
    EXPECT_FALSE(linkView->ExecuteCommand(17));
    serialPorts = {1};
    // Two is a command of the view, so it reports true, but a list of one port has no second place
    // and nothing is added.
    EXPECT_TRUE(linkView->ExecuteCommand(2));
    Settle();
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(LinkViewTest, ThePopupCommandsReachTheDocument) {
    AddProbedPort(3, 2, 100);
    // Drops the calls made while the port was set up, so that the log holds just those of the
    // commands.
    script.calls.clear();
    struct Case {
        const char* name;
        CBaseItem* selected;
        int id;
        const char* call;
    };
    // Command 4010 is the last recall entry and therefore setup 5. The calls name the serial,
    // which shows that the selected amplifier was used and not the first one.
    const Case cases[] = {
        {"store setup 2", &AmpItem(1), 4002, "amp 102 StoreSetup 2"},
        {"recall setup 5", &AmpItem(0), 4010, "amp 101 RecallSetup 5 false"},
        {"factory", &AmpItem(0), 4011, "amp 101 RecallFactorySetup false"},
        {"monitoring", &AmpItem(1), 3020, "amp 102 Monitoring on"},
        {"send the port's changes", &PortItem(), 2016, "COM3 SendChangedParameters"},
        {"toggle monitoring", nullptr, 3021, "COM3 Monitoring on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null item clears the selection, as the commands of the root need none.
        linkView->SelectItem(c.selected);
        ASSERT_TRUE(linkView->ExecuteCommand(c.id));
        EXPECT_TRUE(script.Logged(c.call));
    }
    // A recall waits for the amplifier's read-back.
    EXPECT_TRUE(frame.transferring);
    EXPECT_EQ(frame.status, "Working...");
    // A failing call ends the command with the model's message.
    script.failing.insert("COM3 SendChangedParameters");
    linkView->SelectItem(&PortItem());
    linkView->ExecuteCommand(2016);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// The tree in a window: right clicks, drags between the trees and onto a grid.
class LinkViewWindowTest : public LinkViewTest {
protected:
    void SetUp() override {
        // The base set-up creates the document and the views that are laid out below.
        LinkViewTest::SetUp();
        auto* layout = new QHBoxLayout(&window_);
        grid_ = new QTableView;
        grid_->setModel(&model_);
        layout->addWidget(fileView.get());
        layout->addWidget(linkView.get());
        // Adding the grid to the layout makes it a child of window_, which then owns and deletes
        // it.
        layout->addWidget(grid_);
        window_.resize(900, 400);
        window_.show();
        window_.activateWindow();
        // The drags use screen positions, which are reliable only once the window is really on the
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    // A point on the node's label in screen coordinates, since a drag may end in another widget.
    // The width is cut to 40 pixels because a node's rectangle can reach far beyond its text: 200
    // pixels wide becomes 40, and the point lies about 20 from the left.
    static QPoint Centre(QTreeWidgetItem* node) {
        QTreeWidget* tree = node->treeWidget();
        QRect rect = tree->visualItemRect(node);
        rect.setWidth(std::min(rect.width(), 40));
        return tree->viewport()->mapToGlobal(rect.center());
    }
    // Presses on a node of the port tree and moves far enough to start the drag.
    void StartDrag(QTreeWidgetItem* node) {
        QWidget* viewport = Tree().viewport();
        const QPoint at = viewport->mapFromGlobal(Centre(node));
        mouse::Press(viewport, at);
        // Qt treats a held move as a drag only beyond startDragDistance, so the pointer goes two
        // pixels further. The button stays down, and the caller has to end the drag with a
        // release.
        mouse::MoveHeld(viewport, at + QPoint(0, QApplication::startDragDistance() + 2));
    }
    void MoveTo(const QPoint& global) {
        // The events go to the port tree's viewport even when the point lies over another widget,
        // as the widget where the button was pressed receives the mouse until the release.
        mouse::MoveHeld(Tree().viewport(), Tree().viewport()->mapFromGlobal(global));
    }
    void DropAt(const QPoint& global) {
        // Moves to the target first, so the tree has found what lies under the pointer before the
        // button is released.
        MoveTo(global);
        mouse::Release(Tree().viewport(), Tree().viewport()->mapFromGlobal(global));
    }
    void DragOnto(QTreeWidgetItem* from, QTreeWidgetItem* to) {
        StartDrag(from);
        // Leaves just this helper on failure; the checks of the calling test still run.
        ASSERT_TRUE(linkView->IsDragging());
        DropAt(Centre(to));
    }
    // A setup file in the file tree.
    CZelkaFile& AddFile(const QString& name) {
        auto* file = new CZelkaFile;
        file->m_strName = name;
        file->m_strPath = name;
        auto object = MakeFake<CopyTargetFile>(script);
        // Kept by the fixture so that tests can look into the copies: files_[0] belongs to the
        // first file added.
        files_.push_back(object);
        file->m_pSetupFile = object.get();
        doc->m_ZelkaFiles.push_back(file);
        fileView->AddFileNode(*file);
        // A node below a closed one has no rectangle on the screen, and Centre needs one.
        fileView->GetTreeCtrl()->expandAll();
        return *file;
    }
    // The calls of the setup file objects.
    std::vector<std::string> FileCalls() const {
        std::vector<std::string> calls;
        // The log is shared with the ports and amplifiers, so just the entries starting with "file
        // " are taken.
        std::copy_if(script.calls.begin(), script.calls.end(), std::back_inserter(calls),
                     [](const std::string& call) { return call.starts_with("file "); });
        return calls;
    }
    // Reads the tree itself and not the file's list, so a test can check that the two agree.
    std::vector<std::string> DataSetNodes(const CZelkaFile& file) const {
        std::vector<std::string> texts;
        QTreeWidgetItem* node = Node(file);
        for (int i = 0; i < node->childCount(); ++i) {
            texts.push_back(node->child(i)->text(0).toStdString());
        }
        return texts;
    }

    QWidget window_;
    QTableView* grid_ = nullptr;
    QStandardItemModel model_{3, 2};
    std::vector<Fake<CopyTargetFile>> files_;
};

TEST_F(LinkViewWindowTest, ARightClickSelectsTheNodeAndItsChoiceIsRouted) {
    AddProbedPort(3, 2, 100);
    script.calls.clear();
    std::vector<int> routed;
    window_classes::CCmdTarget frameTarget;
    // The frame handles the same command number, so the test can tell who gets it first.
    frameTarget.OnCommand(4002, [&] { routed.push_back(4002); });
    window_classes::CommandRouter router([&] {
        return std::vector<window_classes::CCmdTarget*>{&frameTarget, doc.get()};
    });
    linkView->SetCommandRouter(&router);
    std::vector<Entry> seen;
    // Store Setup > 2 of the second amplifier, with the keyboard.
    QTimer::singleShot(50, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        seen = Describe(popup);
        for (QAction* action : popup->actions()) {
            if (action->text() == "Store Setup") {
                popup->setActiveAction(action);
            }
        }
        QTest::keyClick(popup, Qt::Key_Right);
        // The submenu needs a moment to open after the key, hence a second timer.
        QTimer::singleShot(50, [] {
            auto* submenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(submenu, nullptr);
            // Index 1 is the entry "2", command 4002.
            submenu->setActiveAction(submenu->actions().at(1));
            QTest::keyClick(submenu, Qt::Key_Return);
        });
    });
    QWidget* viewport = Tree().viewport();
    const QPoint at = viewport->mapFromGlobal(Centre(Node(AmpItem(1))));
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    EXPECT_EQ(Tree().currentItem(), Node(AmpItem(1)));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].text, "&Show Amp Data");
    // The view carries out its own commands before the route's targets.
    EXPECT_TRUE(routed.empty());
    // The whole log is compared: one call, on the second amplifier, shows that the command ran
    // once and on the node that was clicked.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"amp 102 StoreSetup 2"}));

    // Far right of a label selects the node but opens nothing.
    const QRect row = Tree().visualItemRect(Node(PortItem()));
    // Two pixels inside the right edge of the row, well past the end of the text.
    const QPoint beside(row.right() - 2, row.center().y());
    bool opened = false;
    // If a menu did open, it is closed here, because otherwise sendEvent would wait for it without
    // end.
    QTimer::singleShot(100, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened = true;
            popup->close();
        }
    });
    QContextMenuEvent besideEvent(QContextMenuEvent::Mouse, beside, viewport->mapToGlobal(beside));
    QApplication::sendEvent(viewport, &besideEvent);
    EXPECT_EQ(Tree().currentItem(), Node(PortItem()));
    // Longer than the timer's 100 ms, so the check for a menu has run before its result is read.
    QTest::qWait(150);
    EXPECT_FALSE(opened);
}

TEST_F(LinkViewWindowTest, WhatCanBeDragged) {
    doc->AddPort(1);
    Settle();
    root->ports.at(1)->FireProbeCompleted(); // no amplifiers
    Deliver();
    struct Case {
        const char* name;
        // A function and not a node, so the lookup happens when the case runs and not when the
        // table is built.
        std::function<QTreeWidgetItem*()> node;
    };
    const Case refused[] = {
        {"the root while no port has amplifiers", [&] { return linkView->GetRootNode(); }},
        {"a port without amplifiers", [&] { return Node(PortItem(0)); }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        StartDrag(c.node());
        EXPECT_FALSE(linkView->IsDragging());
        // A refused drag still selects the node.
        EXPECT_EQ(Tree().currentItem(), c.node());
        // No drag began, but the button is still down. It is released so that the next case starts
        // with a fresh press.
        mouse::Release(Tree().viewport(), Tree().viewport()->mapFromGlobal(Centre(c.node())));
    }
    // The first port stays empty. The root can now be dragged although its first child has nothing
    // to offer.
    AddProbedPort(3, 1, 100, 1);
    const Case dragged[] = {
        {"the root when only the second port has amplifiers",
         [&] { return linkView->GetRootNode(); }},
        {"a port with amplifiers", [&] { return Node(PortItem(1)); }},
        {"an amplifier", [&] { return Node(AmpItem(0, 1)); }},
        {"a channel", [&] { return Node(ChanItem(0, 0, 1)); }},
    };
    for (const Case& c : dragged) {
        SCOPED_TRACE(c.name);
        StartDrag(c.node());
        EXPECT_TRUE(linkView->IsDragging());
        EXPECT_NE(linkView->GetDragImage(), nullptr);
        // Dropping the node on itself just ends the drag, so the next case can begin.
        DropAt(Centre(c.node()));
        EXPECT_FALSE(linkView->IsDragging());
    }
}

TEST_F(LinkViewWindowTest, OnlyAFileNodeIsATargetForAmplifiers) {
    AddProbedPort(3, 2, 100, 2);
    fileView->OnInitialUpdate();
    CZelkaFile& file = AddFile("a.zlk");
    const auto model = MakeFake<FakeAmplifier>(script, 900, 1, 1);
    // The data set is built by hand, without a drop, to have a node below the file that is not a
    // target.
    auto* dataSet = new CCondAmp(model.get(), doc->Dispatcher());
    dataSet->m_strName = "900";
    dataSet->m_pParent = &file;
    file.m_Amplifiers.push_back(dataSet);
    fileView->AddDataSetNode(*dataSet);
    fileView->GetTreeCtrl()->expandAll();
    CTreeCtrlEx* files = fileView->GetTreeCtrl();
    struct Case {
        const char* name;
        QTreeWidgetItem* over;
        bool target;
    };
    const Case cases[] = {
        {"a file", Node(file), true},
        {"a data set", Node(*dataSet), false},
        {"a node of the port tree", Node(AmpItem(1)), false},
        {"the port tree's root", linkView->GetRootNode(), false},
    };
    // An amplifier, a port and the root all stand for amplifiers, so the same targets apply to
    // each of them.
    for (QTreeWidgetItem* dragged : {Node(AmpItem(0)), Node(PortItem()), linkView->GetRootNode()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(dragged->text(0).toStdString() + " over " + c.name);
            StartDrag(dragged);
            ASSERT_TRUE(linkView->IsDragging());
            MoveTo(Centre(c.over));
            // Each tree keeps its own highlight, so the one that holds the node under the pointer
            // is asked. It must be null where a drop is not allowed.
            EXPECT_EQ(c.over->treeWidget() == files ? files->GetDropHilightItem()
                                                    : Tree().GetDropHilightItem(),
                      c.target ? c.over : nullptr);
            // Ends the drag over a node of the port tree, which is no target, so nothing is copied
            // into the file.
            DropAt(Centre(Node(ChanItem(1, 1))));
        }
    }
    // A channel may be dropped on any other node but its amplifier (its parent), to no effect.
    Tree().expandAll();
    StartDrag(Node(ChanItem(0, 0)));
    MoveTo(Centre(Node(ChanItem(1, 0))));
    EXPECT_EQ(Tree().GetDropHilightItem(), Node(ChanItem(1, 0)));
    MoveTo(Centre(Node(AmpItem(0))));
    EXPECT_EQ(Tree().GetDropHilightItem(), nullptr);
    MoveTo(Centre(Node(file)));
    EXPECT_EQ(files->GetDropHilightItem(), Node(file));
    script.calls.clear();
    // The file was highlighted for the channel, yet the drop makes no call to the setup file and
    // adds no data set.
    DropAt(Centre(Node(file)));
    EXPECT_EQ(files->GetDropHilightItem(), nullptr);
    EXPECT_TRUE(FileCalls().empty());
    // The one entry is the data set added by hand above.
    EXPECT_EQ(file.m_Amplifiers.size(), 1u);
}

TEST_F(LinkViewWindowTest, DroppingAnAmplifierOnAFileAddsANewSerialOnce) {
    AddProbedPort(3, 2, 100, 2);
    fileView->OnInitialUpdate();
    CZelkaFile& file = AddFile("a.zlk");
    script.calls.clear();
    // AmpItem(1) is the second amplifier, serial 102.
    DragOnto(Node(AmpItem(1)), Node(file));
    EXPECT_EQ(FileCalls(), (std::vector<std::string>{"file AddAmplifier 102"}));
    // Fatal on a mismatch, because the next line takes the first entry.
    ASSERT_EQ(file.m_Amplifiers.size(), 1u);
    CCondAmp& dataSet = *file.m_Amplifiers[0];
    EXPECT_EQ(dataSet.m_strName, "102");
    EXPECT_EQ(dataSet.m_pParent, &file);
    EXPECT_EQ(dataSet.m_nKind, ITEM_DATA_SET);
    EXPECT_EQ(dataSet.m_Channels.size(), 2u);
    // The data set is the file's copy, not the amplifier on the port.
    EXPECT_EQ(dataSet.m_pAmplifier.get(),
              static_cast<IAmplifier*>(files_[0]->copies.at(102).get()));
    EXPECT_EQ(DataSetNodes(file), (std::vector<std::string>{"102"}));
    // The new data set is selected in the file tree after the drop.
    EXPECT_EQ(fileView->GetSelectedItem(), &dataSet);
    EXPECT_TRUE(Node(file)->isExpanded());

    // The same serial again: the setup file takes the setup, the tree gets no second node,
    // and the data set's rows are told to show the new setup.
    fileView->SelectItem(&dataSet);
    // Gives the data set rows in the grids, so there is something to refresh when the same serial
    // is dropped again.
    doc->ShowDataSet();
    ASSERT_NE(dataSet.m_nFirstRow, -1);
    // Showing the data set may have sent hints too, so the count starts from zero.
    hints->hints.clear();
    script.calls.clear();
    DragOnto(Node(AmpItem(1)), Node(file));
    EXPECT_EQ(FileCalls(), (std::vector<std::string>{"file AddAmplifier 102"}));
    EXPECT_EQ(file.m_Amplifiers.size(), 1u);
    EXPECT_EQ(DataSetNodes(file), (std::vector<std::string>{"102"}));
    // Exactly one hint, and for the existing data set, as no new item was made.
    EXPECT_EQ(hints->Count(HINT_AMPLIFIER, &dataSet), 1);
}

TEST_F(LinkViewWindowTest, DroppingAPortOrTheRootCopiesEveryAmplifierInOrder) {
    AddProbedPort(3, 2, 100, 1);
    // Port 4 is added second and has the single serial 201.
    AddProbedPort(4, 1, 200, 1);
    fileView->OnInitialUpdate();
    CZelkaFile& file = AddFile("a.zlk");
    script.calls.clear();
    // Copied first, so that the drop of the root below meets one serial the file already has.
    DragOnto(Node(PortItem(1)), Node(file));
    EXPECT_EQ(DataSetNodes(file), (std::vector<std::string>{"201"}));
    DragOnto(linkView->GetRootNode(), Node(file));
    // The root goes through the ports in the order of adding: 101 and 102, then 201 again. The
    // repeated serial is still sent to the file so that its setup is renewed.
    EXPECT_EQ(FileCalls(),
              (std::vector<std::string>{"file AddAmplifier 201", "file AddAmplifier 101",
                                        "file AddAmplifier 102", "file AddAmplifier 201"}));
    // Four calls but three nodes. 201 keeps its first place and is not moved behind the others.
    EXPECT_EQ(DataSetNodes(file), (std::vector<std::string>{"201", "101", "102"}));
    EXPECT_EQ(file.m_Amplifiers.size(), 3u);
}

TEST_F(LinkViewWindowTest, AFailingCopyStopsWithTheModelsMessage) {
    AddProbedPort(3, 2, 100, 1);
    fileView->OnInitialUpdate();
    CZelkaFile& file = AddFile("a.zlk");
    // The entry names no serial, so the copy fails for whichever amplifier comes first.
    script.failing.insert("file AddAmplifier");
    DragOnto(Node(PortItem()), Node(file));
    // The port has two amplifiers, so a single message shows that the second copy was not tried.
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(file.m_Amplifiers.empty());
    EXPECT_EQ(Node(file)->childCount(), 0);
}

TEST_F(LinkViewWindowTest, DroppingOnAGridShowsTheAmplifiers) {
    AddProbedPort(3, 2, 100, 1);
    AddProbedPort(4, 1, 200, 1);
    // The middle of an ordinary table view that takes no part in the copying; it stands in for a
    // grid as the place of the drop.
    const QPoint onGrid = grid_->viewport()->mapToGlobal(grid_->viewport()->rect().center());
    StartDrag(Node(AmpItem(1)));
    DropAt(onGrid);
    EXPECT_NE(AmpItem(1).m_nFirstRow, -1);
    EXPECT_EQ(AmpItem(0).m_nFirstRow, -1);
    // The mark in the tree changes together with the rows.
    EXPECT_EQ(linkView->GetStateImage(AmpItem(1)), kStateShown);
    // PortItem(1) is COM4 with the single amplifier 201. The amplifier 101 on the other port must
    // stay hidden.
    StartDrag(Node(PortItem(1)));
    DropAt(onGrid);
    EXPECT_NE(AmpItem(0, 1).m_nFirstRow, -1);
    EXPECT_EQ(AmpItem(0).m_nFirstRow, -1);
    // The root shows the rest; the shown ones are named in a message each.
    StartDrag(linkView->GetRootNode());
    DropAt(onGrid);
    EXPECT_NE(AmpItem(0).m_nFirstRow, -1);
    // Of the three amplifiers, 102 and 201 were already shown and give one message each. Only 101
    // is newly shown.
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

} // namespace
} // namespace tq::setup_program::testing
