#pragma once

// A document on the fake object model with the views it talks to, a frame that records the
// status text and the transfer indicator, a view that records every hint, and scripted
// message boxes.

#include "fake_model.h"
#include "scripted_dialogs.h"

#include "setup_program/program_views.h"
#include "setup_program/zelka_vrp_doc.h"

#include "setup_program/zelka_grid_columns.h"

#include "test_support/document_steps.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace tq::setup_program::testing {

class RecordingFrame final : public DocumentFrame {
public:
    void SetStatusText(const QString& text) override { status = text; }
    void SetTransferring(bool on) override { transferring = on; }
    QString status;
    bool transferring = false;
};

class HintRecorder final : public window_classes::CView {
public:
    using CView::CView;
    void OnUpdate(window_classes::CView*, int hint, window_classes::CObject* item) override {
        hints.emplace_back(hint, item);
    }
    int Count(int hint, const window_classes::CObject* item = nullptr) const {
        int count = 0;
        for (const auto& [h, i] : hints) {
            count += h == hint && (item == nullptr || i == item) ? 1 : 0;
        }
        return count;
    }
    std::vector<std::pair<int, window_classes::CObject*>> hints;
};

// The grids' factory layout in the test process's registry, for every test anew: the grids
// save their columns when they go.
inline void ImportGridLayout() {
    window_classes::RestoreFactoryColumns(setup_program::zelka::GridLayout(),
                                          QStringLiteral(TQ_ZLKGRID_DIR));
}

class DocumentTest : public ::testing::Test,
                     protected tq::test_support::DocumentSteps<CTQZelkaVRPDoc> {
protected:
    DocumentTest() : root(MakeFake<FakeRoot>(script)), registration(root) {}

    // The document and its views (not made in the constructor, so a test can set up the
    // model first).
    void MakeDocument() {
        doc = std::make_unique<CTQZelkaVRPDoc>([this] { ++fatalExits; });
        doc->SetFrame(&frame);
        ImportGridLayout();
        fileView = std::make_unique<CTQZelkaVRPFileView>(doc.get());
        linkView = std::make_unique<CTQZelkaVRPLinkView>(doc.get());
        ampGrid = std::make_unique<CAmpSetupView>(doc.get());
        tranGrid = std::make_unique<CTranSetupView>(doc.get());
        testGrid = std::make_unique<CTestSetupView>(doc.get());
        hints = std::make_unique<HintRecorder>(doc.get());
    }
    void TearDown() override {
        hints.reset();
        testGrid.reset();
        tranGrid.reset();
        ampGrid.reset();
        linkView.reset();
        fileView.reset();
        doc.reset();
    }

    // The calls of one label ("COM3") in their order: ports are powered on side by side.
    std::vector<std::string> CallsOf(const std::string& label) const {
        return script.CallsOf(label);
    }

    // A port with a chain of amplifiers, added and probed to completion.
    FakePort& AddProbedPort(int number, int amplifiers, LONG serialBase, LONG channels = 4) {
        doc->AddPort(number);
        Settle();
        FakePort& port = *root->ports.at(number);
        port.SetChain(amplifiers, serialBase, channels);
        port.FireProbeCompleted();
        Deliver();
        return port;
    }
    // Answers the next message boxes in turn.
    void Answer(std::initializer_list<window_classes::MessageAnswer> answers) {
        dialogs.answers.insert(dialogs.answers.end(), answers);
    }

    Script script;
    Fake<FakeRoot> root;
    FakeRootRegistration registration;
    window_classes::testing::ScriptedDialogs dialogs;
    RecordingFrame frame;
    int fatalExits = 0;
    std::unique_ptr<CTQZelkaVRPFileView> fileView;
    std::unique_ptr<CTQZelkaVRPLinkView> linkView;
    std::unique_ptr<CAmpSetupView> ampGrid;
    std::unique_ptr<CTranSetupView> tranGrid;
    std::unique_ptr<CTestSetupView> testGrid;
    std::unique_ptr<HintRecorder> hints;
};

} // namespace tq::setup_program::testing
