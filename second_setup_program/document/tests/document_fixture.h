/*
 * Connects a real document to a scripted controller and to views that record what the document
 * tells them, so a test can check effects without windows or hardware. Commands go into the
 * document, controller events are fired by the test, and Settle and Deliver let the queued work
 * and events run. The trees, grids and hint recorder are attached to the document when they are
 * made and must be destroyed before it. Both grids write row numbers into the same amplifier
 * items, so they have to hold the same amplifiers in the same order. One script is shared by the
 * fakes, which log their calls in it and look up there which calls should fail.
 */
#pragma once

// A document on the fake controller with small stand-ins of its views: a port tree and a
// file tree that log their node operations and hold a selection, two grids that keep their
// rows in order, a view that records every hint with the column it refreshes, a frame that
// records the pending-operation count, and scripted message boxes.

#include "fake_controller.h"
#include "scripted_dialogs.h"

#include "second_setup_program/hovlek_grid_columns.h"
#include "second_setup_program/program_views.h"
#include "second_setup_program/zelka_vrp_doc.h"

#include "window_classes/grid_columns.h"

#include "registry/registry.h"

#include "test_support/document_steps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tq::second_setup_program::testing {

// Keeps each reported count, not just the last, so a test can check the whole sequence, for
// example 1, 2, 3, 4, 3 for a probe of three amplifiers.
class RecordingFrame final : public DocumentFrame {
public:
    void OnPendingOperationsChanged(int count) override { counts.push_back(count); }
    std::vector<int> counts;
};

// A hint as a view saw it: the hint, the item, and the channel's last changed column then.
struct SeenHint {
    int hint;
    window_classes::CObject* item;
    // Copied when the hint arrives, because the channel's own field is overwritten by the next
    // change. It is -1 when the item is not a channel.
    int column;
};

class HintRecorder final : public window_classes::CView {
public:
    using CView::CView;
    void OnUpdate(window_classes::CView*, int hint, window_classes::CObject* item) override {
        // The cast gives null for an amplifier, a port or no item at all, so any hint can be
        // recorded.
        const auto* channel = dynamic_cast<CAmpChan*>(item);
        hints.push_back({hint, item, channel != nullptr ? channel->m_nLastColumn : -1});
    }
    int Count(int hint) const {
        return static_cast<int>(std::count_if(
            hints.begin(), hints.end(), [hint](const SeenHint& h) { return h.hint == hint; }));
    }
    std::vector<SeenHint> hints;
};

// The file tree or the port tree.
class StandInTree final : public window_classes::CView,
                          public ProgramView,
                          public ItemTree,
                          public PortTree {
public:
    StandInTree(window_classes::CDocument* doc, int kind) : CView(doc), kind_(kind) {}
    int ViewKind() const override { return kind_; }
    CBaseItem* GetSelectedItem() const override { return selected; }
    void SetStateImage(CBaseItem& item, int state) override { states[&item] = state; }
    void AddPortNode(CComPort& port) override { Log("port " + port.m_strName); }
    void AddAmplifierNode(CCondAmp& amplifier) override { Log("amp " + amplifier.m_strName); }
    // Channels are only counted, which keeps the node log to ports and amplifiers. Deleting an
    // amplifier does not lower the number.
    void AddChannelNode(CAmpChan&) override { ++channelNodes; }
    void DeleteAmplifierNode(CCondAmp& amplifier) override { Log("delete " + amplifier.m_strName); }
    // Matches at the start of an entry only, so "amp " does not count "delete 1001".
    int Nodes(const std::string& prefix) const {
        return static_cast<int>(
            std::count_if(nodes.begin(), nodes.end(),
                          [&](const std::string& n) { return n.rfind(prefix, 0) == 0; }));
    }

    // Not owned. A test must select another item before a command destroys this one.
    CBaseItem* selected = nullptr;
    std::map<const CBaseItem*, int> states;
    std::vector<std::string> nodes;
    int channelNodes = 0;

private:
    void Log(const QString& text) { nodes.push_back(text.toStdString()); }
    int kind_;
};

// A grid: amplifiers in row order, sixteen rows each.
class StandInGrid final : public window_classes::CView, public ProgramView, public AmplifierRows {
public:
    StandInGrid(window_classes::CDocument* doc, int kind,
                const window_classes::GridColumnLayout& layout, const QString& name)
        : CView(doc), kind_(kind), columns_(layout, name) {}
    int ViewKind() const override { return kind_; }
    void InsertAmplifierRows(CCondAmp& amplifier, int row) override {
        // Only -1, meaning at the end, is expected from the document.
        EXPECT_EQ(row, -1);
        amplifiers.push_back(&amplifier);
        // Each grid raises the parent's counter by one, so an amplifier shown in both adds 2. An
        // item whose parent has no counter is left out.
        if (int* counter = ShownCounterOf(amplifier.m_pParent)) {
            ++*counter;
        }
        Renumber();
    }
    bool RemoveAmplifierRows(int firstRow) override {
        // The row must be the exact first row of an amplifier: with two shown, 0 and 16 are found,
        // while 5, -1 and 32 give false.
        const auto found = std::find_if(amplifiers.begin(), amplifiers.end(),
                                        [&](CCondAmp* a) { return FirstRowOf(a) == firstRow; });
        if (found == amplifiers.end()) {
            return false;
        }
        CCondAmp* amplifier = *found;
        amplifiers.erase(found);
        // Renumber reaches only the amplifiers still in the list, so the removed one has its rows
        // cleared here.
        amplifier->m_nFirstRow = -1;
        for (CAmpChan* channel : amplifier->m_Channels) {
            channel->m_nRow = -1;
        }
        if (int* counter = ShownCounterOf(amplifier->m_pParent)) {
            --*counter;
        }
        Renumber();
        return true;
    }
    window_classes::GridColumnSet& Columns() override { return columns_; }
    void ApplyColumnChoices() override { ++applied; }
    // Drops the rows without resetting the items' row numbers or the counters. Putting these right
    // and inserting the rows again is left to the document.
    void RebuildColumns() override {
        ++rebuilt;
        amplifiers.clear();
    }

