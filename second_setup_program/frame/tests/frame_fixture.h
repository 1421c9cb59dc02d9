/*
 * Builds a CMainFrame for a test over a fake document and a registry that lists two serial ports.
 * SetUp prepares the environment and the registry, and the test then calls MakeFrame, sets fields
 * of state_ and reads back what state_ and dialogs_ recorded. The fake holds plain data: its
 * fields answer the frame's queries, and its commands append to vectors without acting on a port
 * or file. TearDown destroys the frame while the document, the fake and the dialogs still exist.
 */
#pragma once

// The second program's main frame over a fake document, with the machine's serial ports in the
// registry store.

#include "scripted_dialogs.h"

#include "second_setup_program/frame_document.h"
#include "second_setup_program/main_frame.h"

#include <registry/registry.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdlib.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tq::second_setup_program::testing {

// States set by the test, commands recorded.
class FakeFrameDocument : public FrameDocument {
public:
    bool IsScanComplete() const override { return scanComplete; }
    bool IsAnyPortProbing() const override { return !probing.empty(); }
    bool IsPortActive(int port) const override { return active.count(port) != 0; }
    bool IsPortProbing(int port) const override { return probing.count(port) != 0; }
    int FilesWithDataSets() const override { return filesWithDataSets; }

    void AddPort(int port) override { added.push_back(port); }
    void RescanPort(int port) override { rescanned.push_back(port); }
    void RescanAllPorts() override { calls.emplace_back("RescanAllPorts"); }
    void SendChangedParameters() override { calls.emplace_back("SendChangedParameters"); }
    void ResetOverloads() override { calls.emplace_back("ResetOverloads"); }
    void UpdateTransducerIDs() override { calls.emplace_back("UpdateTransducerIDs"); }
    void SaveAllFiles() override { calls.emplace_back("SaveAllFiles"); }
    bool SaveModifiedFiles() override {
        calls.emplace_back("SaveModifiedFiles");
        return true;
    }
    // The path is recorded whether or not openError holds a text; an empty optional stands for a
    // file that opened.
    std::optional<QString> OpenSetupFile(const QString& path) override {
        opened.push_back(path);
        return openError;
    }

    bool scanComplete = false;
    std::set<int> active;
    std::set<int> probing;
    int filesWithDataSets = 0;
    std::optional<QString> openError;

    std::vector<int> added;
    std::vector<int> rescanned;
    std::vector<std::string> calls;
    std::vector<QString> opened;
};

inline const QString kTestKey = QStringLiteral("T&Q\\Hovlek Frame Test");
inline const QString kTestTitle = QStringLiteral("Hovlek");

class FrameFixture : public ::testing::Test {
protected:
    // Runs before the frame exists, because the profile sections and the port list must be in
    // place by the time a test builds one. The two sections are deleted so that no values stored
    // there earlier reach this test.
    void SetUp() override {
        // Reading the list scans the machine's serial devices: here there are none.
        setenv("TQ_DEV_DIR", devices_.path().toLocal8Bit().constData(), 1);
        setenv("TQ_SYS_TTY_DIR", devices_.path().toLocal8Bit().constData(), 1);
        const window_classes::Profile profile(kTestKey, kTestTitle);
        profile.DeleteSection(QStringLiteral("Splitter"));
        profile.DeleteSection(QStringLiteral("Window size"));
        // Dropping the whole tree first leaves COM1 and COM3 as the listed ports; the drop-down
        // test counts on exactly these two.
        registry::DeleteTree(registry::Hive::LocalMachine, "Hardware\\DeviceMap");
        for (const auto& [name, data] : std::vector<std::pair<std::string, std::string>>{
                 {"\\Device\\Serial0", "COM1"}, {"\\Device\\Serial2", "COM3"}}) {
            registry::WriteString(registry::Hive::LocalMachine, "Hardware\\DeviceMap\\SERIALCOMM",
                                  name, data);
        }
    }
    void TearDown() override { frame_.reset(); }

    // The frame stays owned by the fixture. A second call in one test would construct the new
    // frame before the old one is destroyed, so both would exist for a moment.
    CMainFrame& MakeFrame(FrameViews views = {}) {
        frame_ = std::make_unique<CMainFrame>(
            window_classes::Profile(kTestKey, kTestTitle), document_, state_, nullptr,
            QStringLiteral("Hovlek Frame Test"), std::move(views));
        return *frame_;
    }

    QTemporaryDir devices_;
    window_classes::testing::ScriptedDialogs dialogs_;
    window_classes::CDocument document_;
    FakeFrameDocument state_;
    std::unique_ptr<CMainFrame> frame_;
};

} // namespace tq::second_setup_program::testing
