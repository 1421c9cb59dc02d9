/*
 * Holds the fixed table that describes each amplifier setting and finds an entry by member
 * identifier or by wire keyword. Both searches return the table's own entries, which live as long
 * as the program, so a parameter can keep a reference.
 */
#include "parameter_kinds.h"

#include <array>
#include <stdexcept>

namespace tq::device_model {
namespace {

using T = ValueType;
using F = NumberForm;

// The size must match the rows: a missing row would leave a zeroed entry that still takes part in
// searches. The last column turns on clamping, so a cable length is cut to a whole number and then
// pulled into its stored interval.
constexpr std::array<ParameterKind, 17> kKinds = {{
    {300, u"POL_SUP", "PolarisedSupply", T::Text, F::None, false},
    // The contrast interval is applied too: the amplifiers take 0 to 100 only.
    {301, u"D_C", "DisplayContrast", T::Int16, F::None, true},
    {302, u"D_B_L", "DisplayBackLighting", T::Boolean, F::None, false},
    {400, u"O_F", "OutputFloating", T::Boolean, F::None, false},
    {401, u"O_S", "OutputSensitivity", T::Int32, F::None, false},
    {402, u"L_F_L", "LowerFrequencyLimit", T::Text, F::None, false},
    {403, u"U_F_L", "UpperFrequencyLimit", T::Text, F::None, false},
    {500, u"T_S", "TransducerSensitivity", T::Double, F::SiPrefix, true},
    {502, u"SUP", "Supply", T::Text, F::None, false},
    {503, u"C_L", "CableLength", T::Int32, F::Ignored, true},
    {504, u"I_F", "InputFloating", T::Boolean, F::None, false},
    {505, u"LU_V", "LumivoVoltage", T::Boolean, F::None, false},
    {506, u"A_C", "ApplicationCorrection", T::Double, F::Decibel, true},
    {507, u"C_I_C", "ChargeInjectionCalibrate", T::Text, F::None, false},
    {508, u"C_I_F", "ChargeInjectionFrequency", T::Text, F::None, false},
    {600, u"A_F", "AuxFilter", T::Text, F::None, false},
    {703, u"M_I_F", "MRImpulseFrequency", T::Double, F::Kilo, true},
}};

} // namespace

// Throws instead of returning null, because callers receive a reference.
const ParameterKind& KindOf(LONG dispid) {
    for (const ParameterKind& kind : kKinds) {
        if (kind.dispid == dispid) {
            return kind;
        }
    }
    throw std::out_of_range("no parameter has this member identifier");
}

// Returns null for an unknown keyword, so the caller must test the result.
const ParameterKind* FindKind(std::u16string_view keyword) {
    for (const ParameterKind& kind : kKinds) {
        if (kind.keyword == keyword) {
            return &kind;
        }
    }
    return nullptr;
}

} // namespace tq::device_model
