// The document on the real object model, registered as an installation registers it, with a
// simulated chain of three amplifiers on a pseudo-terminal.

#include "client_fixture.h"
#include "end_to_end_fixture.h"
#include "scripted_dialogs.h"

#include "setup_program/program_views.h"
#include "setup_program/zelka_vrp_doc.h"

#include "com/variant.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <functional>

namespace tq::setup_program {
namespace {

using device_model::test::PrivateHome;
using device_model::test::SimulatedChain;

// Googletest calls SetUp once before the first test and TearDown once after the last, so the tests
// share one private home, one server registration and one QApplication. The steps in SetUp depend
// on their order: the home and the registered servers are in place before the application object
// starts.
class ProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Qt picks its platform plugin while the QApplication is being constructed, so this must
        // come before that line. The offscreen plugin lets widgets exist on a machine without a
        // display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        home_ = std::make_unique<PrivateHome>();
        device_model::test::RegisterServers();
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // On Unix the QApplication constructor adopts the locale of the user's environment, so the
        // numeric part is put back after it. Under a locale with a decimal comma the C functions
        // would otherwise read and write 0.5 as 0,5.
        std::setlocale(LC_NUMERIC, "C");
    }
    void TearDown() override {
        // Reverse order of SetUp: the application goes while the home directory still exists.
        app_.reset();
        home_.reset();
    }

private:
    // QApplication takes argc by reference and goes on using argv, so both must live as long as it
    // does. They are members for that reason and not locals of SetUp.
    int argc_ = 1;
    char name_[16] = "setup_program";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<PrivateHome> home_;
    std::unique_ptr<QApplication> app_;
};

// The initialiser runs during static initialisation, before main can start the tests. Googletest
// takes ownership of the environment and deletes it, so nothing here may do so.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

// A further view on the document that remembers the channel of each parameter hint, in order and
// with repeats. The item may be cast only after the hint is checked, since static_cast does not
// verify that it is a CAmpChan.
class HintLog final : public window_classes::CView {
public:
    using CView::CView;
    void OnUpdate(window_classes::CView*, int hint, window_classes::CObject* item) override {
        if (hint == HINT_PARAMETER) {
            parameterHints.push_back(static_cast<CAmpChan*>(item));
        }
    }
    std::vector<CAmpChan*> parameterHints;
};

// Follows one change all the way round: the scan finds the chain, a cable length is set and sent,
// the amplifier answers, and the document passes the news to its views.
TEST(ProgramEndToEndTest, ThreeAmplifiersAndAParameterChangeComingBack) {
    sim::ZelkaChainOptions options = sim::ZelkaChainOptions::Uniform(3, {"CC1", "P1"});
    options.awake = true;
    SimulatedChain chain(std::move(options));
    window_classes::testing::ScriptedDialogs dialogs;
    auto doc = std::make_unique<CTQZelkaVRPDoc>([] { FAIL() << "no root"; });
    // The views hold a pointer to the document. Being declared after it, they are destroyed before
    // it.
    CTQZelkaVRPLinkView linkView(doc.get());
    HintLog hints(doc.get());

    doc->AddPort(chain.PortNumber());
    EXPECT_TRUE(dialogs.messages.empty());
    // Scan and transfers advance only while RunUntil processes events. The wait is an ASSERT
    // because the lines below index into what the scan found.
    ASSERT_TRUE(RunUntil([&] { return doc->IsScanComplete() && !doc->IsTransferring(); }));
    ASSERT_EQ(doc->m_ComPorts.size(), 1u);
    CComPort& port = *doc->m_ComPorts[0];
    ASSERT_EQ(port.m_Amplifiers.size(), 3u);
    for (CCondAmp* amplifier : port.m_Amplifiers) {
        EXPECT_EQ(amplifier->m_nKind, ITEM_ONLINE);
        EXPECT_FALSE(amplifier->m_strName.isEmpty());
        ASSERT_EQ(amplifier->m_Channels.size(), 2u);
        EXPECT_EQ(amplifier->m_Channels[1]->ConnectionCount(), 4u);
    }
    EXPECT_EQ(doc->m_nAmplifiers, 3);
    // One port, three amplifiers and 3 x 2 = 6 channels make 10 nodes.
    EXPECT_EQ(linkView.NodeCount(), 1u + 3u + 6u);

    CAmpChan& channel = *port.m_Amplifiers[0]->m_Channels[1];
    ComPtr<IParameter> cable;
    ASSERT_EQ(channel.m_pTransducer->get_CableLength(cable.put()), S_OK);
    // The value is handed over as text and is only set here; the command on the next line requests
    // the send.
    ASSERT_EQ(cable->put_Value(Variant("25")), S_OK);
    doc->ExecuteCommand(ID_SEND_CHANGED_PARAMS);
    EXPECT_TRUE(dialogs.messages.empty());
    // Changed, sending, acknowledged: the cell ends in the state of a value the amplifier has.
    ASSERT_TRUE(RunUntil([&] {
        // The hint count is part of the condition because a cell state of 0 can also be left from
        // before the change. Waiting for the state alone could end before anything was sent.
        return hints.parameterHints.size() >= 3 && channel.GetCellState(kColCableLength) == 0;
    }));
    for (CAmpChan* hinted : hints.parameterHints) {
        EXPECT_EQ(hinted, &channel);
    }
    EXPECT_EQ(channel.m_nLastColumn, kColCableLength);
    // Indexes in the document start at 0 and numbers on the line at 1: m_Amplifiers[0] is
    // amplifier 1, and m_Channels[1] is the channel with the 2 in its command.
    EXPECT_TRUE(chain.WaitForLineTo(1, "I_C_2:C_L 25"));
}

