/*
 * Runs the document with test items, scripted dialogs and simple grids and trees, from adding
 * ports through rescans to showing and hiding amplifiers. Probe steps run on another thread;
 * Settle waits until the line is idle and delivers the outcomes, so messages and counts are
 * checked after it. A step that succeeds leaves its port probing until CompleteProbe adds the
 * amplifiers and ends the operation, while a failed step ends it at once. Both grids write the
 * same first row in an amplifier and the same counter in its owner.
 */
#include "program_core/program_document.h"

#include "scripted_dialogs.h"
#include "test_items.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

// Readable texts in the failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace tq::program_core {
namespace {

using namespace program_core::testing;
using window_classes::CView;
using window_classes::MessageAnswer;
using window_classes::MessageIcon;
using window_classes::testing::ScriptedDialogs;
using window_classes::testing::WaitFor;

// A failure of the model with its text.
ComError Failure(const std::string& text) {
    // The text travels through the thread's COM error object. GetErrorInfo takes it off the thread
    // again, so it goes with this exception and does not linger for a later failure.
    ReportError(E_FAIL, text, IID_IUnknown);
    ComPtr<IErrorInfo> info;
    GetErrorInfo(0, info.put());
    return ComError(E_FAIL, info);
}

// A grid that keeps the shown amplifiers one after the other, 16 rows each.
class RowsView final : public CView {
public:
    using CView::CView;
    void Insert(TestAmplifier& amplifier) {
        // The row follows from how many are already shown: with two in the grid, the third starts
        // at row 32.
        amplifier.m_nFirstRow = static_cast<int>(shown.size()) * 16;
        shown.push_back(&amplifier);
        // Each grid adds one, so an amplifier in two grids counts twice. The parent has to be a
        // port or a file, because the counter is null for anything else.
        ++*ShownCounterOf(amplifier.m_pParent);
    }
    bool Remove(int firstRow) {
        const auto index = static_cast<std::size_t>(firstRow / 16);
        // Also turns away negative rows: -1 leaves a remainder, and -16 becomes a huge index once
        // it is unsigned.
        if (firstRow % 16 != 0 || index >= shown.size()) {
            return false;
        }
        --*ShownCounterOf(shown[index]->m_pParent);
        // The first row is stored in the amplifier and not in the grid. After one grid has removed
        // it the field reads -1, so the row for the next grid has to be kept from before.
        shown[index]->m_nFirstRow = -1;
        shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(index));
        // The amplifiers behind the gap move up: taking out row 16 from 0, 16, 32 leaves the last
        // one at 16.
        for (std::size_t i = index; i < shown.size(); ++i) {
            shown[i]->m_nFirstRow = static_cast<int>(i) * 16;
        }
        return true;
    }
    std::vector<TestAmplifier*> shown;
};

// A tree of a kind (a class a kind: views are found by their class).
template <int Kind>
class TreeView final : public CView {
public:
    using CView::CView;
    CBaseItem* selected = nullptr;
};

// A document as the second program makes one: a pending operation for each port being added
// or rescanned; the line's step is the test's.
class TestDocument final : public ProgramDocument<TestPort, TestAmplifier, TestFile> {
public:
    TestDocument() {
        SetViewKind<TreeView<kFileView>>(kFileView);
        SetViewKind<TreeView<kLinkView>>(kLinkView);
        SetViewKind<RowsView>(kAmpSetupView);
        SetGridKinds({kAmpSetupView, kTranSetupView});
    }
    // Deletes the items while the overrides of this class still apply; in a base destructor they
    // would no longer be called.
    ~TestDocument() override { DeleteItems(); }

    // What discovery does when it completes: the chain's items, the port's operation ended.
    void CompleteProbe(TestPort& port, std::initializer_list<long> serials) {
        for (long serial : serials) {
            AddAmplifier(port, serial);
        }
        // Has to come before the port is removed. If the last probing port left first, the flag
        // saved by a rescan would be restored as if no probe had completed.
        ScanCompleted();
        RemoveProbingPort(port.m_nPortNumber);
        CompletePendingOperations(1);
    }
    // Lets a test declare a view kind of its own.
    void DeclareTranSetupView() { SetViewKind<TranGrid>(kTranSetupView); }
    class TranGrid final : public CView {
    public:
        using CView::CView;
        // Built with a null document, unlike the fixture's views; the row overrides reach it
        // through the TranGrid around it.
        RowsView rows{nullptr};
    };

