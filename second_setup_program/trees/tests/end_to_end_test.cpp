// Both trees on the document with the real second object model against the simulated
// demonstration chain of three amplifiers behind a pseudo-terminal, worked by mouse drags and
// the trees' commands as a user works them.

#include "trees_fixture.h"
#include "wait_for.h"

#include "simulator/chain_config.h"
#include "simulator/pty_simulator.h"
#include "simulator/rv40_chain.h"
#include "test_support/rv40_test_home.h"

#include <QMenu>

#include <algorithm>
#include <optional>

namespace tq::second_setup_program::testing {
namespace {

using window_classes::MessageAnswer;
using window_classes::testing::WaitFor;

// The engine's timing file and the program's state in a home of the test's own.
class HomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { home_.emplace("tq-hovlek-trees"); }
    void TearDown() override { home_.reset(); }

private:
    std::optional<test_support::Rv40TestHome> home_;
};

const auto* const kHome = ::testing::AddGlobalTestEnvironment(new HomeEnvironment);

// The demonstration chain's serials, in chain order.
constexpr LONG kSerials[] = {1000001, 1000002, 1000003};

class TreesEndToEndTest : public TreesTest {
protected:
    TreesEndToEndTest()
        : chain(std::make_shared<sim::Rv40Chain>(sim::ParseRv40ChainConfig(sim::Rv40DemoChain()))),
          pty(chain, Registered()) {}

    static sim::PtyOptions Registered() {
        sim::PtyOptions options;
        options.registerPort = true;
        return options;
    }

    // Adds the simulator's port by the second "Add Port" entry of the root's pop-up and waits
    // until its three amplifiers are read back and identified.
    CComPort& Probed() {
        const int number = pty.PortNumber();
        linkView->SetSerialPorts([number] { return std::vector<int>{number + 1, number}; });
        const std::unique_ptr<QMenu> menu = linkView->BuildMenu(linkView->GetRootNode());
        const QList<QAction*> entries = menu->actions().front()->menu()->actions();
        EXPECT_EQ(entries.size(), 2);
        EXPECT_EQ(entries.back()->text(), QStringLiteral("COM%1").arg(number));
        EXPECT_TRUE(linkView->ExecuteCommand(2));
        EXPECT_TRUE(doc->IsPortActive(number));
        EXPECT_TRUE(WaitFor([&] {
            return doc->IsScanComplete() && doc->GetPendingOperations() == 0 &&
                   !doc->m_ComPorts.empty() && doc->m_ComPorts[0]->m_Amplifiers.size() == 3;
        })) << "pending "
            << doc->GetPendingOperations();
        EXPECT_TRUE(dialogs.messages.empty());
        return *doc->m_ComPorts.at(0);
    }
    static ComPtr<rv40data::IParameter> Gain(const CCondAmp& amplifier, LONG channel) {
        ComPtr<rv40data::IParameter> gain;
        EXPECT_EQ(amplifier.m_pAmplifier->get_Gain(channel, gain.put()), S_OK);
        return gain;
    }
    static std::string GainOf(const CCondAmp& amplifier, LONG channel) {
        Variant value;
        EXPECT_EQ(Gain(amplifier, channel)->get_Value(&value), S_OK);
        return value.vt == VT_BSTR ? Utf8FromBstr(value.bstrVal) : std::string();
    }
    static void SetGain(CCondAmp& amplifier, LONG channel, const char* value) {
        ASSERT_EQ(Gain(amplifier, channel)->put_Value(Variant(value)), S_OK);
    }
    static rv40data::PARAMETER_STATE_T GainState(const CCondAmp& amplifier, LONG channel) {
        rv40data::PARAMETER_STATE_T state = rv40data::PARAMETER_ERROR;
        EXPECT_EQ(Gain(amplifier, channel)->get_State(&state), S_OK);
        return state;
    }
    static CCondAmp* DataSetOf(CZelkaFile& file, LONG serial) {
        for (CCondAmp* dataSet : file.m_Amplifiers) {
            if (dataSet->m_strName == QString::number(serial)) {
                return dataSet;
            }
        }
        ADD_FAILURE() << "no data set " << serial;
        return nullptr;
    }
    QPoint OnLinkNode(const CBaseItem& item) { return Centre(linkView->GetTreeCtrl(), Node(item)); }
    QPoint OnFileNode(const CBaseItem& item) { return Centre(fileView->GetTreeCtrl(), Node(item)); }

