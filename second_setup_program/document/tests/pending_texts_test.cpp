// What the frame's pending-operation pane shows as the document adds a port, discovers and
// reads back its amplifiers, identifies their transducers and recalls their factory setups,
// and on the failure paths: every operation ends, and the pane comes back empty.

#include "document_fixture.h"

#include "second_setup_program/frame_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq::second_setup_program::testing {
namespace {

using ::testing::ElementsAre;

class PendingTextsTest : public DocumentTest {
protected:
    // The pane's texts since the last call, one for each change of the count.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (std::size_t i = seen_; i < frame.counts.size(); ++i) {
            texts.push_back(PendingPaneText(frame.counts[i]).toStdString());
        }
        seen_ = frame.counts.size();
        return texts;
    }
    void IdentifyAll(FakePort& port) {
        for (auto& amplifier : port.amplifiers) {
            for (LONG ch = 1; ch <= amplifier->zudaCount; ++ch) {
                controller->FireZUDACompleted(amplifier.get(), ch);
            }
        }
        Deliver();
    }

private:
    std::size_t seen_ = 0;
};

TEST_F(PendingTextsTest, AddProbeReadBackAndIdentification) {
    MakeDocument();
    doc->AddPort(3);
    EXPECT_THAT(Texts(), ElementsAre("Working..."));
    Settle();
    FakePort& port = controller->Port(3);
    port.SetChain(2, 1000);
    port.Amp(1).zudaCount = 2;
    port.Amp(2).zudaCount = 1;
    controller->FireProbeCompleted(&port);
    Deliver();
    EXPECT_THAT(Texts(), ElementsAre("Working. [2]", "Working. [3]", "Working. [2]"));
    ReadBack(port);
    // Amplifier 1: two identifications started, its read-back done; then amplifier 2.
    EXPECT_THAT(Texts(),
                ElementsAre("Working. [4]", "Working. [3]", "Working. [4]", "Working. [3]"));
    IdentifyAll(port);
    EXPECT_THAT(Texts(), ElementsAre("Working. [2]", "Working...", ""));
    EXPECT_EQ(doc->GetPendingOperations(), 0);
}

TEST_F(PendingTextsTest, FactoryRecallCountsEachAmplifier) {
    MakeDocument();
    FakePort& port = AddProbedPort(3, 2, 1000);
    for (auto& amplifier : port.amplifiers) {
        amplifier->zudaCount = 0;
    }
    ReadBack(port);
    Texts();
    portTree->selected = &PortItem();
    doc->ExecuteCommand(ID_RECALL_PORT_FACTORY_DEFAULTS);
    EXPECT_THAT(Texts(), ElementsAre("Working...", "Working. [2]"));
    ReadBack(port);
    EXPECT_THAT(Texts(), ElementsAre("Working...", ""));
}

struct FailureRow {
    const char* name;
    const char* failing;
};

class PendingFailureTest : public PendingTextsTest,
                           public ::testing::WithParamInterface<FailureRow> {};

TEST_P(PendingFailureTest, EndsEmpty) {
    script.failing.insert(GetParam().failing);
    MakeDocument();
    doc->AddPort(3);
    Settle();
    Deliver();
    const std::vector<std::string> texts = Texts();
    if (!texts.empty()) {
        EXPECT_EQ(texts.back(), "");
    }
    EXPECT_EQ(doc->GetPendingOperations(), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, PendingFailureTest,
                         ::testing::Values(FailureRow{"ConnectPort", "controller ConnectPort"},
                                           FailureRow{"Port", "controller Port"},
                                           FailureRow{"PowerOn", "COM3 PowerOn"},
                                           FailureRow{"Probe", "COM3 Probe"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tq::second_setup_program::testing