    // Together the two sets give three outcomes: 6 does not open, 5 opens but has no port object,
    // 3 and 4 go on to the probe.
    std::set<int> openable{3, 4, 5};
    std::set<int> attachable{3, 4};
    // Runs off the user-interface thread for each port powered on and probed.
    std::function<void(int portNumber)> probe = [](int) {};
    // Every count reported by the change handler, in order, so that a test can also see when no
    // report was made.
    std::vector<int> counts;
    std::map<const CBaseItem*, bool> shownImages;
    // The trees are the shared tree base's, found by the finders given.
    bool sharedTrees = false;
    using ProgramDocument::SetViewFinder;

    using ProgramDocument::ClearItems;
    using ProgramDocument::OnGuardedCommand;
    using ProgramDocument::RemoveAmplifierItems;
    void Fail() { throw Failure("Amplifier is offline."); }

protected:
    bool OpenPort(int portNumber) override { return openable.count(portNumber) != 0; }
    bool AttachPort(TestPort& port) override { return attachable.count(port.m_nPortNumber) != 0; }
    std::function<void()> ProbeStep(TestPort& port) override {
        // The function and the port number are copied, since the step runs on another thread where
        // a test may meanwhile replace probe, and where the port item should not be touched.
        return [probe = probe, number = port.m_nPortNumber] { probe(number); };
    }
    void BeginPortOperation(int portNumber) override {
        // Paired with EndPortOperation, which undoes both steps for a port that fails.
        // CompleteProbe does the same for one that succeeds.
        AddPendingOperations(1);
        AddProbingPort(portNumber);
    }
    void EndPortOperation(int portNumber) override {
        RemoveProbingPort(portNumber);
        CompletePendingOperations(1);
    }
    QString RescanQuestion() const override { return QStringLiteral("Rescan?"); }
    void InsertRows(CView& grid, TestAmplifier& amplifier) override {
        Rows(grid).Insert(amplifier);
    }
    bool RemoveRows(CView& grid, int firstRow) override { return Rows(grid).Remove(firstRow); }
    CBaseItem* SelectedIn(int treeKind) const override {
        if (sharedTrees) {
            return ProgramDocument::SelectedIn(treeKind);
        }
        if (treeKind == kFileView) {
            auto* tree = static_cast<TreeView<kFileView>*>(FindView(treeKind));
            return tree != nullptr ? tree->selected : nullptr;
        }
        auto* tree = static_cast<TreeView<kLinkView>*>(FindView(treeKind));
        return tree != nullptr ? tree->selected : nullptr;
    }
    void SetShownImage(int treeKind, TestAmplifier& amplifier, bool shown) override {
        // Falls through on purpose of the map: with shared trees the base sets the image and the
        // state is recorded here as well.
        if (sharedTrees) {
            ProgramDocument::SetShownImage(treeKind, amplifier, shown);
        }
        shownImages[&amplifier] = shown;
    }
    long SerialOf(TestAmplifier& amplifier) override { return amplifier.serial; }
    void OnPendingOperationsChanged(int count) override { counts.push_back(count); }

private:
    static RowsView& Rows(CView& grid) {
        // InsertRows and RemoveRows are given either grid. One that is not a TranGrid has to be a
        // RowsView, as the cast below does not check it.
        if (auto* tran = dynamic_cast<TranGrid*>(&grid)) {
            return tran->rows;
        }
        return static_cast<RowsView&>(grid);
    }
};