TEST(ProgramEndToEndTest, AmplifiersSavedIntoAFileUnderAnAwkwardPathComeBackFromIt) {
    sim::ZelkaChainOptions options = sim::ZelkaChainOptions::Uniform(2, {"CC1", "P1"});
    options.awake = true;
    SimulatedChain chain(std::move(options));
    window_classes::testing::ScriptedDialogs dialogs;
    auto doc = std::make_unique<CTQZelkaVRPDoc>([] { FAIL() << "no root"; });
    CTQZelkaVRPFileView fileView(doc.get());
    CTQZelkaVRPLinkView linkView(doc.get());
    doc->AddPort(chain.PortNumber());
    ASSERT_TRUE(RunUntil([&] { return doc->IsScanComplete() && !doc->IsTransferring(); }));
    ASSERT_EQ(doc->m_ComPorts.at(0)->m_Amplifiers.size(), 2u);

    fileView.NewFile();
    CZelkaFile& file = *doc->m_ZelkaFiles.at(0);
    for (CCondAmp* amplifier : doc->m_ComPorts[0]->m_Amplifiers) {
        fileView.CopyAmplifierIntoFile(*amplifier, file);
    }
    ASSERT_EQ(file.m_Amplifiers.size(), 2u);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir("my setups"));
    // The name would suffer if the path were ever treated as a URL: "#" would start a fragment and
    // "%20" would turn into a space. The folder name adds a real space.
    const QString path = folder.path() + "/my setups/#2 50%20.zlk";
    // The scripted answer must be queued before SaveFile, as the new file has no path yet.
    dialogs.paths.push_back(path);
    ASSERT_TRUE(fileView.SaveFile(&file));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(file.m_strName, "#2 50%20.zlk");

    // Open again under another spelling of the path: the same file is selected.
    EXPECT_EQ(doc->OpenSetupFile(folder.path() + "/my setups/./#2 50%20.zlk"), std::nullopt);
    EXPECT_EQ(doc->m_ZelkaFiles.size(), 1u);
    // The close command acts on the selected item, so the file is selected first. After the
    // command the reference "file" must not be used any more.
    fileView.SelectItem(&file);
    fileView.ExecuteCommand(ID_CLOSE_FILE);
    // The list has to be empty here, or the next open could find the file still loaded and prove
    // nothing about what is on disk.
    ASSERT_TRUE(doc->m_ZelkaFiles.empty());
    EXPECT_TRUE(dialogs.messages.empty()); // saved, so nothing to ask

    ASSERT_EQ(doc->OpenSetupFile(path), std::nullopt);
    ASSERT_EQ(doc->m_ZelkaFiles.size(), 1u);
    CZelkaFile& reopened = *doc->m_ZelkaFiles[0];
    ASSERT_EQ(reopened.m_Amplifiers.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(reopened.m_Amplifiers[k]->m_strName,
                  doc->m_ComPorts[0]->m_Amplifiers[k]->m_strName);
    }
    // Loading must not count as editing. Without this check the wait at the end could succeed
    // before the edit had any effect.
    EXPECT_FALSE(reopened.m_bModified);

    // An edited value of a data set is a change the file asks about.
    ComPtr<IParameter> cable;
    ASSERT_EQ(
        reopened.m_Amplifiers[0]->m_Channels.at(0)->m_pTransducer->get_CableLength(cable.put()),
        S_OK);
    ASSERT_EQ(cable->put_Value(Variant("25")), S_OK);
    // The flag is awaited and not read at once, because the change may reach the file only through
    // the event loop.
    EXPECT_TRUE(RunUntil([&] { return reopened.m_bModified; }));
}

// The message names the file once and says the reason in plain words.
TEST(ProgramEndToEndTest, AFileThatCannotBeLoadedIsNamedOnceWithItsReason) {
    window_classes::testing::ScriptedDialogs dialogs;
    auto doc = std::make_unique<CTQZelkaVRPDoc>([] { FAIL() << "no root"; });
    CTQZelkaVRPFileView fileView(doc.get());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString empty = folder.path() + "/empty setup.zlk";
    const QString garbled = folder.path() + "/garbled.zlk";
    for (const auto& [path, content] :
         {std::pair{empty, QByteArray()}, std::pair{garbled, QByteArray("<zelka><amp></zelka>")}}) {
        // The QFile is local to the loop body, so its destructor flushes and closes it before the
        // document opens the path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const std::optional<QString> emptyError = doc->OpenSetupFile(empty);
    ASSERT_TRUE(emptyError.has_value());
    EXPECT_EQ(*emptyError, "Cannot load " + empty + ":\nThe file is empty or is not a setup file.");
    const std::optional<QString> garbledError = doc->OpenSetupFile(garbled);
    ASSERT_TRUE(garbledError.has_value());
    // Column 15 follows from the content: "<zelka>" fills columns 1 to 7, "<amp>" 8 to 12 and "</"
    // 13 and 14, so the mismatching end tag's name starts at 15.
    EXPECT_EQ(*garbledError, "Cannot load " + garbled +
                                 ":\nThe file is damaged (start-end tags mismatch at line 1, "
                                 "column 15).");
    // A failed load must leave no half-read file in the list.
    EXPECT_TRUE(doc->m_ZelkaFiles.empty());
}

} // namespace
} // namespace tq::setup_program
