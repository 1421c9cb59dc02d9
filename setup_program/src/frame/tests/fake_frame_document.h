/*
 * Stands in for the document in the frame's tests. A test sets the public state fields, the
 * frame's enabling rules read them through the overridden queries, and commands leave a record
 * instead of doing work. Commands do not feed back into the states: after SetMonitoringAll(true),
 * monitoringAll is still what the test put there. The starting values describe a program before
 * its first scan with no calibration queued.
 */
#pragma once

// A document for the frame's tests: states set by the test, commands recorded.

#include "frame/frame_document.h"

#include <set>
#include <string>
#include <vector>

namespace tq::setup_program::frame::testing {

// Holds plain values, so a test can reset it by assigning a fresh object while the frame keeps its
// reference.
class FakeFrameDocument : public FrameDocument {
public:
    bool IsScanComplete() const override { return scanComplete; }
    // Derived from the same set as IsPortProbing(), so the two answers cannot disagree.
    bool IsAnyPortProbing() const override { return !probing.empty(); }
    bool IsPortActive(int port) const override { return active.count(port) != 0; }
    bool IsPortProbing(int port) const override { return probing.count(port) != 0; }
    bool IsMonitoringAll() const override { return monitoringAll; }
    bool IsAnyMonitoring() const override { return anyMonitoring; }
    bool IsBacklightAll() const override { return backlightAll; }
    bool IsCICQueueEmpty() const override { return cicQueueEmpty; }
    bool IsCICWaiting() const override { return cicWaiting; }
    int FilesWithDataSets() const override { return filesWithDataSets; }

    void AddPort(int port) override { added.push_back(port); }
    void RescanPort(int port) override { rescanned.push_back(port); }
    void RescanAllPorts() override { calls.emplace_back("RescanAllPorts"); }
    void RescanSelectedPort() override { calls.emplace_back("RescanSelectedPort"); }
    void SendChangedParameters() override { calls.emplace_back("SendChangedParameters"); }
    // The argument becomes part of the recorded text, so a test can tell on from off.
    void SetMonitoringAll(bool on) override {
        calls.emplace_back(on ? "SetMonitoringAll(on)" : "SetMonitoringAll(off)");
    }
    void ResetPeakHold() override { calls.emplace_back("ResetPeakHold"); }
    void ResetOverloads() override { calls.emplace_back("ResetOverloads"); }
    void UpdateTransducerIDs() override { calls.emplace_back("UpdateTransducerIDs"); }
    void ToggleBacklights() override { calls.emplace_back("ToggleBacklights"); }
    void OnDisplayContrast() override { calls.emplace_back("OnDisplayContrast"); }
    void PerformMRT() override { calls.emplace_back("PerformMRT"); }
    void CopyMRTResults() override { calls.emplace_back("CopyMRTResults"); }
    void PerformCIC() override { calls.emplace_back("PerformCIC"); }
    void ContinueCIC() override { calls.emplace_back("ContinueCIC"); }
    void CancelCIC() override { calls.emplace_back("CancelCIC"); }
    void SaveAllFiles() override { calls.emplace_back("SaveAllFiles"); }
    // A false result stands for a cancelled close and keeps the frame open.
    bool SaveModifiedFiles() override {
        calls.emplace_back("SaveModifiedFiles");
        return mayClose;
    }
    // No value means the file was opened; a text is the reason why not, which the frame shows in a
    // message.
    std::optional<QString> OpenSetupFile(const QString& path) override {
        opened.push_back(path);
        return openError;
    }

    bool scanComplete = false;
    std::set<int> active;
    std::set<int> probing;
    bool monitoringAll = false;
    bool anyMonitoring = false;
    bool backlightAll = false;
    bool cicQueueEmpty = true;
    bool cicWaiting = false;
    int filesWithDataSets = 0;
    std::optional<QString> openError;
    bool mayClose = true;

    std::vector<int> added;
    std::vector<int> rescanned;
    // Commands in call order, except those with a port or a path, which have lists of their own.
    std::vector<std::string> calls;
    std::vector<QString> opened;
};

} // namespace tq::setup_program::frame::testing
