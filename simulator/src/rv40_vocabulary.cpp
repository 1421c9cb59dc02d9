#include "rv40_vocabulary.h"

#include "zelka_vocabulary.h"

#include <array>
#include <string>

namespace tq::sim::rv40 {
namespace {

const NameTable& YesNoNames() {
    static const NameTable table{{"N", "Y"}, {"NO", "YES"}};
    return table;
}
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
const NameTable& AuxFilters() {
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

using K = Keyword;
using V = ValueKind;
constexpr Level kAmp = Level::Amplifier;
constexpr Level kChan = Level::Channel;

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

std::vector<Keyword> MakeChannelKeywords() {
    const NameTable* onOff = &OnOffNames();
    constexpr Group kC = Group::Channel;
    constexpr Group kT = Group::Transducer;
    return {
        K{"A_F", "AUX_FILTER", kChan, V::Names, &AuxFilters(), 0, 0, true, "A_O", kC, true},
        K{"LU_C", "LUMIVO_CURRENT", kChan, V::OnOff, onOff, 0, 0, true, "O", kT, true},
        K{"EN", "ENABLE", kChan, V::Names, &YesNoNames(), 0, 0, true, "Y", kC, true},
        K{"G", "GAIN", kChan, V::Names, &Gains(), 0, 0, true, "G_1", kC, true},
        K{"I_F", "INPUT_FLOATING", kChan, V::OnOff, onOff, 0, 0, true, "OF", kT, true},
        K{"L_F_L", "LOWER_FREQUENCY_LIMIT", kChan, V::Names, &LowerLimits(), 0, 0, true, "F_1", kC,
          true},
        K{"M_S", "MEASUREMENT_STATUS", kChan, V::Special},
        K{"M_S_E", "MEASUREMENT_STATUS_ENABLE", kChan, V::Integer, nullptr, 0, 31, true, "0"},
        K{"M", "ZUDA", kChan, V::Special},
        K{"T_I", "TRANSDUCER_IDENTIFY", kChan, V::Text, nullptr, 0, 0, true, "N_A", kT},
        K{"T_S", "TRANSDUCER_SENSITIVITY", kChan, V::RealWithUnits, &UnitNames(), 1e-15, 1e9, true,
          "1,V/N", kT, true},
        K{"T_S_N", "TRANSDUCER_SERIAL_NUMBER", kChan, V::Text, nullptr, 0, 0, true, "N_A", kT},
    };
}

} // namespace

const std::vector<Keyword>& Keywords(Level level) {
    static const std::array<std::vector<Keyword>, 2> byLevel{MakeAmplifierKeywords(),
                                                             MakeChannelKeywords()};
    return byLevel[level == Level::Amplifier ? 0 : 1];
}

const Keyword* FindKeyword(std::string_view text, Level level) {
    return FindIn(Keywords(level), text);
}

const NameTable& ChannelTypeNames() {
    static const NameTable table{{"CC1", ""}, {}};
    return table;
}

const NameTable& AuxModuleNames() {
    static const NameTable table = [] {
        NameTable own{{"N_A_F_M"}, {"NO_AUX_FILTER_MOUNTED"}};
        for (int i = 0; i <= 14; ++i) {
            own.shortForms.push_back("AUX" + std::to_string(i));
            own.longForms.push_back("AUX" + std::to_string(i));
        }
        return own;
    }();
    return table;
}

} // namespace tq::sim::rv40
