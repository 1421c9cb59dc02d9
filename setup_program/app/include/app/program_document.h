#pragma once

// The program's document as the main frame sees it, and the main frame as the document sees
// it: two thin adapters, and the document the application starts with.

#include "app/zelka_vrp_app.h"

#include "frame/frame_document.h"
#include "frame/main_frame.h"

#include "setup_program/zelka_vrp_doc.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace tq::setup_program::app {

// The status bar's message pane and the transfer indicator, for the document. The frame may
// go first (the application closes it before the document).
class ZelkaDocumentFrame final : public DocumentFrame {
public:
    explicit ZelkaDocumentFrame(frame::CMainFrame& frame) : frame_(&frame) {}

    void SetStatusText(const QString& text) override;
    void SetTransferring(bool transferring) override;

private:
    QPointer<frame::CMainFrame> frame_;
};

// What the frame's enabling rules read and the commands it forwards, on CTQZelkaVRPDoc.
class ZelkaFrameDocument final : public frame::FrameDocument {
public:
    explicit ZelkaFrameDocument(CTQZelkaVRPDoc& document) : document_(document) {}
    ~ZelkaFrameDocument() override;

    // The document writes its status texts and transfer flag to this frame from now on.
    void AttachFrame(frame::CMainFrame& frame);

    bool IsScanComplete() const override { return document_.IsScanComplete(); }
    bool IsAnyPortProbing() const override { return !document_.m_ProbingPorts.empty(); }
    bool IsPortActive(int port) const override { return document_.IsPortActive(port); }
    bool IsPortProbing(int port) const override { return document_.IsPortProbing(port); }
    bool IsMonitoringAll() const override { return document_.IsMonitoringAll(); }
    bool IsAnyMonitoring() const override { return document_.IsAnyMonitoring(); }
    bool IsBacklightAll() const override { return document_.IsBacklightAll(); }
    bool IsCICQueueEmpty() const override { return document_.IsCICQueueEmpty(); }
    bool IsCICWaiting() const override { return document_.IsCICWaiting(); }
    int FilesWithDataSets() const override;

    void AddPort(int port) override { document_.AddPort(port); }
    void RescanPort(int port) override { document_.RescanPort(port); }
    void RescanAllPorts() override { document_.RescanAllPorts(); }
    void RescanSelectedPort() override { document_.RescanSelectedPort(); }
    void SendChangedParameters() override { document_.SendChangedParameters(); }
    void SetMonitoringAll(bool on) override { document_.SetMonitoringAll(on); }
    void ResetPeakHold() override { document_.ResetPeakHold(); }
    void ResetOverloads() override { document_.ResetOverloads(); }
    void UpdateTransducerIDs() override { document_.UpdateTransducerIDs(); }
    void ToggleBacklights() override { document_.ToggleBacklights(); }
    void OnDisplayContrast() override { document_.OnDisplayContrast(); }
    // The document's own commands, which show a failure of the object model.
    void PerformMRT() override { document_.ExecuteCommand(ID_PERFORM_MRT); }
    void CopyMRTResults() override { document_.ExecuteCommand(ID_COPY_MRT_RESULTS); }
    void PerformCIC() override { document_.ExecuteCommand(ID_PERFORM_CIC); }
    void ContinueCIC() override { document_.ExecuteCommand(ID_CONTINUE_CIC); }
    void CancelCIC() override { document_.ExecuteCommand(ID_CANCEL_CIC); }

    void SaveAllFiles() override { document_.SaveAllFiles(); }
    bool SaveModifiedFiles() override { return document_.SaveModifiedFiles(); }
    std::optional<QString> OpenSetupFile(const QString& path) override {
        return document_.OpenSetupFile(path);
    }

private:
    CTQZelkaVRPDoc& document_;
    std::unique_ptr<DocumentFrame> frame_;
};

// The program's views, one factory per pane.
frame::FrameViews ProgramViews();

// The document the program starts with: what the first start sets up (servers, grid column
// layouts) done where it is missing, then a new document on the device model's root object,
// its views and adapters; none when the root object could not be created (the user has been
// told).
std::optional<ProgramDocument> CreateProgramDocument();

} // namespace tq::setup_program::app
