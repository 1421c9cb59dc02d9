// The charge-injection calibration: the chosen channels one after the other, each stepped
// through its calibrate and frequency values on the acknowledgements of the amplifier and the
// ticks of the stimulus timer.

#include "setup_program/cic_dlg.h"
#include "setup_program/zelka_vrp_doc.h"

#include "window_classes/dialog_service.h"

#include "com/variant.h"

#include <QCoreApplication>

#include <algorithm>

namespace tq::setup_program {

namespace {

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

void CTQZelkaVRPDoc::RegisterCalibrationCommands() {
    OnGuardedCommand(ID_PERFORM_CIC, &CTQZelkaVRPDoc::PerformCIC);
    OnGuardedCommand(ID_CONTINUE_CIC, &CTQZelkaVRPDoc::ContinueCIC);
    OnGuardedCommand(ID_CANCEL_CIC, &CTQZelkaVRPDoc::CancelCIC);
    OnGuardedCommand(ID_PERFORM_MRT, &CTQZelkaVRPDoc::PerformMRT);
    OnGuardedCommand(ID_COPY_MRT_RESULTS, &CTQZelkaVRPDoc::CopyMRTResults);
    OnGuardedCommand(ID_OPTIONS_MRT, &CTQZelkaVRPDoc::OnOptionsMRT);
}

int CTQZelkaVRPDoc::RunModal(QDialog& dialog) {
    return modalRunner_ ? modalRunner_(dialog) : dialog.exec();
}

std::vector<CAmpChan*>
CTQZelkaVRPDoc::ChannelsOfTypes(std::initializer_list<const char16_t*> types) const {
    std::vector<CAmpChan*> found;
    for (CCondAmp* amplifier : PortAmplifiers()) {
        for (CAmpChan* channel : amplifier->m_Channels) {
            Bstr type;
            Check(channel->m_pChannel, channel->m_pChannel->get_Type(type.put()));
            if (std::any_of(types.begin(), types.end(),
                            [&](const char16_t* wanted) { return type.view() == wanted; })) {
                found.push_back(channel);
            }
        }
    }
    return found;
}

std::vector<CAmpChan*> CTQZelkaVRPDoc::ExistingChannels(const std::vector<ItemId>& channels) const {
    std::vector<CAmpChan*> existing;
    for (ItemId id : channels) {
        if (CAmpChan* channel = FindChannel(id)) {
            existing.push_back(channel);
        }
    }
    return existing;
}

CAmpChan* CTQZelkaVRPDoc::FindChannel(ItemId id) const {
    if (id == 0) {
        return nullptr;
    }
    for (const CComPort* port : m_ComPorts) {
        for (const CCondAmp* amplifier : port->m_Amplifiers) {
            for (CAmpChan* channel : amplifier->m_Channels) {
                if (channel->Id() == id) {
                    return channel;
                }
            }
        }
    }
    return nullptr;
}

void CTQZelkaVRPDoc::PerformCIC() {
    if (!IsCICQueueEmpty()) {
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
        m_CICQueue.push_back(channel->Id());
    }
    if (!m_CICQueue.empty()) {
        ContinueCIC();
    }
}

void CTQZelkaVRPDoc::ContinueCIC() {
    if (m_CICQueue.empty()) {
        return;
    }
    m_bCICWaiting = false;
    cicTimer_->Kill();
    const CAmpChan* head = FindChannel(m_CICQueue.front());
    if (head == nullptr) {
        EndCIC();
        return;
    }
    const CAmpChan& channel = *head;
    try {
        const ComPtr<IParameter> cal = Calibrate(channel);
        const ComPtr<IParameter> freq = Frequency(channel);
        const std::u16string calibration = ValueText(cal);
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
        Check(freq, freq->Send());
        Check(cal, cal->Send());
    } catch (const ComError&) {
        // A step that could not be written would leave the procedure waiting for nothing.
        EndCIC();
        throw;
    }
}

void CTQZelkaVRPDoc::CancelCIC() {
    EndCIC();
}

void CTQZelkaVRPDoc::OnCICTimer() {
    Guarded([this] { ContinueCIC(); });
}

void CTQZelkaVRPDoc::OnCICParameterChanged(CAmpChan& channel) {
    try {
        if (channel.Id() == cicSwitchOff_) {
            if (StateOf(Calibrate(channel)) != PARAMETER_SENDING) {
                cicSwitchOff_ = 0;
                SwitchOffCIC(channel);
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
                m_CICQueue.pop_front();
                if (!m_CICQueue.empty()) {
                    cicTimer_->Set(kNextChannelMs);
                }
            } else if (calibration == kStimulus) {
                cicTimer_->Set(m_nCICStimulusMs);
            } else {
                m_bCICWaiting = true;
            }
            break;
        }
        case PARAMETER_ERROR:
        case PARAMETER_INVALIDATED:
        case PARAMETER_OUT_OF_BOUNDS:
            // Left where it is, the procedure would lock its own commands out.
            EndCIC();
            ReportCICFailure();
            break;
        default:
            break;
        }
    } catch (const ComError&) {
        EndCIC();
        ReportCICFailure();
    }
}

void CTQZelkaVRPDoc::EndCIC() {
    cicTimer_->Kill();
    m_bCICWaiting = false;
    if (m_CICQueue.empty()) {
        return;
    }
    CAmpChan* head = FindChannel(m_CICQueue.front());
    m_CICQueue.clear();
    if (head != nullptr) {
        SwitchOffCIC(*head);
    }
}

void CTQZelkaVRPDoc::SwitchOffCIC(CAmpChan& channel) {
    try {
        const ComPtr<IParameter> cal = Calibrate(channel);
        if (StateOf(cal) == PARAMETER_SENDING) {
            cicSwitchOff_ = channel.Id();
            return;
        }
        Write(cal, kOff);
        Check(cal, cal->Send());
    } catch (const ComError&) {
        // Best effort: an amplifier that takes nothing more keeps no procedure waiting.
    }
}

bool CTQZelkaVRPDoc::LoseCICChannels(const CCondAmp& amplifier) {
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
        EndCIC();
    }
    // Also after EndCIC: a value still being sent leaves the switch-off waiting on a channel
    // that may be about to go.
    if (onAmplifier(cicSwitchOff_)) {
        cicSwitchOff_ = 0;
    }
    return lost;
}

void CTQZelkaVRPDoc::ReportCICFailure() {
    PostMessage(QStringLiteral("CIC has failed."), QCoreApplication::applicationName());
}

} // namespace tq::setup_program
