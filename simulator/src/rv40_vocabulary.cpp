/*
 * Holds the keyword and name tables for the sixteen-channel amplifiers and looks names up in them.
 * Each table is a function-local static, built on first use and then left unchanged, so the
 * references and pointers handed out stay valid. The keyword tables point to the name tables,
 * whose short and long forms are paired by index. FindKeyword searches the keywords of one level,
 * and AuxModuleFilters goes from a module name to its short form and from there to its list of
 * filters.
 */
#include "rv40_vocabulary.h"

#include "zelka_vocabulary.h"

#include <array>
#include <map>
#include <string>

namespace tq::sim::rv40 {
namespace {

const NameTable& YesNoNames() {
    static const NameTable table{{"N", "Y"}, {"NO", "YES"}};
    return table;
}
// The same index in both lists means the same gain: "GAIN_31_6" and "G_31_6" both stand at index
// 4. An entry added to one list alone would shift the pairs behind it.
const NameTable& Gains() {
    static const NameTable table{
        {"G_316M", "G_1", "G_3_16", "G_10", "G_31_6", "G_100"},
        {"GAIN_316M", "GAIN_1", "GAIN_3_16", "GAIN_10", "GAIN_31_6", "GAIN_100"}};
    return table;
}
const NameTable& LowerLimits() {
    static const NameTable table{{"F_0_1", "F_1"}, {"FREQUENCY_0_1HZ", "FREQUENCY_1HZ"}};
    return table;
}
// The first family's aux filters with "no aux filter mounted" in front.
} // namespace

// Copies the shared table behind the extra name. Both lists gain one entry in front, so the shared
// names keep their pairing, and the shared table itself is not changed.
const NameTable& AuxFilterNames() {
    static const NameTable table = [] {
        const NameTable& shared = zelka::AuxFilterNames();
        NameTable own{{"N_A_F_M"}, {"NO_AUX_FILTER_MOUNTED"}};
        own.shortForms.insert(own.shortForms.end(), shared.shortForms.begin(),
                              shared.shortForms.end());
        own.longForms.insert(own.longForms.end(), shared.longForms.begin(), shared.longForms.end());
        return own;
    }();
    return table;
}

namespace {

using K = Keyword;
using V = ValueKind;
constexpr Level kAmp = Level::Amplifier;
constexpr Level kChan = Level::Channel;

// The values after the kind are the name table, minimum, maximum, settable, initial value, setup
// group and read-back flag; those left out keep the defaults of Keyword. D_S_E, for example, takes
// 0 to 255, starts at "0" and belongs to no setup group. Special entries carry no range or names,
// because NormaliseSetting does not store them.
std::vector<Keyword> MakeAmplifierKeywords() {
    return {
        K{"A_O", "ALL_OVERLOAD", kAmp, V::Special},
        K{"A_V", "AMPLIFIER_VERSION", kAmp, V::Integer, nullptr, 0, 0, false, "3"},
        K{"CONF", "CONFIGURATION", kAmp, V::Special},
        K{"D_S", "DEVICE_STATUS", kAmp, V::Special},
        K{"D_S_E", "DEVICE_STATUS_ENABLE", kAmp, V::Integer, nullptr, 0, 255, true, "0"},
        K{"ERR", "ERROR", kAmp, V::Special},
        K{"HEA", "HEADER", kAmp, V::Names, &HeaderNames(), 0, 0, true, "S"},
        K{"ID", "IDENTIFY", kAmp, V::Special},
        K{"J_S", "JOB_STATUS", kAmp, V::Integer, nullptr, 0, 0, false, "0"},
        K{"M_P", "ZUDA_POSSIBILITY", kAmp, V::Special},
        K{"MUX", "MUX", kAmp, V::Integer, nullptr, 0, 16, true, "0", Group::Amplifier, true},
        K{"R_W", "RECALL_WORK", kAmp, V::Special},
        K{"S_B", "STATUS_BYTE", kAmp, V::Special},
        K{"T_O", "TACHO_OUTPUT", kAmp, V::OnOff, &OnOffNames(), 0, 0, true, "OF", Group::Amplifier,
          true},
        K{"R_S_U", "RECALL_SET_UP", kAmp, V::Special},
    };
}

// A_F starts at "A_O", a filter that every module in AuxModuleFilters offers, so the initial value
// suits whichever module is fitted. LU_C and I_F are in the transducer group and so stay as they
// are in a recall without the transducer setup; the other settings that are read back belong to
// the channel group.
std::vector<Keyword> MakeChannelKeywords() {
    const NameTable* onOff = &OnOffNames();
    constexpr Group kC = Group::Channel;
    constexpr Group kT = Group::Transducer;
    return {
        K{"A_F", "AUX_FILTER", kChan, V::Names, &AuxFilterNames(), 0, 0, true, "A_O", kC, true},
        K{"LU_C", "LUMIVO_CURRENT", kChan, V::OnOff, onOff, 0, 0, true, "O", kT, true},
        K{"EN", "ENABLE", kChan, V::Names, &YesNoNames(), 0, 0, true, "Y", kC, true},
        K{"G", "GAIN", kChan, V::Names, &Gains(), 0, 0, true, "G_1", kC, true},
        K{"I_F", "INPUT_FLOATING", kChan, V::OnOff, onOff, 0, 0, true, "OF", kT, true},
        K{"L_F_L", "LOWER_FREQUENCY_LIMIT", kChan, V::Names, &LowerLimits(), 0, 0, true, "F_1", kC,
          true},
        K{"M_S", "MEASUREMENT_STATUS", kChan, V::Special},
        K{"M_S_E", "MEASUREMENT_STATUS_ENABLE", kChan, V::Integer, nullptr, 0, 31, true, "0"},
        K{"M", "ZUDA", kChan, V::Special},
        // The transducer's own data, which the amplifier reads from it when identifying.
        K{"T_I", "TRANSDUCER_IDENTIFY", kChan, V::Special},
        K{"T_S", "TRANSDUCER_SENSITIVITY", kChan, V::Special},
        K{"T_S_N", "TRANSDUCER_SERIAL_NUMBER", kChan, V::Special},
        // The mode commands go without a value: "EN " enables the channel, "DI " disables it.
        K{"DI", "DISABLE", kChan, V::Special},
    };
}

} // namespace

const std::vector<Keyword>& Keywords(Level level) {
    // The amplifier table comes first to match the index chosen below.
    static const std::array<std::vector<Keyword>, 2> byLevel{MakeAmplifierKeywords(),
                                                             MakeChannelKeywords()};
    return byLevel[level == Level::Amplifier ? 0 : 1];
}

// A keyword of the other level is not found: "MUX" at channel level gives nullptr.
const Keyword* FindKeyword(std::string_view text, Level level) {
    return FindIn(Keywords(level), text);
}

// There are no long forms, so CanonicalName compares with the short ones alone.
const NameTable& ChannelTypeNames() {
    static const NameTable table{{"CC1", ""}, {}};
    return table;
}

const NameTable& AuxModuleNames() {
    static const NameTable table = [] {
        NameTable own{{"N_A_F_M"}, {"NO_AUX_FILTER_MOUNTED"}};
        // "AUX" names read the same in both forms, yet they go into both lists so that the indexes
        // still match behind the first entry. AUX0 lands at index 1 and AUX14 at index 15.
        for (int i = 0; i <= 14; ++i) {
            own.shortForms.push_back("AUX" + std::to_string(i));
            own.longForms.push_back("AUX" + std::to_string(i));
        }
        return own;
    }();
    return table;
}

const std::vector<std::string>& AuxModuleFilters(std::string_view module) {
    static const std::map<std::string, std::vector<std::string>, std::less<>> byModule = [] {
        std::map<std::string, std::vector<std::string>, std::less<>> table{
            // Without a module there is nothing to switch, but switching off is harmless.
            {"N_A_F_M", {"N_A_F_M", "A_O"}},
            {"AUX0", {"A_O", "A_A_F"}},
            {"AUX1", {"A_O", "A_A_F", "A_B_F", "A_C_F", "A_D_F"}},
            {"AUX2", {"A_O", "A_X_F", "A_Z_F"}},
            {"AUX3", {"A_O", "A_E_F", "A_F_F", "A_G_F", "A_H_F"}},
            {"AUX4", {"A_O", "A_S_I_F", "A_D_I_F"}},
            {"AUX5", {"A_O", "A_D_F_C_F"}},
            {"AUX6", {"A_O", "A_F_F_C_F"}}};
        // AUX7 to AUX14 carry one to eight special filters.
        for (int module = 7; module <= 14; ++module) {
            std::vector<std::string> filters{"A_O"};
            for (int special = 1; special <= module - 6; ++special) {
                filters.push_back("A_S_" + std::to_string(special));
            }
            table.emplace("AUX" + std::to_string(module), std::move(filters));
        }
        return table;
    }();
    static const std::vector<std::string> none;
    // The map is keyed by short forms, so "NO_AUX_FILTER_MOUNTED" first becomes "N_A_F_M". An
    // unknown name gives a null pointer, which must not reach find; the static empty list keeps
    // the returned reference valid.
    const std::string* canonical = CanonicalName(AuxModuleNames(), module);
    const auto it = canonical == nullptr ? byModule.end() : byModule.find(*canonical);
    return it == byModule.end() ? none : it->second;
}

} // namespace tq::sim::rv40
