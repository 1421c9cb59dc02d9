/*
 * Runs the charge injection calibration over a queue of channels, one at a time, driven by events.
 * Continue reads the head channel's present values, writes the next step and sends it;
 * OnParameterChanged sees the step confirmed and either starts the timer, waits for an outside
 * call to Continue, or moves to the next channel. The head stays in the queue until its
 * calibration is confirmed off. Every early stop goes through End, which empties the queue and
 * switches the head channel off.
 */
#include "setup_program/calibration.h"

#include "setup_program/cic_dlg.h"
#include "setup_program/zelka_vrp_doc.h"

#include "window_classes/dialog_service.h"

#include "com/variant.h"

#include <QCoreApplication>

#include <algorithm>

namespace tq::setup_program {

namespace {

// These are compared with the dialog's frequency choice. Any value other than these two calibrates
// at 40 Hz alone.
constexpr std::int32_t kOneKilohertzOnly = 4;
constexpr std::int32_t kBothFrequencies = 6;
constexpr int kNextChannelMs = 100;

constexpr const char16_t* kOff = u"OF";
constexpr const char16_t* kStimulus = u"S";
constexpr const char16_t* kResponse = u"R";
constexpr const char16_t* kFortyHertz = u"F40H";
constexpr const char16_t* kOneKilohertz = u"F1KH";

ComPtr<IParameter> Calibrate(const CAmpChan& channel) {
    ComPtr<IParameter> parameter;
    Check(channel.m_pTransducer,
          channel.m_pTransducer->get_ChargeInjectionCalibrate(parameter.put()));
    return parameter;
}

ComPtr<IParameter> Frequency(const CAmpChan& channel) {
    ComPtr<IParameter> parameter;
    Check(channel.m_pTransducer,
          channel.m_pTransducer->get_ChargeInjectionFrequency(parameter.put()));
    return parameter;
}

std::u16string ValueText(const ComPtr<IParameter>& parameter) {
    Variant value;
    Check(parameter, parameter->get_Value(value.put()));
    Variant text;
    if (FAILED(value.changeType(VT_BSTR, text.put()))) {
        // A value that has no text form becomes empty text, which matches none of the keywords.
        return {};
    }
    return std::u16string(BstrView(text.bstrVal));
}

void Write(const ComPtr<IParameter>& parameter, const char16_t* text) {
    Check(parameter, parameter->put_Value(Variant(text)));
}

LONG StateOf(const ComPtr<IParameter>& parameter) {
    LONG state = PARAMETER_OK;
    Check(parameter, parameter->get_State(&state));
    return state;
}

} // namespace

ChargeInjectionCalibration::ChargeInjectionCalibration(CTQZelkaVRPDoc& doc)
    : ChannelProcedure(doc), timer_(std::make_unique<QtCICTimer>([this] { OnTimer(); })) {}

void ChargeInjectionCalibration::Perform() {
    // One run at a time: a second start is ignored while channels are still queued.
    if (!IsQueueEmpty()) {
        return;
    }
    CCICDlg dialog;
    for (CAmpChan* channel : ChannelsOfTypes({u"P1", u"P1_L", u"I1", u"I1_L"})) {
        dialog.AddChannel(*channel);
    }
    if (RunModal(dialog) != QDialog::Accepted) {
        return;
    }
    m_nCICFrequencies = dialog.Frequencies();
    m_nCICStimulusMs = dialog.StimulusMs();
    // A probe completing while the dialog was open may have taken items away.
    for (CAmpChan* channel : ExistingChannels(dialog.ChosenChannels())) {
        // The queue holds ids, not pointers, because a channel may disappear during the run.
        // FindChannel then returns null and Continue ends the procedure.
        m_CICQueue.push_back(channel->Id());
    }
    if (!m_CICQueue.empty()) {
        Continue();
    }
}

void ChargeInjectionCalibration::Continue() {
    if (m_CICQueue.empty()) {
        return;
    }
    // Clearing the flag and the timer first keeps a tick that is still pending from taking a
    // second step after a call from elsewhere.
    m_bCICWaiting = false;
    timer_->Kill();
    const CAmpChan* head = FindChannel(m_CICQueue.front());
    if (head == nullptr) {
        End();
        return;
    }
    const CAmpChan& channel = *head;
    try {
        const ComPtr<IParameter> cal = Calibrate(channel);
        const ComPtr<IParameter> freq = Frequency(channel);
        const std::u16string calibration = ValueText(cal);
        // The step follows from the values in the device, not from a counter. With both
        // frequencies a channel goes from OF to S at F40H, R, S at F1KH, R and back to OF; with
        // one frequency it goes from OF to S, R and OF.
        if (calibration == kOff) {
            Write(freq, m_nCICFrequencies == kOneKilohertzOnly ? kOneKilohertz : kFortyHertz);
            Write(cal, kStimulus);
        } else if (calibration == kStimulus) {
            Write(cal, kResponse);
        } else if (ValueText(freq) == kOneKilohertz) {
            Write(cal, kOff);
        } else if (m_nCICFrequencies == kBothFrequencies) {
            Write(freq, kOneKilohertz);
            Write(cal, kStimulus);
        } else {
            Write(cal, kOff);
        }
        // The frequency goes out before the calibration value, so that it is on its way when the
        // stimulus is switched on. Both are sent even if only one was written.
        Check(freq, freq->Send());
        Check(cal, cal->Send());
    } catch (const ComError&) {
        // A step that could not be written would leave the procedure waiting for nothing.
        End();
        throw;
    }
}

void ChargeInjectionCalibration::Cancel() {
    End();
}

void ChargeInjectionCalibration::OnTimer() {
    Document().Guarded([this] { Continue(); });
}

void ChargeInjectionCalibration::OnParameterChanged(CAmpChan& channel) {
    try {
        if (channel.Id() == switchOff_) {
            if (StateOf(Calibrate(channel)) != PARAMETER_SENDING) {
                // The pending id is cleared before the call, because SwitchOff may store it again
                // if the value is being sent once more.
                switchOff_ = 0;
                SwitchOff(channel);
            }
            return;
        }
        if (m_CICQueue.empty() || m_CICQueue.front() != channel.Id()) {
            return;
        }
        const ComPtr<IParameter> cal = Calibrate(channel);
        switch (StateOf(cal)) {
        case PARAMETER_OK: {
            const std::u16string calibration = ValueText(cal);
            if (calibration == kOff) {
                // Off is confirmed, so this channel is finished. The next one starts from the
                // timer after 100 ms, not from within this change event.
                m_CICQueue.pop_front();
                if (!m_CICQueue.empty()) {
                    timer_->Set(kNextChannelMs);
                }
            } else if (calibration == kStimulus) {
                // The stimulus stays on for the time chosen in the dialog; the timer then calls
                // Continue, which writes the response step.
                timer_->Set(m_nCICStimulusMs);
            } else {
                // No timer is set for the response: the procedure rests until Continue is called
                // from outside.
                m_bCICWaiting = true;
            }
            break;
        }
        case PARAMETER_ERROR:
        case PARAMETER_INVALIDATED:
        case PARAMETER_OUT_OF_BOUNDS:
            // Left where it is, the procedure would lock its own commands out.
            End();
            ReportFailure();
            break;
        default:
            break;
        }
    } catch (const ComError&) {
        End();
        ReportFailure();
    }
}

void ChargeInjectionCalibration::End() {
    timer_->Kill();
    m_bCICWaiting = false;
    if (m_CICQueue.empty()) {
        return;
    }
    CAmpChan* head = FindChannel(m_CICQueue.front());
    // The queue is emptied before the switch-off is sent, so the change events that it causes no
    // longer match a queue head and cannot advance the run.
    m_CICQueue.clear();
    if (head != nullptr) {
        SwitchOff(*head);
    }
}

void ChargeInjectionCalibration::SwitchOff(CAmpChan& channel) {
    try {
        const ComPtr<IParameter> cal = Calibrate(channel);
        if (StateOf(cal) == PARAMETER_SENDING) {
            // A value still being sent is not overwritten. The id is kept, and OnParameterChanged
            // tries again once the sending is over.
            switchOff_ = channel.Id();
            return;
        }
        Write(cal, kOff);
        Check(cal, cal->Send());
    } catch (const ComError&) {
        // Best effort: an amplifier that takes nothing more keeps no procedure waiting.
    }
}

// Stops the whole run if any queued channel belongs to the amplifier, even one whose turn has not
// come, and returns whether it did.
bool ChargeInjectionCalibration::LoseChannels(const CCondAmp& amplifier) {
    const auto onAmplifier = [&amplifier](ItemId channel) {
        return std::any_of(amplifier.m_Channels.begin(), amplifier.m_Channels.end(),
                           [channel](const CAmpChan* c) { return c->Id() == channel; });
    };
    const bool lost = std::any_of(m_CICQueue.begin(), m_CICQueue.end(), onAmplifier);
    if (lost) {
        if (onAmplifier(m_CICQueue.front()) && amplifier.m_nKind == ITEM_OFFLINE) {
            // Nothing more reaches an offline amplifier.
            m_CICQueue.clear();
        }
        End();
    }
    // Also after EndCIC: a value still being sent leaves the switch-off waiting on a channel
    // that may be about to go.
    if (onAmplifier(switchOff_)) {
        switchOff_ = 0;
    }
    return lost;
}

void ChargeInjectionCalibration::ReportFailure() {
    PostMessage(QStringLiteral("CIC has failed."), QCoreApplication::applicationName());
}

// Drops the run without sending anything to the device, unlike End. A timer tick that still
// arrives finds the queue empty and does nothing.
void ChargeInjectionCalibration::Forget() {
    m_CICQueue.clear();
    switchOff_ = 0;
}

} // namespace tq::setup_program
