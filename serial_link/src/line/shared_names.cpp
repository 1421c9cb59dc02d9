/*
 * Holds the fixed name lists that answers are matched against and hands them out as spans over
 * static storage, so the spans stay valid for the whole run and nothing is copied. The order of
 * entries carries meaning: a short form and its long form are linked by position alone, either
 * across the two halves of one list or across two parallel lists.
 */
#include "line/shared_names.h"

#include <iterator>

namespace tq::line {
namespace {

using sv = std::string_view;

// Short forms fill the first half and long forms the second, the layout NameTable::Find relies on.
// "O" pairs with "ON" and "OF" with "OFF".
constexpr sv kOnOffNames[] = {"O", "OF", "ON", "OFF"};
constexpr sv kHeaderLengthNames[] = {"OF", "S", "L", "OFF", "SHORT", "LONG"};
// There are 23 short forms, then 23 long forms in the same order. Units spelled alike in both are
// listed twice to keep the halves equal: "V/V" stands at indexes 15 and 38, and both give number
// 16.
constexpr sv kUnitNames[] = {
    "C/M/S2", "C/G",    "C/N",     "V/M/S2", "V/M/S",    "V/M",       "V/G",    "V/I/S",
    "V/I",    "V/P",    "V/P_S",   "V/P_S2", "V/U",      "V/U_S",     "V/U_S2", "V/V",
    "V/V_S",  "V/V_S2", "C/PA",    "C/U",    "V/N",      "V/N_S",     "V/N_S2", "C/M/S2",
    "C/G",    "C/N",    "V/M/S2",  "V/M/S",  "V/M",      "V/G",       "V/IN/S", "V/IN",
    "V/PA",   "V/PA_S", "V/PA_S2", "V/UNIT", "V/UNIT_S", "V/UNIT_S2", "V/V",    "V/V_S",
    "V/V_S2", "C/PA",   "C/UNIT",  "V/N",    "V/N_S",    "V/N_S2",
};
// Catches a lost comma, which would silently join two neighbouring literals and shift the halves.
static_assert(std::size(kUnitNames) == 46);

constexpr sv kAuxFilterTypeShortForms[] = {
    "A_O",     "A_A_F",     "A_B_F",     "A_C_F",      "A_D_F",       "A_X_F",      "A_Z_F",
    "A_H_V_F", "A_D_F_C_F", "A_F_F_C_F", "A_E_F",      "A_F_F",       "A_G_F",      "A_H_F",
    "A_S_I_F", "A_D_I_F",   "A_S_1",     "A_S_2",      "A_S_3",       "A_S_4",      "A_S_5",
    "A_S_6",   "A_S_7",     "A_S_8",     "A_S_1_HP_F", "A_S_10_HP_F", "A_D_1_HP_F", "A_D_10_HP_F",
};
static_assert(std::size(kAuxFilterTypeShortForms) == 28);
constexpr sv kAuxFilterTypeLongForms[] = {
    "AUX_OFF",
    "AUX_A_FILTER",
    "AUX_B_FILTER",
    "AUX_C_FILTER",
    "AUX_D_FILTER",
    "AUX_X_FILTER",
    "AUX_Z_FILTER",
    "AUX_HUMAN_VIBRATION_FILTER",
    "AUX_DIFFUSE_FIELD_CORRECTION_FILTER",
    "AUX_FREE_FIELD_CORRECTION_FILTER",
    "AUX_E_FILTER",
    "AUX_F_FILTER",
    "AUX_G_FILTER",
    "AUX_H_FILTER",
    "AUX_SINGLE_INTEGRATION_FILTER",
    "AUX_DOUBLE_INTEGRATION_FILTER",
    "AUX_SPECIAL_1",
    "AUX_SPECIAL_2",
    "AUX_SPECIAL_3",
    "AUX_SPECIAL_4",
    "AUX_SPECIAL_5",
    "AUX_SPECIAL_6",
    "AUX_SPECIAL_7",
    "AUX_SPECIAL_8",
    // Spelled as the amplifiers answer them.
    "AUX_SINGLENTEGRATION_1_HP_FILTER",
    "AUX_SINGLENTEGRATION_10_HP_FILTER",
    "AUX_DOUBLENTEGRATION_1_HP_FILTER",
    "AUX_DOUBLENTEGRATION_10_HP_FILTER",
};
// Must equal the count of the short forms, since index 7 pairs "A_H_V_F" with
// "AUX_HUMAN_VIBRATION_FILTER". The check sees the count, not the order.
static_assert(std::size(kAuxFilterTypeLongForms) == 28);

} // namespace

std::span<const sv> OnOffNames() {
    return kOnOffNames;
}
std::span<const sv> HeaderLengthNames() {
    return kHeaderLengthNames;
}
std::span<const sv> UnitNames() {
    return kUnitNames;
}
std::span<const sv> AuxFilterTypeShortForms() {
    return kAuxFilterTypeShortForms;
}
std::span<const sv> AuxFilterTypeLongForms() {
    return kAuxFilterTypeLongForms;
}

} // namespace tq::line
