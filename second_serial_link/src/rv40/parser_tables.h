#pragma once

#include "line/keyword_table.h"
#include "line/name_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tq::rv40 {

// The value-name tables of the second family's answers.
enum class Names : std::uint8_t {
    None,
    OnOff,
    YesNo,
    HeaderLength,
    Gains,
    LowerFrequencyLimits,
    Units,
    AuxModules,
    ChannelTypes,
    AuxFilterTypes,
    ZudaPossibility, // only "function not implemented"
    NotAvailable,    // the serial-number texts beside digits
    Count
};

using line::ValueType;
using ValueSpec = line::ValueSpec<Names>;
using KeywordSpec = line::KeywordSpec<Names>;

enum class KeywordLevel { Amplifier, Channel };

// The channel a keyword before ":" selects: 1 to 16, kAllChannels, or 0 when
// it selects none (the line is then rejected).
std::int32_t SelectedChannel(std::string_view header);

// The second family's answer vocabulary, built once per process.
class CParserTables : public line::ProcessTables {
public:
    static const CParserTables& Instance();

    std::int32_t SelectChannel(std::string_view header) const { return SelectedChannel(header); }
    // The keyword's index at that level, or 0.
    int FindKeyword(KeywordLevel level, std::string_view text) const;
    // The type of value number valueNumber (1-based) of a keyword; from the third on: none.
    ValueSpec Value(KeywordLevel level, int index, int valueNumber) const;
    const line::NameTable& Table(Names table) const;
    const line::NameTable& KeywordTable(KeywordLevel level) const;

private:
    CParserTables();

    const line::KeywordTable<Names>& Keywords(KeywordLevel level) const;

    std::vector<std::string> auxModuleTexts_;
    std::vector<std::string_view> auxModules_;
    line::NameTable auxModuleTable_;
    std::vector<std::string_view> auxFilterTypes_;
    line::NameTable auxFilterTypeTable_;
    line::KeywordTable<Names> amplifierKeywords_;
    line::KeywordTable<Names> channelKeywords_;
};

} // namespace tq::rv40
