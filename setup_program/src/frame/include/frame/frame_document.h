#pragma once

// What the main frame asks of the program's document: the states its enabling rules read and
// the device commands it forwards. The document implements it.

#include "program_core/main_frame_base.h"

namespace tq::setup_program::frame {

// Beside what the frame base asks for (ports, setup files).
class FrameDocument : public program_core::FrameDocumentBase {
public:
    // -- States ------------------------------------------------------------------------------
    virtual bool IsScanComplete() const = 0;
    virtual bool IsAnyPortProbing() const = 0;
    virtual bool IsMonitoringAll() const = 0;
    virtual bool IsAnyMonitoring() const = 0;
    virtual bool IsBacklightAll() const = 0;
    virtual bool IsCICQueueEmpty() const = 0;
    virtual bool IsCICWaiting() const = 0;
    // How many open setup files hold at least one amplifier data set.
    virtual int FilesWithDataSets() const = 0;

    // -- Commands ----------------------------------------------------------------------------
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
};

} // namespace tq::setup_program::frame