class ProgramDocumentTest : public ::testing::Test {
protected:
    // The constructor of the document has already listed kTranSetupView as a grid. The list holds
    // kinds and not views, so the class may be declared afterwards.
    ProgramDocumentTest() { doc.DeclareTranSetupView(); }
    // Waits for the line's steps and runs their outcomes and the messages they posted.
    void Settle() {
        // Waiting comes first because the steps post their outcomes as they end; delivering before
        // that could leave some in the queue.
        ASSERT_TRUE(WaitFor([&] { return doc.IsLineIdle(); }));
        doc.Dispatcher().Deliver();
    }
    // A port added, probed and complete with amplifiers of these serials.
    TestPort& ProbedPort(int number, std::initializer_list<long> serials) {
        doc.AddPort(number);
        Settle();
        TestPort& port = *doc.FindPort(number);
        // The power-on step has to be settled by now. The port is still probing with one operation
        // pending, and this call ends both.
        doc.CompleteProbe(port, serials);
        return port;
    }
    std::vector<QString> Texts() const {
        std::vector<QString> texts;
        for (const auto& message : dialogs.messages) {
            texts.push_back(message.text);
        }
        return texts;
    }

    // Declared before the document and so destroyed after it, which keeps the scripted dialogs in
    // place for its whole life. The views are built on the document and go before it.
    ScriptedDialogs dialogs;
    TestDocument doc;
    TreeView<kFileView> fileTree{&doc};
    TreeView<kLinkView> linkTree{&doc};
    RowsView ampGrid{&doc};
    TestDocument::TranGrid tranGrid{&doc};
};

TEST_F(ProgramDocumentTest, ViewsAreFoundByTheKindsTheProgramDeclared) {
    EXPECT_EQ(doc.FindView(kFileView), &fileTree);
    EXPECT_EQ(doc.FindView(kAmpSetupView), &ampGrid);
    EXPECT_EQ(doc.FindView(kTranSetupView), &tranGrid);
    // A kind that is known but was not declared and a number that is no declared kind both give
    // null.
    EXPECT_EQ(doc.FindView(kTestSetupView), nullptr);
    EXPECT_EQ(doc.FindView(42), nullptr);
}

TEST_F(ProgramDocumentTest, AddingAPortAndWhatEachFailureLeaves) {
    // The last three fields are what has to remain afterwards: whether the port has an item,
    // whether it is probing, and the pending count.
    struct Case {
        const char* name;
        int port;
        std::function<void(int)> probe;
        std::vector<QString> messages;
        std::vector<QString> captions;
        bool item;
        bool probing;
        int pending;
    };
    const auto fails = [](int) { throw Failure("no answer"); };
    // One document serves all the cases, so their order matters: the pending count is 1 only at
    // the end because the refused probe before it gave its operation back. That case also keeps
    // its port item, unlike the two that fail before the probe.
    const std::vector<Case> cases = {
        {"cannot be opened", 6, {}, {"Port cannot be opened!"}, {"Add Port"}, false, false, 0},
        {"no port object", 5, {}, {"Could not get port!"}, {"Add Port"}, false, false, 0},
        {"probe refused",
         3,
         fails,
         {"Failed to scan port\nCOM3: no answer"},
         {"Error"},
         true,
         false,
         0},
        {"probe started", 4, [](int) {}, {}, {}, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.probe) {
            doc.probe = c.probe;
        }
        dialogs.messages.clear();
        doc.AddPort(c.port);
        Settle();
        EXPECT_EQ(Texts(), c.messages);
        // Bounded by both sizes: if a message did not come, the comparison above has already
        // failed and this loop must not read past the end.
        for (std::size_t i = 0; i < c.captions.size() && i < dialogs.messages.size(); ++i) {
            EXPECT_EQ(dialogs.messages[i].caption, c.captions[i]);
            EXPECT_EQ(dialogs.messages[i].icon, MessageIcon::Warning);
        }
        EXPECT_EQ(doc.IsPortActive(c.port), c.item);
        if (c.item) {
            EXPECT_EQ(doc.FindPort(c.port)->m_strName, QStringLiteral("COM%1").arg(c.port));
        }
        EXPECT_EQ(doc.IsPortProbing(c.port), c.probing);
        EXPECT_EQ(doc.GetPendingOperations(), c.pending);
    }
    // Ports 3 and 4 have items; 6 and 5 left nothing behind.
    EXPECT_EQ(doc.m_ComPorts.size(), 2u);
}

