#pragma once

// The mounted-resonance test: measurements started on chosen channels, their results copied
// into the nominal frequencies, and the deviation limit of the grids. Held by the document,
// which carries its commands.

#include "setup_program/channel_procedure.h"

namespace tq::setup_program {

class MountedResonanceTest final : public ChannelProcedure {
public:
    explicit MountedResonanceTest(CTQZelkaVRPDoc& doc) : ChannelProcedure(doc) {}

    void Perform();
    void CopyResults();
    void OnOptions();

    // Percent; a deviation above it marks its cell.
    double m_dMRTMaxDeviation = 5.0;
};

} // namespace tq::setup_program
