#pragma once

// A main frame over a fake document, with the machine's serial ports in the registry store.

#include "fake_frame_document.h"
#include "scripted_dialogs.h"

#include "frame/main_frame.h"

#include <registry/registry.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdlib.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tq::setup_program::frame::testing {

inline constexpr const char* kSerialComm = "Hardware\\DeviceMap\\SERIALCOMM";
inline const QString kTestKey = QStringLiteral("T&Q\\Frame Test");
inline const QString kTestTitle = QStringLiteral("Zelka VRP");

// SERIALCOMM with these entries (value name, data); none at all when the list is empty.
inline void SetSerialPorts(const std::vector<std::pair<std::string, std::string>>& entries) {
    registry::DeleteTree(registry::Hive::LocalMachine, "Hardware\\DeviceMap");
    for (const auto& [name, data] : entries) {
        registry::WriteString(registry::Hive::LocalMachine, kSerialComm, name, data);
    }
}

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Reading the list scans the machine's serial devices: here there are none.
        setenv("TQ_DEV_DIR", devices_.path().toLocal8Bit().constData(), 1);
        setenv("TQ_SYS_TTY_DIR", devices_.path().toLocal8Bit().constData(), 1);
        const window_classes::Profile profile(kTestKey, kTestTitle);
        profile.DeleteSection(QStringLiteral("Splitter"));
        profile.DeleteSection(QStringLiteral("Window size"));
        SetSerialPorts({{"\\Device\\Serial0", "COM1"}, {"\\Device\\Serial2", "COM3"}});
    }
    void TearDown() override { frame_.reset(); }

    CMainFrame& MakeFrame(FrameViews views = {}) {
        frame_ = std::make_unique<CMainFrame>(window_classes::Profile(kTestKey, kTestTitle),
                                              document_, state_, nullptr,
                                              QStringLiteral("Frame Test"), std::move(views));
        return *frame_;
    }

    QTemporaryDir devices_;
    window_classes::testing::ScriptedDialogs dialogs_;
    window_classes::CDocument document_;
    FakeFrameDocument state_;
    std::unique_ptr<CMainFrame> frame_;
};

} // namespace tq::setup_program::frame::testing
