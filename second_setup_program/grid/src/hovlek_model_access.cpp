/*
 * Reads the amplifier model on behalf of the grid's cells. A row and a column code lead to a
 * parameter object, and from there to its value, its text or a number. Each model call's result is
 * checked at once, so a failure leaves as a ComError and callers see only usable results.
 */
#include "hovlek_model_access.h"

#include "window_classes/variant_range_choices.h"

namespace tq::second_setup_program {
namespace {

ComPtr<IParameter> Checked(IRv40Amplifier& amplifier, HRESULT hr, ComPtr<IParameter> parameter) {
    Check(amplifier, hr);
    return parameter;
}

} // namespace

ComPtr<IParameter> ChannelParameterOf(const GridChannel& row, int code) {
    using Getter = HRESULT (IRv40Amplifier::*)(LONG, IParameter**);
    Getter getter = nullptr;
    switch (code) {
    case kColChannel:
        getter = &IRv40Amplifier::get_Mode;
        break;
    case kColSupply:
        getter = &IRv40Amplifier::get_LumivoCurrent;
        break;
    case kColInputFloating:
        getter = &IRv40Amplifier::get_InputFloating;
        break;
    case kColHighPass:
        getter = &IRv40Amplifier::get_LowerFrequencyLimit;
        break;
    case kColAuxFilter:
        getter = &IRv40Amplifier::get_AuxFilter;
        break;
    case kColGain:
        getter = &IRv40Amplifier::get_Gain;
        break;
    // Returns before the amplifier is looked at, so a column without a parameter gives null even
    // for a row without an amplifier.
    default:
        return nullptr;
    }
    IRv40Amplifier& amplifier = AmplifierOf(row);
    ComPtr<IParameter> parameter;
    // The getter must run in a statement of its own. Inside the argument list of Checked, the move
    // could be evaluated before the getter had filled the pointer.
    const HRESULT hr = (amplifier.*getter)(row.channel, parameter.put());
    return Checked(amplifier, hr, std::move(parameter));
}

ComPtr<IParameter> MuxOf(const GridChannel& row) {
    IRv40Amplifier& amplifier = AmplifierOf(row);
    ComPtr<IParameter> parameter;
    const HRESULT hr = amplifier.get_Mux(parameter.put());
    return Checked(amplifier, hr, std::move(parameter));
}

ComPtr<IParameter> TachoOf(const GridChannel& row) {
    IRv40Amplifier& amplifier = AmplifierOf(row);
    ComPtr<IParameter> parameter;
    const HRESULT hr = amplifier.get_Tacho(parameter.put());
    return Checked(amplifier, hr, std::move(parameter));
}

// Throws for a missing parameter, so callers that expect one to be absent must test for null
// first.
Variant ValueOf(const ComPtr<IParameter>& parameter) {
    if (!parameter)
        throw ComError(E_POINTER);
    Variant value;
    Check(*parameter, parameter->get_Value(value.put()));
    return value;
}

QString ValueTextOf(const VARIANT& value) {
    return window_classes::VariantText(value);
}

QString DisplayTextOf(const ComPtr<IParameter>& parameter) {
    if (!parameter)
        throw ComError(E_POINTER);
    Bstr text;
    Check(*parameter, parameter->get_ValueText(text.put()));
    return TextOf(text.get());
}

// Converts the value to a number, whatever type the model holds: the text "5" and the number 5
// both give 5. Channels count from 1, so the 0 for an unreadable value matches none.
int MuxChannel(const GridChannel& row) {
    const Variant value = ValueOf(MuxOf(row));
    Variant number;
    if (FAILED(VariantChangeType(number.put(), &value, 0, VT_I4)))
        return 0;
    return number.lVal;
}

// 0 means that no transducer was identified; the grid then lets the user edit sensitivity, units
// and serial.
LONG TransducerTypeOf(const GridChannel& row) {
    IRv40Amplifier& amplifier = AmplifierOf(row);
    LONG type = 0;
    Check(amplifier, amplifier.get_TransducerType(row.channel, &type));
    return type;
}

} // namespace tq::second_setup_program