    std::vector<CCondAmp*> amplifiers;
    int applied = 0;
    int rebuilt = 0;

private:
    int FirstRowOf(const CCondAmp* amplifier) const {
        const auto at = std::find(amplifiers.begin(), amplifiers.end(), amplifier);
        // The place in the list times 16: the third amplifier starts at row 32.
        return static_cast<int>(at - amplifiers.begin()) * 16;
    }
    void Renumber() {
        for (CCondAmp* amplifier : amplifiers) {
            amplifier->m_nFirstRow = FirstRowOf(amplifier);
            for (CAmpChan* channel : amplifier->m_Channels) {
                // Channels count from 1 and rows from 0, so channel 16 of the second amplifier is
                // at 16 + 16 - 1 = 31.
                channel->m_nRow = amplifier->m_nFirstRow + channel->m_nChannel - 1;
            }
        }
    }
    int kind_;
    window_classes::GridColumnSet columns_;
};

class DocumentTest : public ::testing::Test,
                     protected tq::test_support::DocumentSteps<CTQZelkaVRPDoc> {
protected:
    DocumentTest() : controller(MakeFake<FakeController>(script)), registration(controller) {
        // Every test starts from the program's defaults.
        registry::DeleteTree(registry::Hive::CurrentUser, "Software\\T&Q\\Hovlek");
    }

    void MakeDocument() {
        doc = std::make_unique<CTQZelkaVRPDoc>([this] { ++fatalExits; });
        // The frame is set before the document is started so that no count is missed. The views
        // come last because each is constructed with the document.
        doc->SetFrame(&frame);
        ASSERT_TRUE(doc->OnNewDocument());
        fileTree = std::make_unique<StandInTree>(doc.get(), kFileView);
        portTree = std::make_unique<StandInTree>(doc.get(), kLinkView);
        ampGrid = std::make_unique<StandInGrid>(doc.get(), kAmpSetupView, GridLayout(),
                                                QStringLiteral("AmpSetupGrid"));
        tranGrid = std::make_unique<StandInGrid>(doc.get(), kTranSetupView, GridLayout(),
                                                 QStringLiteral("TranSetupGrid"));
        hints = std::make_unique<HintRecorder>(doc.get());
    }
    void TearDown() override {
        // Views go before the document they are attached to. Resetting an empty pointer does
        // nothing, so a test may call this itself to end the document early.
        hints.reset();
        tranGrid.reset();
        ampGrid.reset();
        portTree.reset();
        fileTree.reset();
        doc.reset();
    }

    // A port with a chain of amplifiers, added and probed to completion.
    FakePort& AddProbedPort(int number, int amplifiers, LONG serialBase) {
        doc->AddPort(number);
        // The port's work must have run before its probe can be reported, and the chain must be
        // set before that report because the items are built from it. With 3 amplifiers and base
        // 1000 the serials are 1001 to 1003. Afterwards one read-back for each amplifier is still
        // pending.
        Settle();
        FakePort& port = controller->Port(number);
        port.SetChain(amplifiers, serialBase);
        controller->FireProbeCompleted(&port);
        Deliver();
        return port;
    }
    // The values of every amplifier of the port read back (its identification started).
    void ReadBack(FakePort& port) {
        for (auto& amplifier : port.amplifiers) {
            controller->FireAllParametersChanged(amplifier.get());
        }
        Deliver();
    }
    void Answer(std::initializer_list<window_classes::MessageAnswer> answers) {
        // Added at the end, so several calls queue their answers in order.
        dialogs.answers.insert(dialogs.answers.end(), answers);
    }
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : dialogs.messages) {
            texts.push_back(message.text.toStdString());
        }
        return texts;
    }

    // Declared before the controller, which is built with it, and so destroyed after it.
    Script script;
    Fake<FakeController> controller;
    FakeControllerRegistration registration;
    window_classes::testing::ScriptedDialogs dialogs;
    RecordingFrame frame;
    int fatalExits = 0;
    std::unique_ptr<StandInTree> fileTree;
    std::unique_ptr<StandInTree> portTree;
    std::unique_ptr<StandInGrid> ampGrid;
    std::unique_ptr<StandInGrid> tranGrid;
    std::unique_ptr<HintRecorder> hints;
};

} // namespace tq::second_setup_program::testing
