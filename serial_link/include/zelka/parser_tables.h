#pragma once

#include "line/keyword_table.h"
#include "line/name_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tq::zelka {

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

using line::ValueType;
using ValueSpec = line::ValueSpec<Names>;
using KeywordSpec = line::KeywordSpec<Names>;

enum class KeywordLevel { Header, Amplifier, Channel };

// The first family's answer vocabulary, built once per process: it lives in the shared
// library TQZelkaTables, which the engine and the object model both use.
class __attribute__((visibility("default"))) CParserTables : public line::ProcessTables {
public:
    static const CParserTables& Instance();

    // The channel a header keyword selects, or 0.
    std::int32_t SelectChannel(std::string_view header) const {
        return FindKeyword(KeywordLevel::Header, header);
    }
    // The keyword's index at that level (the channel number for a header), or 0.
    int FindKeyword(KeywordLevel level, std::string_view text) const;
    // The type of value number valueNumber (1-based) of a keyword; from the third on: none.
    ValueSpec Value(KeywordLevel level, int index, int valueNumber) const;
    // The index of text in the table, or 0.
    int FindName(Names table, std::string_view text) const;
    const line::NameTable& Table(Names table) const;
    const line::NameTable& KeywordTable(KeywordLevel level) const;

private:
    CParserTables();

    std::vector<std::string> outputSensitivityTexts_;
    std::vector<std::string_view> outputSensitivities_;
    std::vector<std::string_view> auxFilterTypes_;
    std::array<line::NameTable, static_cast<std::size_t>(Names::Count)> tables_;
    line::NameTable headerTable_;
    line::KeywordTable<Names> amplifierKeywords_;
    line::KeywordTable<Names> channelKeywords_;
};

} // namespace tq::zelka
