#pragma once

#include "line/name_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tq::zelka {

// How the general parser converts a keyword's value.
enum class ValueType : std::uint8_t {
    None,          // not converted; the keyword's further values are not read
    Name,          // must be an entry of the value's name table; kept as text
    AnyText,       // kept as text, whatever it reads
    Integer,       // 16-bit integer
    Real,          // double
    Error,         // read by the error reader only
    Configuration, // read by the configuration reader only
    Special,       // read by a dedicated reader only
};

// The value-name tables of the answers.
enum class Names : std::uint8_t {
    None,
    OnOff,
    HeaderLength,
    PolarisedSupply,
    ChargeInjection,
    ChargeInjectionFrequency,
    LowerFrequencyLimits,
    UpperFrequencyLimits,
    ResonanceFilter,
    Supplies,
    AuxModules,
    ChannelTypes,
    AuxFilterTypes,
    OutputSensitivities,
    Units,
    Count
};

struct ValueSpec {
    ValueType type = ValueType::None;
    Names names = Names::None;
};

struct KeywordSpec {
    std::string_view shortForm;
    std::string_view longForm;
    ValueSpec first;
    ValueSpec second;
};

enum class KeywordLevel { Header, Amplifier, Channel };

// The first family's answer vocabulary, built once per process.
class CParserTables {
public:
    static const CParserTables& Instance();

    // The keyword's index at that level (the channel number for a header), or 0.
    int FindKeyword(KeywordLevel level, std::string_view text) const;
    // The type of value number valueNumber (1-based) of a keyword; from the third on: none.
    ValueSpec Value(KeywordLevel level, int index, int valueNumber) const;
    // The index of text in the table, or 0.
    int FindName(Names table, std::string_view text) const;
    const line::NameTable& Table(Names table) const;
    const line::NameTable& KeywordTable(KeywordLevel level) const;

    CParserTables(const CParserTables&) = delete;
    CParserTables& operator=(const CParserTables&) = delete;

private:
    CParserTables();

    std::vector<std::string> outputSensitivityTexts_;
    std::vector<std::string_view> outputSensitivities_;
    std::vector<std::string_view> amplifierKeywords_;
    std::vector<std::string_view> channelKeywords_;
    std::array<line::NameTable, static_cast<std::size_t>(Names::Count)> tables_;
    line::NameTable headerTable_;
    line::NameTable amplifierTable_;
    line::NameTable channelTable_;
};

} // namespace tq::zelka