TEST_F(ProgramDocumentTest, PowerOnAndProbeRunOffTheUserInterfaceThreadWhichStaysLive) {
    // The step waits for the user-interface thread to run an event: a step run on that thread,
    // or one the thread waits for, would never see it.
    std::atomic<bool> uiRan{false};
    // Starts as true, so the test also fails if no probe ever runs.
    std::atomic<bool> onUiThread{true};
    const std::thread::id ui = std::this_thread::get_id();
    doc.probe = [&](int) {
        onUiThread = std::this_thread::get_id() == ui;
        while (!uiRan) {
            std::this_thread::yield();
        }
    };
    doc.AddPort(3);
    doc.AddPort(4);
    // The timer fires only in the event loop, which WaitFor has to run. Both probes spin until
    // then, so an AddPort that waited for its step would hang above.
    QTimer::singleShot(0, [&] { uiRan = true; });
    EXPECT_TRUE(WaitFor([&] { return uiRan.load(); }));
    Settle();
    EXPECT_FALSE(onUiThread);
    EXPECT_TRUE(doc.IsPortProbing(3));
    EXPECT_TRUE(doc.IsPortProbing(4));
    EXPECT_EQ(doc.GetPendingOperations(), 2);
}

TEST_F(ProgramDocumentTest, ThePendingCountNeverGoesBelowZero) {
    doc.CompletePendingOperations(3);
    EXPECT_EQ(doc.GetPendingOperations(), 0);
    EXPECT_TRUE(doc.counts.empty());
    doc.AddPendingOperations(2);
    doc.CompletePendingOperations(5);
    doc.AddPendingOperations(-4);
    EXPECT_EQ(doc.GetPendingOperations(), 0);
    // Four calls, two reports: ending 3 at zero and adding -4 change nothing, while adding 2 gives
    // 2 and ending 5 gives 0.
    EXPECT_EQ(doc.counts, (std::vector<int>{2, 0}));
}

TEST_F(ProgramDocumentTest, ARescanOfAllDestroysTheAmplifierItemsAndKeepsThePorts) {
    TestPort& com3 = ProbedPort(3, {101, 102});
    TestPort& com4 = ProbedPort(4, {201});
    doc.ShowAllAmplifiers();
    ASSERT_EQ(ampGrid.shown.size(), 3u);
    EXPECT_EQ(com3.m_nShownRows, 4); // two amplifiers in two grids
    EXPECT_EQ(doc.GetPendingOperations(), 0);

    // Answers the first rescan only. It has to leave the amplifiers and the scan flag alone, and
    // the second rescan then goes through.
    dialogs.answers = {MessageAnswer::Cancel};
    doc.RescanAllPorts();
    EXPECT_EQ(doc.GetAmplifierCount(), 3);
    EXPECT_TRUE(doc.IsScanComplete());

    const int alive = ItemsAlive();
    dialogs.messages.clear();
    doc.RescanAllPorts();
    EXPECT_EQ(dialogs.messages.at(0).text, "Rescan?");
    EXPECT_EQ(dialogs.messages.at(0).caption, "Rescan Active Ports");
    EXPECT_EQ(doc.GetAmplifierCount(), 0);
    // Three amplifiers with 16 channels each make 51 items gone.
    EXPECT_EQ(ItemsAlive(), alive - 3 * 17);
    EXPECT_TRUE(ampGrid.shown.empty());
    EXPECT_TRUE(tranGrid.rows.shown.empty());
    EXPECT_EQ(com3.m_nShownRows, 0);
    EXPECT_EQ(com4.m_nShownRows, 0);
    EXPECT_EQ(doc.m_ComPorts.size(), 2u);
    EXPECT_FALSE(doc.IsScanComplete());
    EXPECT_EQ(doc.GetPendingOperations(), 2);
    EXPECT_TRUE(doc.IsPortProbing(3) && doc.IsPortProbing(4));
    Settle();
    // The first port to complete sets the scan flag, though COM4 is still probing; its operation
    // is the one left pending.
    doc.CompleteProbe(com3, {103});
    EXPECT_TRUE(doc.IsScanComplete());
    EXPECT_EQ(doc.GetPendingOperations(), 1);
}

