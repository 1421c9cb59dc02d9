#pragma once

// The second program's document as the main frame sees it, and the frame as the document sees
// it: one adapter, and the document the application starts with.

#include "second_setup_program/hovlek_app.h"
#include "second_setup_program/zelka_vrp_doc.h"

#include <QPointer>

#include <optional>

namespace tq::second_setup_program {

// What the frame's enabling rules read and the commands it forwards, on CTQZelkaVRPDoc; the
// pending-operation count the document keeps, shown by the frame.
class HovlekFrameDocument final : public FrameDocument, public DocumentFrame {
public:
    explicit HovlekFrameDocument(CTQZelkaVRPDoc& document);
    ~HovlekFrameDocument() override;

    // The document shows its pending operations and runs its dialogs on this frame from now
    // on.
    void AttachFrame(CMainFrame& frame);

    bool IsScanComplete() const override { return document_.IsScanComplete(); }
    bool IsAnyPortProbing() const override { return document_.IsAnyPortProbing(); }
    bool IsPortActive(int port) const override { return document_.IsPortActive(port); }
    bool IsPortProbing(int port) const override { return document_.IsPortProbing(port); }
    int FilesWithDataSets() const override;

    void AddPort(int port) override;
    void RescanPort(int port) override;
    // The document's own commands, which show a failure of the object model.
    void RescanAllPorts() override { document_.ExecuteCommand(ID_RESCAN_ALL); }
    void SendChangedParameters() override { document_.ExecuteCommand(ID_SEND_CHANGED_PARAMS); }
    void ResetOverloads() override { document_.ExecuteCommand(ID_RESET_OVERLOADS); }
    void UpdateTransducerIDs() override { document_.ExecuteCommand(ID_UPDATE_TRANSDUCER_IDS); }

    void SaveAllFiles() override;
    bool SaveModifiedFiles() override;
    std::optional<QString> OpenSetupFile(const QString& path) override;

    void OnPendingOperationsChanged(int count) override;

private:
    CTQZelkaVRPDoc& document_;
    QPointer<CMainFrame> frame_;
};

// The program's views, one factory per pane.
FrameViews ProgramViews();

// The document the program starts with: what the first start sets up (servers, grid column
// layouts) done where it is missing, then a new document on the controller, its views and
// adapter; none when the controller could not be created (the user has been told).
std::optional<ProgramDocument> CreateProgramDocument();

} // namespace tq::second_setup_program
