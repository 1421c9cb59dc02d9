/*
 * Supplies the words the answer parser recognises and says how the value behind each keyword is to
 * be converted. FindKeyword turns a keyword into an index at its level, Value turns that index
 * into a type and a name table, and FindName looks the value up in that table. The word lists are
 * constants, except the output sensitivities and aux filter types, which are put together at
 * construction. Parsers share one constant instance, so nothing changes after it is built.
 */
#include "zelka/parser_tables.h"

#include "line/shared_names.h"

#include <span>

namespace tq::zelka {
namespace {

using line::NameTable;
using sv = std::string_view;

// These name the usual value kinds so that the keyword rows stay readable; all but kOnOff carry
// Names::None, as they need no table of names.
constexpr ValueSpec kNone{};
constexpr ValueSpec kInteger{ValueType::Integer, Names::None};
constexpr ValueSpec kReal{ValueType::Real, Names::None};
constexpr ValueSpec kSpecial{ValueType::Special, Names::None};
constexpr ValueSpec kConfiguration{ValueType::Configuration, Names::None};
constexpr ValueSpec kError{ValueType::Error, Names::None};
constexpr ValueSpec kOnOff{ValueType::Name, Names::OnOff};

// Builds the kind for a value that must come from the given table, so a row names both its type
// and its table in one place.
constexpr ValueSpec NameOf(Names names) {
    return {ValueType::Name, names};
}

// Short forms fill the first half and long forms the second, in the same channel order. I_C_3 is
// third and INTERNAL_CHANNEL_3 seventh, four places on, and both stand for channel 3.
constexpr sv kHeaderKeywords[] = {
    "I_C_1",
    "I_C_2",
    "I_C_3",
    "I_C_4",
    "INTERNAL_CHANNEL_1",
    "INTERNAL_CHANNEL_2",
    "INTERNAL_CHANNEL_3",
    "INTERNAL_CHANNEL_4",
};

// Each row gives the short form, the long form and the kinds of the first and second value. No
// amplifier keyword has a convertible second value. Kinds such as kSpecial, kError and
// kConfiguration leave the value to a dedicated reader: BAT is converted here as on or off, while
// the values of P_H_R are left to ReadPeakHold.
constexpr KeywordSpec kAmplifierKeywords[] = {
    {"A_C_N", "ASSIGN_CHANNEL_NUMBERS", kInteger, kNone},
    {"BAT", "BATTERY", kOnOff, kNone},
    {"B_C_F", "BATTERY_CHARGE_FUNCTION", kOnOff, kNone},
    {"B_A_T", "BATTERY_ALARM_TIME", kInteger, kNone},
    {"B_C_L", "BATTERY_CAPACITY_LEFT", kInteger, kNone},
    {"B_C_T_L", "BATTERY_CHARGE_TIME_LEFT", kSpecial, kNone},
    {"B_C_C", "BATTERY_CYCLE_COUNT", kInteger, kNone},
    {"B_T_L", "BATTERY_TIME_LEFT", kInteger, kNone},
    {"CONF", "CONFIGURATION", kConfiguration, kNone},
    {"D_S", "DEVICE_STATUS", kInteger, kNone},
    {"D_S_E", "DEVICE_STATUS_ENABLE", kInteger, kNone},
    {"D_B_L", "DISPLAY_BACK_LIGHTING", kOnOff, kNone},
    {"D_C", "DISPLAY_CONTRAST", kInteger, kNone},
    {"ERR", "ERROR", kError, kNone},
    {"HEA", "HEADER", NameOf(Names::HeaderLength), kNone},
    // A name without table: the identification is never converted here.
    {"IDEN", "IDENTIFY", NameOf(Names::None), kNone},
    {"J_S", "JOB_STATUS", kInteger, kNone},
    {"KEY", "KEY", kSpecial, kNone},
    {"L_N", "LOW_NOISE", kOnOff, kNone},
    {"P_M", "PEAK_METER", kSpecial, kNone},
    {"P_H", "PEAK_HOLD", kSpecial, kNone},
    {"P_H_R", "PEAK_HOLD_RESET", kSpecial, kNone},
    {"POL_SUP", "POL_SUPPLY", NameOf(Names::PolarisedSupply), kNone},
    {"POW_S", "POWER_SAVE", kOnOff, kNone},
    {"R_W", "RECALL_WORK", kConfiguration, kNone},
    {"REM", "REMOTE", kOnOff, kNone},
    {"S_B", "STATUS_BYTE", kInteger, kNone},
    {"R_I_T_S", "RECALL_INCLUDING_TRANS_SETUP", kOnOff, kNone},
    {"S_S_U", "STORE_SET_UP", kOnOff, kNone},
    {"R_S_U", "RECALL_SET_UP", kInteger, kNone},
    {"MLA", "ZUDA", kNone, kNone},
    {"M_P", "ZUDA_POSSIBILITY", kNone, kNone},
};
// Adding or dropping a row stops the build until this number is changed too, a reminder that rows
// are addressed by index.
static_assert(std::size(kAmplifierKeywords) == 32);

// Some settings here carry two values: T_S is a real number followed by a unit, O_S a sensitivity
// name followed by a unit. T_I is kept as whatever text arrives, since no table could list it.
constexpr KeywordSpec kChannelKeywords[] = {
    {"A_C", "APPLICATION_CORRECTION", kReal, kNone},
    {"A_F", "AUX_FILTER", NameOf(Names::AuxFilterTypes), kNone},
    {"C_L", "CABLE_LENGTH", kInteger, kNone},
    {"C_I_C", "CHARGE_INJECTION_CALIBRATE", NameOf(Names::ChargeInjection), kNone},
    {"C_I_F", "CHARGE_INJECTION_FREQUENCY", NameOf(Names::ChargeInjectionFrequency), kNone},
    {"LU_V", "LUMIVO_VOLTAGE", kOnOff, kNone},
    {"I_F", "INPUT_FLOATING", kOnOff, kNone},
    {"L_F_L", "LOWER_FREQUENCY_LIMIT", NameOf(Names::LowerFrequencyLimits), kNone},
    {"M_S", "MEASUREMENT_STATUS", kInteger, kNone},
    {"M_S_E", "MEASUREMENT_STATUS_ENABLE", kInteger, kNone},
    // The second value is a name without table, so it is never converted.
    {"M_I_F", "MOUNTED_IMPULSE_FREQUENCY", kReal, NameOf(Names::None)},
    {"M_R_F", "MOUNTED_RESONANCE_FREQUENCY", kReal, kNone},
    {"O_F", "OUTPUT_FLOATING", kOnOff, kNone},
    {"O_S", "OUTPUT_SENSITIVITY", NameOf(Names::OutputSensitivities), NameOf(Names::Units)},
    {"R_G", "REFERENCE_GENERATOR", kOnOff, kNone},
    {"SUP", "SUPPLY", NameOf(Names::Supplies), kNone},
    {"T_G", "TEST_GENERATOR", kOnOff, kNone},
    {"T_S", "TRANSDUCER_SENSITIVITY", kReal, NameOf(Names::Units)},
    {"U_F_L", "UPPER_FREQUENCY_LIMIT", NameOf(Names::UpperFrequencyLimits), kNone},
    {"C_V", "CCS_VOLTAGE", kOnOff, kNone},
    {"M_R_FI", "MOUNTED_RESONANCE_FILTER", NameOf(Names::ResonanceFilter), kNone},
    {"M", "ZUDA", kSpecial, kNone},
    {"T_I", "TRANSDUCER_IDENTIFY", {ValueType::AnyText, Names::None}, kNone},
};
// Guards the row count in the same way as for the amplifier keywords.
static_assert(std::size(kChannelKeywords) == 23);

constexpr sv kPolarisedSupplyNames[] = {"P0V", "P200V", ""};
// Short and long forms again take one half each, so R and RESPONSE are four places apart. The
// entries are the very words looked up, EXITATION included; another spelling changes which answers
// are recognised.
constexpr sv kChargeInjectionNames[] = {"OF",  "R",        "E",         "S",
                                        "OFF", "RESPONSE", "EXITATION", "STIMULUS"};
constexpr sv kChargeInjectionFrequencyNames[] = {"F40H", "F1KH", "F40HZ", "F1KHZ"};
// An underscore between digits stands for the decimal point: F_0_1 and FREQUENCY_0_1HZ both mean
// 0.1 Hz. The two halves must keep the same order, or a short form and its long form no longer
// correspond.
constexpr sv kLowerFrequencyLimitNames[] = {
    "F_0_1",
    "F_1",
    "F_10",
    "F_20",
    "F_A_F",
    "F_I_F",
    "FREQUENCY_0_1HZ",
    "FREQUENCY_1HZ",
    "FREQUENCY_10HZ",
    "FREQUENCY_20HZ",
    "FREQUENCY_A_FILTER",
    "FREQUENCY_INTENSITY_FILTER",
};
// Seven short forms, then seven long ones: F_22_4K is fifth and FREQUENCY_22_4KHZ twelfth.
constexpr sv kUpperFrequencyLimitNames[] = {
    "F_100",
    "F_1K",
    "F_3K",
    "F_10K",
    "F_22_4K",
    "F_30K",
    "F_100K",
    "FREQUENCY_100HZ",
    "FREQUENCY_1KHZ",
    "FREQUENCY_3KHZ",
    "FREQUENCY_10KHZ",
    "FREQUENCY_22_4KHZ",
    "FREQUENCY_30KHZ",
    "FREQUENCY_100KHZ",
};
constexpr sv kResonanceFilterNames[] = {"F_50K_ON", "F_50K_OF", "FREQUENCY_50KHZ_ON",
                                        "FREQUENCY_50KHZ_OFF"};
// Five short forms, then their five long forms; a new supply needs an entry at the same place in
// both halves.
constexpr sv kSupplyNames[] = {
    "S_14V",      "S_40V",      "S_4MA",      "S_10MA",      "S_A",
    "SUPPLY_14V", "SUPPLY_40V", "SUPPLY_4MA", "SUPPLY_10MA", "SUPPLY_AUTOS",
};
// ReadChannel rejects a configuration whose module is not listed here. The text for no module is
// an entry of its own, so a channel without one still passes.
constexpr sv kAuxModuleNames[] = {
    "NO AUX MOUNTED", "AUX0", "AUX1",  "AUX2",  "AUX3",  "AUX4",  "AUX5",  "AUX6", "AUX7",
    "AUX8",           "AUX9", "AUX10", "AUX11", "AUX12", "AUX13", "AUX14", "",
};
// Also checked by ReadChannel: an unlisted channel type makes the whole configuration answer
// unreadable.
constexpr sv kChannelTypeNames[] = {"C1", "P1", "CC1", "I1", "C1_L", "P1_L", "CC1_L", "I1_L", ""};

// Output sensitivities: a mantissa and a prefix letter, the prefix G with the
// first two mantissas only.
std::vector<std::string> OutputSensitivityTexts() {
    constexpr sv kMantissas[] = {"1", "3_16", "10", "31_6", "100", "316"};
    constexpr sv kPrefixes[] = {"F", "P", "N", "U", "M", "", "K", "MA", "G"};
    std::vector<std::string> texts;
    // The form is the outer loop, so all short texts come before the long ones. Each form gives 8
    // prefixes with 6 mantissas and G with 2, 50 texts in all and 100 for both. O_S_3_16P is the
    // eighth text, and OUTPUT_SENS_3_16P follows 50 places later as the fifty-eighth.
    for (const sv form : {sv("O_S_"), sv("OUTPUT_SENS_")}) {
        for (const sv prefix : kPrefixes) {
            // G stays the last prefix in both forms, so its shorter run shifts no other entry
            // within a form.
            const std::size_t mantissas = prefix == "G" ? 2 : std::size(kMantissas);
            for (std::size_t m = 0; m < mantissas; ++m) {
                texts.push_back(std::string(form) + std::string(kMantissas[m]) +
                                std::string(prefix));
            }
        }
    }
    return texts;
}

// The aux filter types: the shared short forms, then the long forms.
std::vector<std::string_view> AuxFilterTypeTexts() {
    std::vector<std::string_view> texts(line::AuxFilterTypeShortForms().begin(),
                                        line::AuxFilterTypeShortForms().end());
    texts.insert(texts.end(), line::AuxFilterTypeLongForms().begin(),
                 line::AuxFilterTypeLongForms().end());
    return texts;
}

} // namespace

const CParserTables& CParserTables::Instance() {
    // Built on the first call; the language makes that happen once even when several threads
    // arrive together, and the object then stays at one address.
    static const CParserTables tables;
    return tables;
}

CParserTables::CParserTables()
    : outputSensitivityTexts_(OutputSensitivityTexts()),
      outputSensitivities_(outputSensitivityTexts_.begin(), outputSensitivityTexts_.end()),
      auxFilterTypes_(AuxFilterTypeTexts()), headerTable_(kHeaderKeywords),
      amplifierKeywords_(kAmplifierKeywords), channelKeywords_(kChannelKeywords) {
    auto set = [this](Names names, std::span<const std::string_view> entries) {
        // The enumerator's value is the slot number, so the order of these calls does not matter.
        // Names::None is not set and keeps its default-made table; an enumerator added to Names
        // needs its own call here.
        tables_[static_cast<std::size_t>(names)] = NameTable(entries);
    };
    set(Names::OnOff, line::OnOffNames());
    set(Names::HeaderLength, line::HeaderLengthNames());
    set(Names::PolarisedSupply, kPolarisedSupplyNames);
    set(Names::ChargeInjection, kChargeInjectionNames);
    set(Names::ChargeInjectionFrequency, kChargeInjectionFrequencyNames);
    set(Names::LowerFrequencyLimits, kLowerFrequencyLimitNames);
    set(Names::UpperFrequencyLimits, kUpperFrequencyLimitNames);
    set(Names::ResonanceFilter, kResonanceFilterNames);
    set(Names::Supplies, kSupplyNames);
    set(Names::AuxModules, kAuxModuleNames);
    set(Names::ChannelTypes, kChannelTypeNames);
    set(Names::AuxFilterTypes, auxFilterTypes_);
    set(Names::OutputSensitivities, outputSensitivities_);
    set(Names::Units, line::UnitNames());
}

const line::NameTable& CParserTables::KeywordTable(KeywordLevel level) const {
    switch (level) {
    case KeywordLevel::Header:
        return headerTable_;
    case KeywordLevel::Amplifier:
        return amplifierKeywords_.Texts();
    case KeywordLevel::Channel:
        break;
    }
    // Stands for the channel level, which leaves the switch by its break.
    return channelKeywords_.Texts();
}

int CParserTables::FindKeyword(KeywordLevel level, std::string_view text) const {
    // The index counts within the given level only, so it must go to Value with that same level.
    return KeywordTable(level).Find(text);
}

ValueSpec CParserTables::Value(KeywordLevel level, int index, int valueNumber) const {
    switch (level) {
    case KeywordLevel::Amplifier:
        return amplifierKeywords_.Value(index, valueNumber);
    case KeywordLevel::Channel:
        return channelKeywords_.Value(index, valueNumber);
    case KeywordLevel::Header:
        break;
    }
    // A header is followed by another keyword, not by a value, so it has nothing to convert.
    return kNone;
}

const line::NameTable& CParserTables::Table(Names table) const {
    // The array has Names::Count slots, so passing Count itself throws std::out_of_range instead
    // of reading past the end.
    return tables_.at(static_cast<std::size_t>(table));
}

int CParserTables::FindName(Names table, std::string_view text) const {
    // A result of 0 means the text is not in the table, which is the test ReadChannel makes on
    // types and modules.
    return Table(table).Find(text);
}

} // namespace tq::zelka