    std::shared_ptr<sim::Rv40Chain> chain;
    sim::PtySimulator pty;
};

TEST_F(TreesEndToEndTest, CopiedSavedReopenedSentBackAndSwitchedOff) {
    CComPort& port = Probed();
    ShowWindows();
    ASSERT_EQ(Node(port)->childCount(), 3);
    for (std::size_t k = 0; k < 3; ++k) {
        const CCondAmp& amplifier = *port.m_Amplifiers[k];
        EXPECT_EQ(amplifier.m_nKind, ITEM_ONLINE);
        EXPECT_EQ(Node(amplifier)->text(0).toStdString(),
                  std::to_string(kSerials[k]) + (k == 1 ? " (B)" : ""));
        EXPECT_EQ(Node(amplifier)->childCount(), 16);
    }
    LONG type = 0;
    ASSERT_EQ(port.m_Amplifiers[0]->m_pAmplifier->get_TransducerType(1, &type), S_OK);
    EXPECT_EQ(type, 4711); // identified

    // The port dragged onto a new data file: its three amplifiers in probe order.
    fileView->NewFile();
    CZelkaFile* file = doc->m_ZelkaFiles.back();
    DragTo(*linkView, Node(port), OnFileNode(*file));
    ASSERT_EQ(file->m_Amplifiers.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(file->m_Amplifiers[k]->m_strName, QString::number(kSerials[k]));
    }
    EXPECT_EQ(Node(*file->m_Amplifiers[1])->text(0), "1000002 (B)");
    EXPECT_TRUE(fileView->NeedsSaving(*file));

    // Saved under a path of blanks, "#" and "%": the dialog asks, the file is written there.
    const QString awkward = folder.filePath(QStringLiteral("run #3 at 50%/three amps #1 %20.dat"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(awkward).absolutePath()));
    dialogs.paths = {awkward};
    fileView->SelectItem(file);
    ASSERT_TRUE(fileView->ExecuteCommand(ID_FILE_SAVE));
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Node(*file)->text(0), "three amps #1 %20.dat");
    EXPECT_EQ(file->m_strPath, awkward);
    EXPECT_EQ(SerialsOnDisk(awkward), std::vector<LONG>(std::begin(kSerials), std::end(kSerials)));
    EXPECT_FALSE(fileView->NeedsSaving(*file));

    // Closed without a question (nothing changed since the save), and reopened.
    fileView->SelectItem(file);
    ASSERT_TRUE(fileView->ExecuteCommand(ID_CLOSE_FILE));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(doc->m_ZelkaFiles.empty());
    EXPECT_EQ(fileView->GetRootNode()->childCount(), 0);
    ASSERT_EQ(fileView->OpenFile(awkward), std::nullopt);
    ASSERT_EQ(doc->m_ZelkaFiles.size(), 1u);
    file = doc->m_ZelkaFiles[0];
    EXPECT_EQ(Node(*file)->text(0), "three amps #1 %20.dat");
    ASSERT_EQ(file->m_Amplifiers.size(), 3u);
    ASSERT_EQ(Node(*file)->childCount(), 3);
    fileView->GetTreeCtrl()->expandAll();

    // A changed data set dragged back onto its amplifier, and the port's changes sent.
    CCondAmp& second = *port.m_Amplifiers[1];
    CCondAmp* dataSet = DataSetOf(*file, kSerials[1]);
    ASSERT_NE(dataSet, nullptr);
    ASSERT_NE(chain->Value(2, 7, "G"), "G_10");
    SetGain(*dataSet, 7, "G_10");
    DragTo(*fileView, Node(*dataSet), OnLinkNode(second));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(GainOf(second, 7), "G_10");
    EXPECT_EQ(GainState(second, 7), rv40data::PARAMETER_CHANGED);
    EXPECT_NE(chain->Value(2, 7, "G"), "G_10"); // not sent yet
    linkView->SelectItem(&port);
    ASSERT_TRUE(linkView->ExecuteCommand(ID_SEND_PORT_CHANGES));
    EXPECT_TRUE(WaitFor([&] { return GainState(second, 7) == rv40data::PARAMETER_OK; }))
        << "state " << GainState(second, 7);
    EXPECT_EQ(chain->Value(2, 7, "G"), "G_10");
    EXPECT_TRUE(dialogs.messages.empty());

