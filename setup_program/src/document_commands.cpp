// The device commands of the document: sending, peak and overload resets, identification
// updates, monitoring, backlights, contrast, storing and recalling setups (rescans, showing
// and hiding amplifiers are the document base's).

#include "setup_program/zelka_vrp_doc.h"

#include "setup_program/program_views.h"

#include "window_classes/display_contrast_dlg.h"

#include "com/variant.h"

namespace tq::setup_program {

namespace {

// Empty when the dialog is not accepted, which keeps a cancel apart from any contrast value, 0
// included.
std::optional<int> RunContrastDialog(int initial) {
    window_classes::CDisplayContrastDlg dialog;
    dialog.SetContrast(initial);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Contrast();
}

// Value := value, then Send, on one parameter of an amplifier.
void SendValue(const ComPtr<IAmplifier>& amplifier, HRESULT (IAmplifier::*property)(IParameter**),
               const Variant& value) {
    ComPtr<IParameter> parameter;
    // property points to one of the get_ methods of IAmplifier, so the same steps serve backlight
    // and contrast; get() supplies the plain pointer that ->* needs.
    Check(amplifier, (amplifier.get()->*property)(parameter.put()));
    // put_Value comes before Send, as Send takes no value of its own; a failing call throws at
    // Check and the steps after it are skipped.
    Check(parameter, parameter->put_Value(value));
    Check(parameter, parameter->Send());
}

} // namespace

// Ties command ids to methods. An ID_ROOT_ id runs the same action as its plain twin, so a change
// to a shared method takes effect for both.
void CTQZelkaVRPDoc::RegisterCommands() {
    OnGuardedCommand(ID_SEND_CHANGED_PARAMS, &CTQZelkaVRPDoc::SendChangedParameters);
    OnGuardedCommand(ID_RESCAN_ALL, &CTQZelkaVRPDoc::RescanAllPorts);
    OnGuardedCommand(ID_ROOT_RESCAN_ALL, &CTQZelkaVRPDoc::RescanAllPorts);
    OnGuardedCommand(ID_RESCAN_SELECTED, &CTQZelkaVRPDoc::RescanSelectedPort);
    OnGuardedCommand(ID_PORT_RESCAN, &CTQZelkaVRPDoc::RescanSelectedPort);
    OnGuardedCommand(ID_RESET_PEAK_HOLD, &CTQZelkaVRPDoc::ResetPeakHold);
    OnGuardedCommand(ID_RESET_OVERLOADS, &CTQZelkaVRPDoc::ResetOverloads);
    OnGuardedCommand(ID_UPDATE_TRANSDUCER_IDS, &CTQZelkaVRPDoc::UpdateTransducerIDs);
    OnGuardedCommand(ID_TOGGLE_BACKLIGHTS, &CTQZelkaVRPDoc::ToggleBacklights);
    OnGuardedCommand(ID_ROOT_TOGGLE_BACKLIGHTS, &CTQZelkaVRPDoc::ToggleBacklights);
    OnGuardedCommand(ID_DISPLAY_CONTRAST, &CTQZelkaVRPDoc::OnDisplayContrast);
    OnGuardedCommand(ID_ROOT_DISPLAY_CONTRAST, &CTQZelkaVRPDoc::OnDisplayContrast);
    OnGuardedCommand(ID_SHOW_MESSAGE_LOG, &CTQZelkaVRPDoc::ShowMessageLog);
    OnGuardedCommand(ID_SHOW_ALL_AMPS, &CTQZelkaVRPDoc::ShowAllAmplifiers);
    OnGuardedCommand(ID_HIDE_ALL_AMPS, &CTQZelkaVRPDoc::HideAllAmplifiers);
    OnGuardedCommand(ID_SHOW_PORT_AMPS, &CTQZelkaVRPDoc::ShowPortAmplifiers);
    OnGuardedCommand(ID_HIDE_PORT_AMPS, &CTQZelkaVRPDoc::HidePortAmplifiers);
    OnGuardedCommand(ID_SHOW_AMP, &CTQZelkaVRPDoc::ShowAmplifier);
    OnGuardedCommand(ID_HIDE_AMP, &CTQZelkaVRPDoc::HideAmplifier);
    OnGuardedCommand(ID_SHOW_FILE_DATA_SETS, &CTQZelkaVRPDoc::ShowFileDataSets);
    OnGuardedCommand(ID_HIDE_FILE_DATA_SETS, &CTQZelkaVRPDoc::HideFileDataSets);
    OnGuardedCommand(ID_SHOW_DATA_SET, &CTQZelkaVRPDoc::ShowDataSet);
    OnGuardedCommand(ID_HIDE_DATA_SET, &CTQZelkaVRPDoc::HideDataSet);
    OnGuardedCommand(ID_COLUMNS_CUSTOMISE, &CTQZelkaVRPDoc::OnColumnsCustomise);
    OnGuardedCommand(ID_COLUMNS_FACTORY_DEFAULT, &CTQZelkaVRPDoc::OnColumnsFactoryDefault);
    // The new state is worked out when the command runs, not when it is registered: this one
    // inverts the document's flag, while the single-amplifier commands below ask the device model.
    OnGuardedCommand(ID_MONITORING, [this] { SetMonitoringAll(!m_bMonitoringAll); });
    OnGuardedCommand(ID_ROOT_MONITORING, [this] { SetMonitoringAll(!m_bMonitoringAll); });
    OnGuardedCommand(ID_AMP_MONITORING,
                     [this] { SetAmplifierMonitoring(!IsAmplifierMonitoring()); });
    OnGuardedCommand(ID_AMP_BACKLIGHT,
                     [this] { SetAmplifierBacklight(!IsAmplifierBacklightOn()); });
    // OnCommandRange is given a plain handler, so the call is wrapped in Guarded here. The ids
    // must run without gaps: the third id of the range gives 2 + 1 = setup 3, and the five ids
    // give 1 to 5.
    OnCommandRange(ID_STORE_SETUP_1, ID_STORE_SETUP_5, [this](int id) {
        Guarded([this, id] { StoreSetup(id - ID_STORE_SETUP_1 + 1); });
    });
    OnCommandRange(ID_RECALL_SETUP_1, ID_RECALL_SETUP_5, [this](int id) {
        Guarded([this, id] { RecallSetup(id - ID_RECALL_SETUP_1 + 1); });
    });
    OnGuardedCommand(ID_RECALL_FACTORY, [this] { RecallFactorySetup(); });
}

void CTQZelkaVRPDoc::SendChangedParameters() {
    Check(m_pRoot, m_pRoot->SendChangedParameters());
}

void CTQZelkaVRPDoc::ResetPeakHold() {
    for (CCondAmp* amplifier : PortAmplifiers()) {
        for (CAmpChan* channel : amplifier->m_Channels) {
            channel->ResetPeakHold();
            // The channel goes along as the hint object, so a view can limit its redraw to it.
            UpdateAllViews(nullptr, HINT_PEAK_LEVEL, channel);
        }
    }
}

void CTQZelkaVRPDoc::ResetOverloads() {
    for (CCondAmp* amplifier : PortAmplifiers()) {
        for (CAmpChan* channel : amplifier->m_Channels) {
            channel->ClearInactiveLatches();
            UpdateAllViews(nullptr, HINT_OVERLOAD, channel);
        }
    }
}

// Works port by port, in two passes over the port's amplifiers. With amplifiers A and B the calls
// are apply A, apply B, recall A, wait, recall B, wait. Applying to both before the first recall
// means that no read-back runs while an ID update is still to be requested on that port.
void CTQZelkaVRPDoc::UpdateTransducerIDs() {
    for (CComPort* port : m_ComPorts) {
        for (CCondAmp* amplifier : port->m_Amplifiers) {
            Check(amplifier->m_pAmplifier, amplifier->m_pAmplifier->ApplyTranducerID());
        }
        for (CCondAmp* amplifier : port->m_Amplifiers) {
            Check(amplifier->m_pAmplifier, amplifier->m_pAmplifier->RecallWork());
            AwaitReadBack(*amplifier);
        }
    }
}

void CTQZelkaVRPDoc::SetMonitoringAll(bool on) {
    const VARIANT_BOOL value = on ? VARIANT_TRUE : VARIANT_FALSE;
    for (CComPort* port : m_ComPorts) {
        Check(port->m_pPort, port->m_pPort->put_Monitoring(value));
        for (CCondAmp* amplifier : port->m_Amplifiers) {
            const ComPtr<IAmplifier>& model = amplifier->m_pAmplifier;
            if (on) {
                Check(model, model->SwitchToZelkaPeakMeter());
            } else {
                // Clears the last readings, which would otherwise stay in the item once monitoring
                // has stopped.
                amplifier->ResetPeaks();
                amplifier->ResetOverloads();
            }
            Check(model, model->put_Monitoring(value));
            amplifier->m_bMonitoring = on;
        }
    }
    // This flag is what the next ID_MONITORING command inverts. It is set only after the loop, so
    // a throwing Check leaves it at its old value.
    m_bMonitoringAll = on;
    RecountSwitches();
}

void CTQZelkaVRPDoc::SetAmplifierMonitoring(bool on) {
    CCondAmp* amplifier = SelectedAmplifier();
    if (amplifier == nullptr) {
        return;
    }
    const ComPtr<IAmplifier>& model = amplifier->m_pAmplifier;
    Check(model, model->put_Monitoring(on ? VARIANT_TRUE : VARIANT_FALSE));
    amplifier->m_bMonitoring = on;
    RecountSwitches();
    if (on) {
        Check(model, model->SwitchToZelkaPeakMeter());
    } else {
        amplifier->ResetPeaks();
        amplifier->ResetOverloads();
    }
}

// Asks the device model instead of reading m_bMonitoring. No selection or a failed call counts as
// off, without an exception. The result is compared with VARIANT_FALSE because VARIANT_TRUE is -1,
// not 1.
bool CTQZelkaVRPDoc::IsAmplifierMonitoring() const {
    CCondAmp* amplifier = SelectedAmplifier();
    VARIANT_BOOL on = VARIANT_FALSE;
    return amplifier != nullptr && SUCCEEDED(amplifier->m_pAmplifier->get_Monitoring(&on)) &&
           on != VARIANT_FALSE;
}

void CTQZelkaVRPDoc::SetBacklightsAll(bool on) {
    for (CCondAmp* amplifier : PortAmplifiers()) {
        SendValue(amplifier->m_pAmplifier, &IAmplifier::get_DisplayBackLighting, Variant(on));
        amplifier->m_bBacklightOn = on;
    }
    m_bBacklightAll = on;
    RecountSwitches();
}

// Goes by the common flag, not by each amplifier's state: when the flag is false, amplifiers
// already lit are sent "on" again along with the dark ones.
void CTQZelkaVRPDoc::ToggleBacklights() {
    SetBacklightsAll(!m_bBacklightAll);
}

void CTQZelkaVRPDoc::SetAmplifierBacklight(bool on) {
    CCondAmp* amplifier = SelectedAmplifier();
    if (amplifier == nullptr) {
        return;
    }
    SendValue(amplifier->m_pAmplifier, &IAmplifier::get_DisplayBackLighting, Variant(on));
    amplifier->m_bBacklightOn = on;
    RecountSwitches();
}

bool CTQZelkaVRPDoc::IsAmplifierBacklightOn() const {
    CCondAmp* amplifier = SelectedAmplifier();
    if (amplifier == nullptr) {
        return false;
    }
    ComPtr<IParameter> parameter;
    Variant value;
    Variant on;
    // The chain stops at the first failure, so parameter and value are used only once they are
    // filled. The conversion is needed because boolVal may be read only from a VT_BOOL variant; a
    // number 1, for example, becomes VARIANT_TRUE.
    return SUCCEEDED(amplifier->m_pAmplifier->get_DisplayBackLighting(parameter.put())) &&
           SUCCEEDED(parameter->get_Value(value.put())) &&
           SUCCEEDED(VariantChangeType(on.put(), &value, 0, VT_BOOL)) &&
           on.boolVal != VARIANT_FALSE;
}

void CTQZelkaVRPDoc::OnDisplayContrast() {
    // A contrastChooser_, if set, takes the place of the dialog. Both start from
    // kInitialDisplayContrast, not from what an amplifier shows now.
    const std::optional<int> contrast = contrastChooser_
                                            ? contrastChooser_(kInitialDisplayContrast)
                                            : RunContrastDialog(kInitialDisplayContrast);
    // Tests whether there is a value, not what it is, so a contrast of 0 is sent too.
    if (contrast) {
        SetDisplayContrastAll(*contrast);
    }
}

void CTQZelkaVRPDoc::SetDisplayContrastAll(int contrast) {
    for (CCondAmp* amplifier : PortAmplifiers()) {
        SendValue(amplifier->m_pAmplifier, &IAmplifier::get_DisplayContrast,
                  Variant(static_cast<std::int32_t>(contrast)));
    }
}

void CTQZelkaVRPDoc::ShowMessageLog() {
    Check(m_pRoot, m_pRoot->ShowMessageLog());
}

void CTQZelkaVRPDoc::StoreSetup(int setup) {
    if (CCondAmp* amplifier = SelectedAmplifier()) {
        Check(amplifier->m_pAmplifier, amplifier->m_pAmplifier->StoreSetup(setup));
    }
}

void CTQZelkaVRPDoc::RecallSetup(int setup) {
    if (CCondAmp* amplifier = SelectedAmplifier()) {
        Check(amplifier->m_pAmplifier, amplifier->m_pAmplifier->RecallSetup(setup, VARIANT_FALSE));
        // The wait follows the recall because the recall changes settings that the program may
        // still hold from before.
        AwaitReadBack(*amplifier);
    }
}

void CTQZelkaVRPDoc::RecallFactorySetup() {
    if (CCondAmp* amplifier = SelectedAmplifier()) {
        Check(amplifier->m_pAmplifier, amplifier->m_pAmplifier->RecallFactorySetup(VARIANT_FALSE));
        AwaitReadBack(*amplifier);
    }
}

} // namespace tq::setup_program