TEST_F(ProgramDocumentTest, WhenEveryProbeOfARescanFailsTheScanFlagComesBack) {
    ProbedPort(3, {101});
    ProbedPort(4, {201});
    // Replaced only after both ports have completed, so the scan flag is true when the rescan
    // saves it.
    doc.probe = [](int port) { throw Failure("COM" + std::to_string(port) + " silent"); };
    dialogs.messages.clear();
    doc.RescanAllPorts();
    Settle();
    // The ports are powered on side by side: their failures come in either order.
    std::vector<QString> texts = Texts();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<QString>{"Failed to rescan COM3\nCOM3 silent",
                                           "Failed to rescan COM4\nCOM4 silent", "Rescan?"}));
    // Message 0 is the question, so the first failure is at 1. Both failures share the caption,
    // whichever comes first.
    EXPECT_EQ(dialogs.messages.at(1).caption, "Port Error");
    // No probe called ScanCompleted, so the saved true came back when the second port stopped
    // probing.
    EXPECT_TRUE(doc.IsScanComplete());
    EXPECT_FALSE(doc.IsAnyPortProbing());
    EXPECT_EQ(doc.GetPendingOperations(), 0);

    // One port's rescan leaves the others' items and the count as they were.
    TestPort& com4 = *doc.FindPort(4);
    // COM4 has no operation open here. The count stays at zero and the call serves only to give
    // the port an amplifier that the rescan of COM3 must not touch.
    doc.CompleteProbe(com4, {202});
    doc.RescanPort(3);
    Settle();
    EXPECT_EQ(dialogs.messages.back().text, "Failed to rescan COM3\nCOM3 silent");
    EXPECT_EQ(com4.m_Amplifiers.size(), 1u);
    EXPECT_EQ(doc.GetPendingOperations(), 0);
}

TEST_F(ProgramDocumentTest, ShowingWhatIsShownSaysWhereAndHidingTakesTheRowsOut) {
    TestPort& port = ProbedPort(3, {101, 102});
    doc.ShowAllAmplifiers();
    // Both are shown already, so this call inserts nothing and reports first rows 0 and 16 as 1
    // and 17.
    doc.ShowAllAmplifiers();
    EXPECT_EQ(Texts(), (std::vector<QString>{"Amp 101 data is already in the grid at row 1",
                                             "Amp 102 data is already in the grid at row 17"}));
    EXPECT_EQ(dialogs.messages.at(0).caption, "Amplifier data");
    EXPECT_EQ(dialogs.messages.at(0).icon, MessageIcon::None);
    EXPECT_EQ(doc.GetShownAmplifierCount(), 2);

    linkTree.selected = port.m_Amplifiers[0];
    doc.HideAmplifier();
    EXPECT_EQ(port.m_Amplifiers[0]->m_nFirstRow, -1);
    // The second amplifier moved up from row 16 when the first was taken out.
    EXPECT_EQ(port.m_Amplifiers[1]->m_nFirstRow, 0);
    EXPECT_FALSE(doc.shownImages.at(port.m_Amplifiers[0]));
    EXPECT_EQ(tranGrid.rows.shown, std::vector<TestAmplifier*>{port.m_Amplifiers[1]});
    // Minus one is the first row of an amplifier that is not shown, so there is nothing to hide.
    EXPECT_FALSE(doc.HideItemRows(-1));
    linkTree.selected = &port;
    doc.HidePortAmplifiers();
    EXPECT_TRUE(ampGrid.shown.empty());
    EXPECT_EQ(port.m_nShownRows, 0);

    auto* file = new TestFile;
    doc.m_ZelkaFiles.push_back(file);
    TestAmplifier* dataSet = AddAmplifier(*file, 7);
    // The kind selects the wording and the caption of the message checked below.
    dataSet->m_nKind = ITEM_DATA_SET;
    fileTree.selected = file;
    // Works on the selected file and shows what it holds, so the data set is already in the grids
    // when it is selected and shown again.
    doc.ShowFileDataSets();
    fileTree.selected = dataSet;
    dialogs.messages.clear();
    doc.ShowDataSet();
    EXPECT_EQ(Texts(), std::vector<QString>{"Amplifier Data Set 7 data is already in the grid at "
                                            "row 1"});
    EXPECT_EQ(dialogs.messages.at(0).caption, "Amplifier Data Set");
    doc.HideDataSet();
    // Zero means that the rows left both grids, as each had added one to the file's counter.
    EXPECT_EQ(file->m_nShownRows, 0);
    EXPECT_EQ(doc.GetShownAmplifierCount(), 0);
}

