/*
 * Supplies the fixed vocabulary of the chain: tables of value names and, per level, rows that tie
 * a keyword to its kind of value, its names or range and a text value. Name tables hold short and
 * long forms in two parallel lists, so entry n of one belongs to entry n of the other. Keyword
 * rows point at the name tables by address, which is why each table is a static inside a function:
 * it is built on the first call and stays in place afterwards. A lookup goes from FindKeyword
 * through Keywords, which picks the level, into the row list.
 */
#include "zelka_vocabulary.h"

#include <algorithm>

namespace tq::sim::zelka {
namespace {

// Crosses nine prefixes with six mantissas, the prefix as the outer loop, so the names run from
// O_S_1F upwards. Eight prefixes give 6 names each and G gives 2, which makes 50 entries in both
// lists.
NameTable MakeOutputSensitivities() {
    NameTable table;
    const char* mantissas[] = {"1", "3_16", "10", "31_6", "100", "316"};
    const char* prefixes[] = {"F", "P", "N", "U", "M", "", "K", "MA", "G"};
    // The test inside the loop wraps both sides in string_view because == on two const char* would
    // compare addresses, not text. Its break leaves the inner loop only, so G has to stay the last
    // prefix for the table to end there.
    for (const char* prefix : prefixes) {
        for (const char* mantissa : mantissas) {
            // The mantissa comes first: "3_16" with "K" gives O_S_3_16K and OUTPUT_SENS_3_16K. One
            // side must be a std::string, since two plain character pointers cannot be added.
            std::string tail = std::string(mantissa) + prefix;
            table.shortForms.push_back("O_S_" + tail);
            // Both pushes come before the check for the last name, so O_S_3_16G is still part of
            // the table.
            table.longForms.push_back("OUTPUT_SENS_" + tail);
            // Gigavolt sensitivities stop at 3.16.
            if (std::string_view(prefix) == "G" && std::string_view(mantissa) == "3_16")
                break;
        }
    }
    return table;
}

// Starts from 16 listed pairs, then appends 8 numbered and 4 high-pass names, 28 in all. A name
// added to one list needs its partner at the same place in the other, or each pair after it
// shifts.
NameTable MakeAuxFilters() {
    NameTable table{
        {"A_O", "A_A_F", "A_B_F", "A_C_F", "A_D_F", "A_X_F", "A_Z_F", "A_H_V_F", "A_D_F_C_F",
         "A_F_F_C_F", "A_E_F", "A_F_F", "A_G_F", "A_H_F", "A_S_I_F", "A_D_I_F"},
        {"AUX_OFF", "AUX_A_FILTER", "AUX_B_FILTER", "AUX_C_FILTER", "AUX_D_FILTER", "AUX_X_FILTER",
         "AUX_Z_FILTER", "AUX_HUMAN_VIBRATION_FILTER", "AUX_DIFFUSE_FIELD_CORRECTION_FILTER",
         "AUX_FREE_FIELD_CORRECTION_FILTER", "AUX_E_FILTER", "AUX_F_FILTER", "AUX_G_FILTER",
         "AUX_H_FILTER", "AUX_SINGLE_INTEGRATION_FILTER", "AUX_DOUBLE_INTEGRATION_FILTER"}};
    // Gives A_S_1 to A_S_8 with AUX_SPECIAL_1 to AUX_SPECIAL_8, pushed in pairs so the lists stay
    // in step.
    for (int i = 1; i <= 8; ++i) {
        table.shortForms.push_back("A_S_" + std::to_string(i));
        table.longForms.push_back("AUX_SPECIAL_" + std::to_string(i));
    }
    // Short and long forms are appended by two separate loops here, so their order has to agree:
    // A_S_10_HP_F is second in this one and AUX_SINGLENTEGRATION_10_HP_FILTER second in the next.
    for (const char* form : {"A_S_1_HP_F", "A_S_10_HP_F", "A_D_1_HP_F", "A_D_10_HP_F"})
        table.shortForms.push_back(form);
    // The amplifiers spell these long forms so.
    for (const char* form :
         {"AUX_SINGLENTEGRATION_1_HP_FILTER", "AUX_SINGLENTEGRATION_10_HP_FILTER",
          "AUX_DOUBLENTEGRATION_1_HP_FILTER", "AUX_DOUBLENTEGRATION_10_HP_FILTER"})
        table.longForms.push_back(form);
    return table;
}

// Sixteen names: the text for an empty slot, then AUX0 to AUX14. The long list stays empty because
// modules have one spelling.
NameTable MakeAuxModules() {
    NameTable table{{"NO AUX MOUNTED"}, {}};
    for (int i = 0; i <= 14; ++i)
        table.shortForms.push_back("AUX" + std::to_string(i));
    return table;
}

// One spelling per name, so the long list is empty. P0V must stay in it, as the POL_SUP row uses
// it as its value.
const NameTable& PolarisedSupplies() {
    static const NameTable table{{"P0V", "P200V", ""}, {}};
    return table;
}
// Values of C_I_C. The row's own value is OF, the first entry, paired with OFF.
const NameTable& ChargeInjections() {
    static const NameTable table{{"OF", "R", "E", "S"},
                                 {"OFF", "RESPONSE", "EXITATION", "STIMULUS"}};
    return table;
}
// Two fixed frequencies for C_I_F, whose row names F40H.
const NameTable& ChargeInjectionFrequencies() {
    static const NameTable table{{"F40H", "F1KH"}, {"F40HZ", "F1KHZ"}};
    return table;
}
// An underscore between digits stands for the decimal point, so F_0_1 pairs with FREQUENCY_0_1HZ.
// The last two entries name filters instead of a frequency.
const NameTable& LowerLimits() {
    static const NameTable table{{"F_0_1", "F_1", "F_10", "F_20", "F_A_F", "F_I_F"},
                                 {"FREQUENCY_0_1HZ", "FREQUENCY_1HZ", "FREQUENCY_10HZ",
                                  "FREQUENCY_20HZ", "FREQUENCY_A_FILTER",
                                  "FREQUENCY_INTENSITY_FILTER"}};
    return table;
}
// Same spelling rule as the lower limits: F_22_4K is 22.4 kHz. The U_F_L row relies on F_100K
// being present.
const NameTable& UpperLimits() {
    static const NameTable table{{"F_100", "F_1K", "F_3K", "F_10K", "F_22_4K", "F_30K", "F_100K"},
                                 {"FREQUENCY_100HZ", "FREQUENCY_1KHZ", "FREQUENCY_3KHZ",
                                  "FREQUENCY_10KHZ", "FREQUENCY_22_4KHZ", "FREQUENCY_30KHZ",
                                  "FREQUENCY_100KHZ"}};
    return table;
}
// The state is part of the name here, so M_R_FI needs its own table and cannot share the plain
// on/off names.
const NameTable& ResonanceFilters() {
    static const NameTable table{{"F_50K_ON", "F_50K_OF"},
                                 {"FREQUENCY_50KHZ_ON", "FREQUENCY_50KHZ_OFF"}};
    return table;
}
// Voltages, currents and the automatic choice share one list, since SUP takes exactly one of them.
const NameTable& Supplies() {
    static const NameTable table{
        {"S_14V", "S_40V", "S_4MA", "S_10MA", "S_A"},
        {"SUPPLY_14V", "SUPPLY_40V", "SUPPLY_4MA", "SUPPLY_10MA", "SUPPLY_AUTOS"}};
    return table;
}
// The maker function runs once, on the first call; later calls return the same table.
const NameTable& OutputSensitivities() {
    static const NameTable table = MakeOutputSensitivities();
    return table;
}
// Used by the A_F row below and, through AuxFilterNames, by callers outside this unnamed
// namespace.
const NameTable& AuxFilters() {
    static const NameTable table = MakeAuxFilters();
    return table;
}

using K = Keyword;
using V = ValueKind;
constexpr Level kAmp = Level::Amplifier;
constexpr Level kChan = Level::Channel;

// Ranges that the installation's data file would hold are chosen wide enough for every
// value the programs send.
std::vector<Keyword> MakeAmplifierKeywords() {
    // The rows keep this address, so the table behind it must outlive them. A table function that
    // returned by value could not be used this way.
    const NameTable* onOff = &OnOffNames();
    return {
        K{"A_C_N", "ASSIGN_CHANNEL_NUMBERS", kAmp, V::Integer, nullptr, 0, 99, true, "0"},
        K{"BAT", "BATTERY", kAmp, V::Special},
        K{"B_C_F", "BATTERY_CHARGE_FUNCTION", kAmp, V::OnOff, onOff, 0, 0, true, "OF"},
        K{"B_A_T", "BATTERY_ALARM_TIME", kAmp, V::Integer, nullptr, 0, 999, true, "10"},
        K{"B_C_L", "BATTERY_CAPACITY_LEFT", kAmp, V::Integer, nullptr, 0, 0, false, "100"},
        K{"B_C_T_L", "BATTERY_CHARGE_TIME_LEFT", kAmp, V::Integer, nullptr, 0, 0, false, "0"},
        K{"B_C_C", "BATTERY_CYCLE_COUNT", kAmp, V::Integer, nullptr, 0, 0, false, "0"},
        K{"B_T_L", "BATTERY_TIME_LEFT", kAmp, V::Integer, nullptr, 0, 0, false, "600"},
        K{"CONF", "CONFIGURATION", kAmp, V::Special},
        K{"D_S", "DEVICE_STATUS", kAmp, V::Special},
        K{"D_S_E", "DEVICE_STATUS_ENABLE", kAmp, V::Integer, nullptr, 0, 255, true, "0"},
        K{"D_B_L", "DISPLAY_BACK_LIGHTING", kAmp, V::OnOff, onOff, 0, 0, true, "O",
          Group::Amplifier, true},
        K{"D_C", "DISPLAY_CONTRAST", kAmp, V::Integer, nullptr, 0, 100, true, "50",
          Group::Amplifier, true},
        K{"ERR", "ERROR", kAmp, V::Special},
        K{"HEA", "HEADER", kAmp, V::Names, &HeaderNames(), 0, 0, true, "S"},
        K{"IDEN", "IDENTIFY", kAmp, V::Special},
        K{"J_S", "JOB_STATUS", kAmp, V::Integer, nullptr, 0, 0, false, "0"},
        K{"KEY", "KEY", kAmp, V::Integer, nullptr, 0, 99, true, "0"},
        K{"L_N", "LOW_NOISE", kAmp, V::OnOff, onOff, 0, 0, true, "OF", Group::Amplifier},
        K{"P_M", "PEAK_METER", kAmp, V::OnOff, onOff, 0, 0, true, "OF"},
        K{"P_H", "PEAK_HOLD", kAmp, V::Special},
        K{"P_H_R", "PEAK_HOLD_RESET", kAmp, V::Special},
        K{"POL_SUP", "POL_SUPPLY", kAmp, V::Names, &PolarisedSupplies(), 0, 0, true, "P0V",
          Group::Amplifier, true},
        K{"POW_S", "POWER_SAVE", kAmp, V::OnOff, onOff, 0, 0, true, "OF", Group::Amplifier},
        K{"R_W", "RECALL_WORK", kAmp, V::Special},
        K{"REM", "REMOTE", kAmp, V::OnOff, onOff, 0, 0, true, "OF"},
        K{"S_B", "STATUS_BYTE", kAmp, V::Special},
        K{"R_I_T_S", "RECALL_INCLUDING_TRANS_SETUP", kAmp, V::Special},
        K{"S_S_U", "STORE_SET_UP", kAmp, V::Special},
        K{"R_S_U", "RECALL_SET_UP", kAmp, V::Special},
        K{"MLA", "ZUDA", kAmp, V::Special},
        K{"M_P", "ZUDA_POSSIBILITY", kAmp, V::Special},
    };
}

// Builds the rows for one channel. T_S is the one row that takes a number with a unit, and its
// text value "1,C/M/S2" parts the two with a comma. Rows of kind Special stop after the kind and
// leave the remaining members to Keyword's own defaults.
std::vector<Keyword> MakeChannelKeywords() {
    const NameTable* onOff = &OnOffNames();
    // These two groups split the settings of a channel from those that belong to its transducer:
    // O_S and the filters are in the first, T_S and C_L in the second. Rows such as M_S_E name no
    // group.
    constexpr Group kC = Group::Channel;
    constexpr Group kT = Group::Transducer;
    return {
        K{"A_C", "APPLICATION_CORRECTION", kChan, V::Real, nullptr, 0.001, 1000, true, "1", kT,
          true},
        K{"A_F", "AUX_FILTER", kChan, V::Names, &AuxFilters(), 0, 0, true, "A_O", kC, true},
        K{"C_L", "CABLE_LENGTH", kChan, V::Integer, nullptr, 0, 9999, true, "0", kT, true},
        K{"C_I_C", "CHARGE_INJECTION_CALIBRATE", kChan, V::Names, &ChargeInjections(), 0, 0, true,
          "OF", kT, true},
        K{"C_I_F", "CHARGE_INJECTION_FREQUENCY", kChan, V::Names, &ChargeInjectionFrequencies(), 0,
          0, true, "F40H", kT, true},
        K{"LU_V", "LUMIVO_VOLTAGE", kChan, V::OnOff, onOff, 0, 0, true, "OF", kT, true},
        K{"I_F", "INPUT_FLOATING", kChan, V::OnOff, onOff, 0, 0, true, "O", kT, true},
        K{"L_F_L", "LOWER_FREQUENCY_LIMIT", kChan, V::Names, &LowerLimits(), 0, 0, true, "F_1", kC,
          true},
        K{"M_S", "MEASUREMENT_STATUS", kChan, V::Special},
        K{"M_S_E", "MEASUREMENT_STATUS_ENABLE", kChan, V::Integer, nullptr, 0, 31, true, "0"},
        K{"M_I_F", "MOUNTED_IMPULSE_FREQUENCY", kChan, V::Real, nullptr, 0, 1e6, true, "0", kT,
          true},
        K{"M_R_F", "MOUNTED_RESONANCE_FREQUENCY", kChan, V::Special},
        K{"O_F", "OUTPUT_FLOATING", kChan, V::OnOff, onOff, 0, 0, true, "OF", kC, true},
        K{"O_S", "OUTPUT_SENSITIVITY", kChan, V::Names, &OutputSensitivities(), 0, 0, true,
          "O_S_1M", kC, true},
        K{"R_G", "REFERENCE_GENERATOR", kChan, V::OnOff, onOff, 0, 0, true, "OF", kC},
        K{"SUP", "SUPPLY", kChan, V::Names, &Supplies(), 0, 0, true, "S_4MA", kT, true},
        K{"T_G", "TEST_GENERATOR", kChan, V::OnOff, onOff, 0, 0, true, "OF", kC},
        K{"T_S", "TRANSDUCER_SENSITIVITY", kChan, V::RealWithUnits, &UnitNames(), 1e-15, 1e9, true,
          "1,C/M/S2", kT, true},
        K{"U_F_L", "UPPER_FREQUENCY_LIMIT", kChan, V::Names, &UpperLimits(), 0, 0, true, "F_100K",
          kC, true},
        K{"C_V", "CCS_VOLTAGE", kChan, V::OnOff, onOff, 0, 0, true, "OF", kC},
        K{"M_R_FI", "MOUNTED_RESONANCE_FILTER", kChan, V::Names, &ResonanceFilters(), 0, 0, true,
          "F_50K_OF", kC},
        K{"M", "ZUDA", kChan, V::Special},
        K{"T_I", "TRANSDUCER_IDENTIFY", kChan, V::Text, nullptr, 0, 0, true, "USER", kT, true},
    };
}

} // namespace

// Four input types, each plain and with _L. They have no long forms.
const NameTable& ChannelTypeNames() {
    static const NameTable table{{"C1", "P1", "CC1", "I1", "C1_L", "P1_L", "CC1_L", "I1_L"}, {}};
    return table;
}
const NameTable& AuxModuleNames() {
    static const NameTable table = MakeAuxModules();
    return table;
}

// The first call builds both row lists, whichever level is asked for. Nothing changes them later,
// so references and row pointers stay valid until the program ends.
const std::vector<Keyword>& Keywords(Level level) {
    static const std::vector<Keyword> amplifier = MakeAmplifierKeywords();
    static const std::vector<Keyword> channel = MakeChannelKeywords();
    return level == Level::Amplifier ? amplifier : channel;
}

// The level matters because the two lists share a name: ZUDA is the long form of MLA for an
// amplifier and of M for a channel.
const Keyword* FindKeyword(std::string_view text, Level level) {
    return FindIn(Keywords(level), text);
}

// Hands out the very table the A_F row points at, so both see the same names.
const NameTable& AuxFilterNames() {
    return AuxFilters();
}

} // namespace tq::sim::zelka
