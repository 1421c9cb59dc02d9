#pragma once

// What the second program's main frame asks of its document beyond the frame base (ports,
// data files): the states its enabling rules read and the device commands it forwards.

#include "program_core/main_frame_base.h"

namespace tq::second_setup_program {

class FrameDocument : public program_core::FrameDocumentBase {
public:
    // -- States ------------------------------------------------------------------------------
    virtual bool IsScanComplete() const = 0;
    virtual bool IsAnyPortProbing() const = 0;
    // How many open data files hold at least one amplifier data set.
    virtual int FilesWithDataSets() const = 0;

    // -- Commands ----------------------------------------------------------------------------
    virtual void RescanAllPorts() = 0;
    virtual void SendChangedParameters() = 0;
    virtual void ResetOverloads() = 0;
    virtual void UpdateTransducerIDs() = 0;
};

} // namespace tq::second_setup_program