TEST_F(ProgramDocumentTest, AGuardedCommandShowsTheModelsFailureAndEnds) {
    bool after = false;
    doc.Guarded([&] {
        throw Failure("Amplifier is offline.");
        after = true;
    });
    EXPECT_FALSE(after);
    ASSERT_EQ(Texts(), std::vector<QString>{"Amplifier is offline."});
    EXPECT_EQ(dialogs.messages[0].caption, QCoreApplication::applicationName());
    doc.Guarded([&] { after = true; });
    EXPECT_TRUE(after);
    // A command that succeeds adds no message; the one counted is from the failure above.
    EXPECT_EQ(dialogs.messages.size(), 1u);

    // Registered commands run the same way, a member or a function.
    doc.OnGuardedCommand(701, &TestDocument::Fail);
    doc.OnGuardedCommand(702, [&] { after = false; });
    // The result is true although the command failed: it was found and run, and its failure was
    // shown and went no further.
    EXPECT_TRUE(doc.ExecuteCommand(701));
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(doc.ExecuteCommand(702));
    // Proves that 702 ran, since the flag was true before it.
    EXPECT_FALSE(after);
}

TEST_F(ProgramDocumentTest, ANewDocumentHasNoItemsAndNothingProbing) {
    ProbedPort(3, {101, 102});
    // Left probing, so that clearing has a port still in the probing set to remove.
    doc.AddPort(4);
    Settle();
    doc.m_ZelkaFiles.push_back(new TestFile);
    std::vector<long> forgotten;
    doc.ClearItems([&](TestAmplifier& amplifier) { forgotten.push_back(amplifier.serial); });
    // The callback gets each amplifier in the order of the port. COM4 and the file have none and
    // add nothing.
    EXPECT_EQ(forgotten, (std::vector<long>{101, 102}));
    EXPECT_TRUE(doc.m_ComPorts.empty());
    EXPECT_TRUE(doc.m_ZelkaFiles.empty());
    EXPECT_FALSE(doc.IsAnyPortProbing());
    // The flag was true once COM3 had completed, so clearing the items has to reset it too.
    EXPECT_FALSE(doc.IsScanComplete());
}

// A tree on the shared base whose nodes the test adds.
class SharedTree final : public CItemTreeView {
public:
    using CItemTreeView::AddNode;
    using CItemTreeView::CItemTreeView;
};

TEST_F(ProgramDocumentTest, OnTheSharedTreesTheSelectionAndTheShownStateNeedNoProgramCode) {
    TestPort& port = ProbedPort(3, {101});
    TestAmplifier& amplifier = *port.m_Amplifiers[0];
    SharedTree tree(&doc);
    // The port's node has to be there first, because the next line looks it up as the parent.
    tree.AddNode(port, nullptr, port.m_strName, 0);
    tree.AddNode(amplifier, SharedTree::NodeOf(port), QStringLiteral("101"), 1, kStateNotShown);
    doc.sharedTrees = true;
    // Found by a finder, not by its class (a program may have one class for two kinds).
    doc.SetViewFinder(kLinkView, [&tree]() -> CView* { return &tree; });
    tree.SelectItem(&amplifier);
    doc.ShowAmplifier();
    EXPECT_EQ(tree.GetStateImage(amplifier), kStateShown);
    EXPECT_EQ(ampGrid.shown, std::vector<TestAmplifier*>{&amplifier});
    doc.HideAmplifier();
    EXPECT_EQ(tree.GetStateImage(amplifier), kStateNotShown);
    // With the port selected, the image that changes is the one on the amplifier's node and not on
    // the selected node.
    tree.SelectItem(&port);
    doc.ShowPortAmplifiers();
    EXPECT_EQ(tree.GetStateImage(amplifier), kStateShown);
    // No file tree: nothing is selected there.
    doc.ShowDataSet();
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
} // namespace tq::program_core
