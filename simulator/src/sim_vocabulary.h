#pragma once

// How the simulated amplifiers of both families describe their keywords and value names:
// short and long forms, the value domain of each setting, and the names both families use.

#include <string>
#include <string_view>
#include <vector>

namespace tq::sim {

struct NameTable {
    std::vector<std::string> shortForms;
    std::vector<std::string> longForms; // empty: the long forms are the short ones
};

enum class Level { Amplifier, Channel };

enum class ValueKind {
    OnOff,
    Names,
    Integer,
    Real,
    RealWithUnits, // a number followed by a units name, with or without a separator
    Text,
    Special, // answered or acted on by dedicated code
};

// Which stored setup part a setting belongs to: a recall without the transducer setup
// leaves the transducer group alone.
enum class Group { None, Amplifier, Channel, Transducer };

struct Keyword {
    std::string_view shortForm;
    std::string_view longForm;
    Level level;
    ValueKind kind;
    const NameTable* names = nullptr;
    double min = 0;
    double max = 0;
    bool settable = false;
    std::string_view initial = {}; // value after power-up and in the factory setup
    Group group = Group::None;
    bool readBack = false; // part of the read-back answer
};

// The keyword of a table whose short or long form is text, or nullptr.
const Keyword* FindIn(const std::vector<Keyword>& table, std::string_view text);

// The short form of a value name (given in either form), or nullptr.
const std::string* CanonicalName(const NameTable& table, std::string_view text);

// The stored form of a command value for a setting (a number as the amplifier formats it,
// a name in its short form, a sensitivity with its units), or the error number.
struct SettingValue {
    std::string stored;
    int error = 0;
};
// previous is the setting's stored form, whose units a sensitivity without units keeps.
SettingValue NormaliseSetting(const Keyword& keyword, std::string_view value,
                              const std::string& previous);

const NameTable& OnOffNames();
const NameTable& HeaderNames();
const NameTable& UnitNames();

} // namespace tq::sim
