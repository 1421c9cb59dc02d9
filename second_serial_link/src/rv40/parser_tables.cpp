/*
 * Holds the vocabulary of the answer parser: which keywords exist at amplifier and channel level,
 * what kind of value follows each, and which texts a named value may have. SelectedChannel reads
 * the channel from an answer's header. The tables live in one shared CParserTables object, reached
 * through Instance, and lookups go through it by keyword level or by Names value.
 */
#include "rv40/parser_tables.h"

#include "line/shared_names.h"
#include "second_serial_link/rv40_records.h"

#include <iterator>
#include <span>
#include <string>

namespace tq::rv40 {
namespace {

using line::NameTable;
using sv = std::string_view;

// For values that are not looked up by name; the second argument is for mixed types such as
// NameOrDigits, which also accept names from a table.
constexpr ValueSpec Of(ValueType type, Names names = Names::None) {
    return {type, names};
}
// For values that must be one of the texts in the given table.
constexpr ValueSpec NameOf(Names names) {
    return {ValueType::Name, names};
}

// Each row gives the short form, the long form, the first value and the second value; {} means
// there is no second value.
constexpr KeywordSpec kAmplifierKeywords[] = {
    {"A_O", "ALL_OVERLOAD", Of(ValueType::Special), {}},
    {"A_V", "AMPLIFIER_VERSION", Of(ValueType::Integer), {}},
    {"CONF", "CONFIGURATION", Of(ValueType::Configuration), {}},
    {"D_S", "DEVICE_STATUS", Of(ValueType::Integer), {}},
    {"D_S_E", "DEVICE_STATUS_ENABLE", Of(ValueType::Integer), {}},
    {"ERR", "ERROR", Of(ValueType::Error), {}},
    {"HEA", "HEADER", NameOf(Names::HeaderLength), {}},
    {"ID", "IDENTIFY", Of(ValueType::AnyText), {}},
    {"J_S", "JOB_STATUS", Of(ValueType::Integer), {}},
    {"M_P", "ZUDA_POSSIBILITY", NameOf(Names::ZudaPossibility), {}},
    {"MUX", "MUX", Of(ValueType::Integer), {}},
    {"R_W", "RECALL_WORK", Of(ValueType::Configuration), {}},
    {"S_B", "STATUS_BYTE", Of(ValueType::Integer), {}},
    {"T_O", "TACHO_OUTPUT", NameOf(Names::OnOff), {}},
};
// Stops the build when a row is added or lost without the count being changed too.
static_assert(std::size(kAmplifierKeywords) == 14);

// Same layout as above. T_S is the one row with a second value: a real number followed by its
// unit.
constexpr KeywordSpec kChannelKeywords[] = {
    {"A_F", "AUX_FILTER", NameOf(Names::AuxFilterTypes), {}},
    {"LU_C", "LUMIVO_CURRENT", NameOf(Names::OnOff), {}},
    {"EN", "ENABLE", NameOf(Names::YesNo), {}},
    {"G", "GAIN", NameOf(Names::Gains), {}},
    {"I_F", "INPUT_FLOATING", NameOf(Names::OnOff), {}},
    {"L_F_L", "LOWER_FREQUENCY_LIMIT", NameOf(Names::LowerFrequencyLimits), {}},
    {"M_S", "MEASUREMENT_STATUS", Of(ValueType::Integer), {}},
    {"M_S_E", "MEASUREMENT_STATUS_ENABLE", Of(ValueType::Integer), {}},
    {"M", "ZUDA", Of(ValueType::Special), {}},
    {"T_I", "TRANSDUCER_IDENTIFY", Of(ValueType::AnyText), {}},
    {"T_S", "TRANSDUCER_SENSITIVITY", Of(ValueType::Real), NameOf(Names::Units)},
    {"T_S_N", "TRANSDUCER_SERIAL_NUMBER", Of(ValueType::NameOrDigits, Names::NotAvailable), {}},
};
static_assert(std::size(kChannelKeywords) == 12);

// Short forms fill the first half and long forms the second, in the same order, as in the tables
// below. Keep both halves in step when adding a name.
constexpr sv kYesNoNames[] = {"N", "Y", "NO", "YES"};
// Six short forms, then six long ones: G_10 is at index 3 and GAIN_10 at 3 + 6 = 9.
constexpr sv kGainNames[] = {
    "G_316M",    "G_1",    "G_3_16",    "G_10",    "G_31_6",    "G_100",
    "GAIN_316M", "GAIN_1", "GAIN_3_16", "GAIN_10", "GAIN_31_6", "GAIN_100",
};
constexpr sv kLowerFrequencyLimitNames[] = {"F_0_1", "F_1", "FREQUENCY_0_1HZ", "FREQUENCY_1HZ"};
// An odd table: only whether a text is found matters.
constexpr sv kChannelTypeNames[] = {"CC1", ""};
constexpr sv kZudaPossibilityNames[] = {"F_N_I", "FUNCTION_NOT_IMPLEMENTED"};
constexpr sv kNotAvailableNames[] = {"N_A", "NOT_AVAILABLE"};

// The aux modules of the configuration answer: "no aux filter mounted", then
// AUX0 to AUX14, in both forms.
std::vector<std::string> AuxModuleTexts() {
    // Each half has 16 texts: N_A_F_M is at 0, AUX0 at 1 and AUX14 at 15, then
    // NO_AUX_FILTER_MOUNTED at 16 and AUX0 again at 17. The repeated AUX names keep the halves
    // equally long.
    std::vector<std::string> texts;
    for (const sv none : {sv("N_A_F_M"), sv("NO_AUX_FILTER_MOUNTED")}) {
        texts.emplace_back(none);
        for (int module = 0; module <= 14; ++module) {
            texts.push_back("AUX" + std::to_string(module));
        }
    }
    return texts;
}

// The shared aux filter types with "no aux filter mounted" in front of each half.
std::vector<sv> AuxFilterTypeTexts() {
    // These are views, not copies, so the shared forms must live as long as the table built from
    // them.
    std::vector<sv> texts{"N_A_F_M"};
    texts.insert(texts.end(), line::AuxFilterTypeShortForms().begin(),
                 line::AuxFilterTypeShortForms().end());
    texts.push_back("NO_AUX_FILTER_MOUNTED");
    texts.insert(texts.end(), line::AuxFilterTypeLongForms().begin(),
                 line::AuxFilterTypeLongForms().end());
    return texts;
}

// Plain comparisons work for negative char values too, where std::isdigit would need a cast first.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// Gives kAllChannels for a header that names all channels, 1 to kMaxChannels for a single channel,
// and 0 when the header selects none or its number is out of range.
std::int32_t SelectedChannel(std::string_view header) {
    if (header == "A_I_C" || header == "A_A_C" || header == "ALL_INTERNAL_CHANNELS" ||
        header == "ALL_AUXILIARY_CHANNELS") {
        return kAllChannels;
    }
    if (!header.starts_with("I_C_") && !header.starts_with("INTERNAL_CHANNEL_")) {
        return 0;
    }
    // The number is the digits among the last two characters; others there are skipped.
    std::int32_t channel = 0;
    // Both prefixes are longer than two characters, so size() - 2 cannot wrap. For "I_C_7" the
    // loop sees "_7" and gives 7; for "I_C_12" it gives 0 * 10 + 1 = 1, then 1 * 10 + 2 = 12.
    for (const char c : header.substr(header.size() - 2)) {
        if (IsDigit(c)) {
            channel = channel * 10 + (c - '0');
        }
    }
    return channel >= 1 && channel <= kMaxChannels ? channel : 0;
}

const CParserTables& CParserTables::Instance() {
    // A function-local static is built on first use, and the language makes that first use
    // thread-safe.
    static const CParserTables tables;
    return tables;
}

// The aux tables are built in steps: strings, views of them, then the name table. Members are
// initialised in the order the class declares them, so the strings must stay declared before the
// views. A copy of this object would hold views into the strings of the original.
CParserTables::CParserTables()
    : auxModuleTexts_(AuxModuleTexts()),
      auxModules_(auxModuleTexts_.begin(), auxModuleTexts_.end()), auxModuleTable_(auxModules_),
      auxFilterTypes_(AuxFilterTypeTexts()), auxFilterTypeTable_(auxFilterTypes_),
      amplifierKeywords_(kAmplifierKeywords), channelKeywords_(kChannelKeywords) {}

const line::KeywordTable<Names>& CParserTables::Keywords(KeywordLevel level) const {
    // A level other than Amplifier gets the channel keywords.
    return level == KeywordLevel::Amplifier ? amplifierKeywords_ : channelKeywords_;
}

int CParserTables::FindKeyword(KeywordLevel level, std::string_view text) const {
    return Keywords(level).Find(text);
}

ValueSpec CParserTables::Value(KeywordLevel level, int index, int valueNumber) const {
    // The index counts within this level's table, so it must come from a search at the same level.
    return Keywords(level).Value(index, valueNumber);
}

const line::NameTable& CParserTables::KeywordTable(KeywordLevel level) const {
    return Keywords(level).Texts();
}

const line::NameTable& CParserTables::Table(Names table) const {
    // These tables are the same for the whole process and are built on the first call. The two aux
    // tables are members instead, because their texts are put together in the constructor.
    static const NameTable kEmpty;
    static const NameTable kOnOff(line::OnOffNames());
    static const NameTable kYesNo(kYesNoNames);
    static const NameTable kHeaderLength(line::HeaderLengthNames());
    static const NameTable kGains(kGainNames);
    static const NameTable kLowerFrequencyLimits(kLowerFrequencyLimitNames);
    static const NameTable kUnits(line::UnitNames());
    static const NameTable kChannelTypes(kChannelTypeNames);
    static const NameTable kZudaPossibility(kZudaPossibilityNames);
    static const NameTable kNotAvailable(kNotAvailableNames);
    switch (table) {
    case Names::OnOff:
        return kOnOff;
    case Names::YesNo:
        return kYesNo;
    case Names::HeaderLength:
        return kHeaderLength;
    case Names::Gains:
        return kGains;
    case Names::LowerFrequencyLimits:
        return kLowerFrequencyLimits;
    case Names::Units:
        return kUnits;
    case Names::AuxModules:
        return auxModuleTable_;
    case Names::ChannelTypes:
        return kChannelTypes;
    case Names::AuxFilterTypes:
        return auxFilterTypeTable_;
    case Names::ZudaPossibility:
        return kZudaPossibility;
    case Names::NotAvailable:
        return kNotAvailable;
    // Listed by name rather than under a default, so a compiler that checks enum switches can
    // point out a newly added table. Both end at the empty table, which gives callers a valid
    // reference.
    case Names::None:
    case Names::Count:
        break;
    }
    return kEmpty;
}

} // namespace tq::rv40
