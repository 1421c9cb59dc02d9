#pragma once

// The charge-injection calibration: the chosen channels one after the other, each stepped
// through its calibrate and frequency values on the acknowledgements of the amplifier and the
// ticks of the stimulus timer. Held by the document, which carries its commands.

#include "setup_program/channel_procedure.h"
#include "setup_program/cic_timer.h"

#include <list>
#include <memory>

namespace tq::setup_program {

class ChargeInjectionCalibration final : public ChannelProcedure {
public:
    explicit ChargeInjectionCalibration(CTQZelkaVRPDoc& doc);

    // Replaces the timer (the program's runs on the event loop).
    void SetTimer(std::unique_ptr<CICTimer> timer) { timer_ = std::move(timer); }

    bool IsWaiting() const { return m_bCICWaiting; }
    // No calibration runs, nor is one still switching its stimulus off.
    bool IsQueueEmpty() const { return m_CICQueue.empty() && FindChannel(switchOff_) == nullptr; }

    void Perform();
    void Continue();
    void Cancel();
    // The step a channel's calibrate parameter drives; nothing while no calibration runs.
    void OnParameterChanged(CAmpChan& channel);
    // A tick of the timer.
    void OnTimer();
    // The calibration loses the amplifier's channels (offline or about to be destroyed): it
    // ends when it used one. True when it did.
    bool LoseChannels(const CCondAmp& amplifier);
    void ReportFailure();
    // Drops every channel without a write (the items are about to go).
    void Forget();

    // The channels to calibrate, by identity: a channel item destroyed on the way is never
    // taken for one made at its address.
    std::list<ItemId> m_CICQueue;
    int m_nCICFrequencies = 0;
    bool m_bCICWaiting = false;
    int m_nCICStimulusMs = 0;

private:
    // Ends the calibration: the queue emptied, no timer, no wait; the stimulus of the channel
    // being calibrated is switched off as far as it can be.
    void End();
    void SwitchOff(CAmpChan& channel);

    std::unique_ptr<CICTimer> timer_;
    // A channel whose stimulus is to be switched off once its calibrate parameter has been
    // sent (a value cannot be written while it is being sent).
    ItemId switchOff_ = 0;
};

} // namespace tq::setup_program