    // The amplifier's factory setup recalled from its menu: counted until it is read back.
    const std::string factory = chain->Value(2, 3, "G");
    SetGain(second, 3, "G_10");
    ASSERT_EQ(GainOf(second, 3), "G_10");
    linkView->SelectItem(&second);
    ASSERT_TRUE(linkView->ExecuteCommand(ID_RECALL_FACTORY_DEFAULT));
    EXPECT_GE(doc->GetPendingOperations(), 1);
    EXPECT_TRUE(WaitFor([&] { return doc->GetPendingOperations() == 0; }));
    EXPECT_EQ(GainOf(second, 3), factory);
    EXPECT_NE(chain->Value(2, 7, "G"), "G_10");
    EXPECT_TRUE(dialogs.messages.empty());

    // Switched off after the confirmation: every amplifier and channel shown offline.
    dialogs.answers = {MessageAnswer::Ok};
    linkView->SelectItem(&port);
    ASSERT_TRUE(linkView->ExecuteCommand(32876));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("All currently unsent parameter changes"));
    EXPECT_TRUE(WaitFor([&] {
        return doc->GetPendingOperations() == 0 &&
               std::all_of(port.m_Amplifiers.begin(), port.m_Amplifiers.end(),
                           [](const CCondAmp* a) { return a->m_nKind == ITEM_OFFLINE; });
    }));
    window_classes::CTreeCtrlEx* links = linkView->GetTreeCtrl();
    for (std::size_t k = 0; k < 3; ++k) {
        const CCondAmp& amplifier = *port.m_Amplifiers[k];
        EXPECT_EQ(links->GetItemOverlay(Node(amplifier)), kOverlayAmplifierOffline) << k;
        for (const CAmpChan* channel : amplifier.m_Channels) {
            EXPECT_EQ(links->GetItemOverlay(Node(*channel)), kOverlayChannelOffline);
        }
        EXPECT_FALSE(chain->Powered(k + 1)) << k;
    }

    // The port's power-on command (on no menu) powers the chain again.
    linkView->SelectItem(&port);
    ASSERT_TRUE(linkView->ExecuteCommand(ID_POWER_ON_PORT));
    EXPECT_TRUE(WaitFor([&] { return chain->Powered(1) && chain->Powered(3); }));
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(TreesEndToEndTest, DataSetsAndFilesDroppedOntoThePortTreeReachTheModel) {
    CComPort& port = Probed();
    ShowWindows();
    fileView->NewFile();
    CZelkaFile& file = *doc->m_ZelkaFiles.back();
    DragTo(*linkView, linkView->GetRootNode(), OnFileNode(file));
    ASSERT_EQ(file.m_Amplifiers.size(), 3u);
    fileView->GetTreeCtrl()->expandAll();
    CCondAmp& first = *port.m_Amplifiers[0];
    CCondAmp& second = *port.m_Amplifiers[1];
    CCondAmp& third = *port.m_Amplifiers[2];
    CCondAmp& firstSet = *file.m_Amplifiers[0];
    CCondAmp& secondSet = *file.m_Amplifiers[1];
    CCondAmp& thirdSet = *file.m_Amplifiers[2];

    // A data set onto the port: the port's amplifier of its serial takes it.
    SetGain(firstSet, 3, "G_10");
    DragTo(*fileView, Node(firstSet), OnLinkNode(port));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(GainOf(first, 3), "G_10");
    EXPECT_EQ(GainState(first, 3), rv40data::PARAMETER_CHANGED);
    EXPECT_NE(GainOf(third, 3), "G_10");

    // A data set onto its amplifier.
    SetGain(thirdSet, 5, "G_10");
    DragTo(*fileView, Node(thirdSet), OnLinkNode(third));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(GainOf(third, 5), "G_10");

    // Onto an amplifier of another serial: the model's text, nothing copied.
    SetGain(firstSet, 6, "G_10");
    const std::string before = GainOf(second, 6);
    DragTo(*fileView, Node(firstSet), OnLinkNode(second));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("Serials do not match"))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(GainOf(second, 6), before);
    dialogs.messages.clear();

    // A channel is no target of a data set.
    Node(third)->setExpanded(true);
    SetGain(thirdSet, 8, "G_10");
    DragTo(*fileView, Node(thirdSet), OnLinkNode(*third.m_Channels[0]));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_NE(GainOf(third, 8), "G_10");
    Node(third)->setExpanded(false);

    // The whole file onto the root: each amplifier takes its own serial's setup.
    SetGain(secondSet, 9, "G_10");
    DragTo(*fileView, Node(file), Centre(linkView->GetTreeCtrl(), linkView->GetRootNode()));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(GainOf(second, 9), "G_10");
    EXPECT_EQ(GainOf(third, 8), "G_10");
    EXPECT_EQ(GainOf(first, 6), "G_10");
}

} // namespace
} // namespace tq::second_setup_program::testing
