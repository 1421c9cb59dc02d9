#pragma once

// Keywords and value names the first-family amplifiers understand and answer with, in their
// short and long forms, with the value domain each setting accepts.

#include <string>
#include <string_view>
#include <vector>

namespace tq::sim::zelka {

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

const Keyword* FindKeyword(std::string_view text, Level level);
// Keywords of one level in table order.
const std::vector<Keyword>& Keywords(Level level);

// The short form of a value name (given in either form), or nullptr.
const std::string* CanonicalName(const NameTable& table, std::string_view text);

const NameTable& OnOffNames();
const NameTable& HeaderNames();
const NameTable& UnitNames();
const NameTable& ChannelTypeNames();
const NameTable& AuxModuleNames();

} // namespace tq::sim::zelka
