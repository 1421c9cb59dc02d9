// The document on the real second object model, registered as an installation registers it,
// against the simulated demonstration chain of three amplifiers behind a pseudo-terminal.

#include "scripted_dialogs.h"
#include "wait_for.h"

#include "second_setup_program/program_views.h"
#include "second_setup_program/zelka_vrp_doc.h"

#include "simulator/chain_config.h"
#include "simulator/pty_simulator.h"
#include "simulator/rv40_chain.h"
#include "test_support/rv40_test_settings.h"
#include "test_support/server_registration.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <unistd.h>

namespace tq::second_setup_program {
namespace {

namespace fs = std::filesystem;

// A private home (registry, state, data and the engine's timing file) with the servers
// registered in it, and the program's QApplication.
class ProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        home_ = fs::temp_directory_path() / ("tq-hovlek-doc-" + std::to_string(::getpid()));
        for (const char* folder : {"config", "state", "data"}) {
            fs::create_directories(home_ / folder);
        }
        std::ofstream(home_ / "config" / "TQRv40Comm.cfg") << test_support::kRv40TestSettings;
        ::setenv("TQ_CONFIG_DIR", (home_ / "config").c_str(), 1);
        ::setenv("TQ_STATE_DIR", (home_ / "state").c_str(), 1);
        ::setenv("TQ_DATA_DIR", (home_ / "data").c_str(), 1);
        store_ = std::make_unique<com::testing::RegistrySandbox>();
        ASSERT_EQ(com::testing::RunRegsvr(TQ_SERVER_PATH_TQMESSAGELOG), 0);
        ASSERT_EQ(com::testing::RunRegsvr(TQ_SERVER_PATH_TQRV40DATA), 0);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        std::setlocale(LC_NUMERIC, "C");
    }
    void TearDown() override {
        app_.reset();
        store_.reset();
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }

private:
    int argc_ = 1;
    char name_[16] = "hovlek_document";
    char* argv_[2] = {name_, nullptr};
    fs::path home_;
    std::unique_ptr<com::testing::RegistrySandbox> store_;
    std::unique_ptr<QApplication> app_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

// Records the pending count as the frame would show it.
class CountingFrame final : public DocumentFrame {
public:
    void OnPendingOperationsChanged(int count) override {
        highest = std::max(highest, count);
        lowest = std::min(lowest, count);
    }
    int highest = 0;
    int lowest = 0;
};

// The channels that had their transducer columns refreshed by an identification.
class IdentificationLog final : public window_classes::CView {
public:
    using CView::CView;
    void OnUpdate(window_classes::CView*, int hint, window_classes::CObject* item) override {
        auto* channel = dynamic_cast<CAmpChan*>(item);
        if (hint == HINT_PARAMETER && channel != nullptr &&
            channel->m_nLastColumn == kColPosition) {
            identified.insert(channel);
        }
    }
    std::set<const CAmpChan*> identified;
};

TEST(DocumentEndToEndTest, APortWithThreeAmplifiersIsDiscoveredIdentifiedAndDone) {
    auto chain = std::make_shared<sim::Rv40Chain>(sim::ParseRv40ChainConfig(sim::Rv40DemoChain()));
    sim::PtyOptions options;
    options.registerPort = true;
    sim::PtySimulator pty(chain, options);
    window_classes::testing::ScriptedDialogs dialogs;
    CountingFrame frame;
    auto doc = std::make_unique<CTQZelkaVRPDoc>([] { ADD_FAILURE() << "no controller"; });
    doc->SetFrame(&frame);
    ASSERT_TRUE(doc->OnNewDocument());
    IdentificationLog log(doc.get());

    doc->AddPort(pty.PortNumber());
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_TRUE(window_classes::testing::WaitFor([&] {
        return doc->IsScanComplete() && doc->GetPendingOperations() == 0;
    })) << "pending "
        << doc->GetPendingOperations();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(doc->IsAnyPortProbing());
    ASSERT_EQ(doc->m_ComPorts.size(), 1u);
    const CComPort& port = *doc->m_ComPorts[0];
    ASSERT_EQ(port.m_Amplifiers.size(), 3u);
    for (const CCondAmp* amplifier : port.m_Amplifiers) {
        EXPECT_EQ(amplifier->m_nKind, ITEM_ONLINE);
        EXPECT_FALSE(amplifier->m_strName.isEmpty());
        EXPECT_EQ(amplifier->m_Channels.size(), 16u);
    }
    // One read-back and sixteen identifications per amplifier were counted, and all are done.
    EXPECT_GE(frame.highest, 3);
    EXPECT_EQ(frame.lowest, 0);
    for (const CCondAmp* amplifier : port.m_Amplifiers) {
        EXPECT_TRUE(log.identified.count(amplifier->m_Channels[0]) != 0)
            << "amplifier " << amplifier->m_strName.toStdString();
    }
    // The identified transducer of the first channel is in the model, read through the item.
    const CAmpChan& first = *port.m_Amplifiers[0]->m_Channels[0];
    LONG type = 0;
    ASSERT_EQ(first.m_pAmplifier->get_TransducerType(1, &type), S_OK);
    EXPECT_EQ(type, 4711);
    doc.reset();
}

} // namespace
} // namespace tq::second_setup_program
