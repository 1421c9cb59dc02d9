#pragma once

// What the main frame asks of the program's document: the states its enabling rules read and
// the device commands it forwards. The document implements it.

#include <QString>

#include <optional>

namespace tq::setup_program::frame {

class FrameDocument {
public:
    virtual ~FrameDocument() = default;

    // -- States ------------------------------------------------------------------------------
    virtual bool IsScanComplete() const = 0;
    virtual bool IsAnyPortProbing() const = 0;
    virtual bool IsPortActive(int port) const = 0;
    virtual bool IsPortProbing(int port) const = 0;
    virtual bool IsMonitoringAll() const = 0;
    virtual bool IsAnyMonitoring() const = 0;
    virtual bool IsBacklightAll() const = 0;
    virtual bool IsCICQueueEmpty() const = 0;
    virtual bool IsCICWaiting() const = 0;
    // How many open setup files hold at least one amplifier data set.
    virtual int FilesWithDataSets() const = 0;

    // -- Commands ----------------------------------------------------------------------------
    virtual void AddPort(int port) = 0;
    virtual void RescanPort(int port) = 0;
    virtual void RescanAllPorts() = 0;
    virtual void RescanSelectedPort() = 0;
    virtual void SendChangedParameters() = 0;
    virtual void SetMonitoringAll(bool on) = 0;
    virtual void ResetPeakHold() = 0;
    virtual void ResetOverloads() = 0;
    virtual void UpdateTransducerIDs() = 0;
    virtual void ToggleBacklights() = 0;
    virtual void OnDisplayContrast() = 0;
    virtual void PerformMRT() = 0;
    virtual void CopyMRTResults() = 0;
    virtual void PerformCIC() = 0;
    virtual void ContinueCIC() = 0;
    virtual void CancelCIC() = 0;

    // -- Setup files -------------------------------------------------------------------------
    // Saves every open setup file in the document's order (a file never saved asks for a name).
    virtual void SaveAllFiles() = 0;
    // May the frame close? Asks Save / Don't Save / Cancel for each setup file that changed;
    // false when the user cancelled or a save did not happen.
    virtual bool SaveModifiedFiles() = 0;
    // Loads a setup file and shows it; the device model's error text when it cannot be loaded
    // (the document is then unchanged).
    virtual std::optional<QString> OpenSetupFile(const QString& path) = 0;
};

} // namespace tq::setup_program::frame
