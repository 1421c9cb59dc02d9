#include "rv40/parser.h"

#include "line/answer_record.h"
#include "line/number_text.h"
#include "rv40/parser_tables.h"

namespace tq::rv40 {
namespace {

bool ReadChannel(line::AnswerCursor* cursor, ConfigurationAnswer::Channel* channel) {
    // Names that begin with A or N may come without quotes (AUX3, N_A_F_M).
    constexpr std::string_view kBareFirst = "AN";
    const CParserTables& tables = CParserTables::Instance();
    return cursor->ReadName(kBareFirst, &channel->channelType) &&
           tables.Table(Names::ChannelTypes).Contains(channel->channelType) &&
           cursor->ReadName(kBareFirst, &channel->auxFilter) &&
           tables.Table(Names::AuxModules).Contains(channel->auxFilter);
}

// The sixteen channels of a configuration record (texts by text(value)).
constexpr auto kFillChannels = [](tConfiguration* record, const ConfigurationAnswer& read,
                                  auto text) {
    record->number = read.number;
    for (std::size_t i = 0; i < read.channels.size(); ++i) {
        record->channels[i] = {text(read.channels[i].channelType),
                               text(read.channels[i].auxFilter)};
    }
};

} // namespace

bool ReadAllOverload(std::string_view answer, AllOverloadAnswer* masks) {
    std::string_view rest;
    if (!line::StripKeyword(answer, ":A_O ", ":ALL_OVERLOAD ", &rest)) {
        return false;
    }
    // The format "%i, %i": the comma right after the first number, then any
    // white space before the second.
    std::int32_t first = 0;
    if (!line::ScanInteger(&rest, &first)) {
        return false;
    }
    std::int32_t second = 0;
    if (!rest.starts_with(',') || (rest.remove_prefix(1), !line::ScanInteger(&rest, &second))) {
        *masks = {0, first};
        return true;
    }
    *masks = {first, second};
    return true;
}

std::string CheckIdentification(std::string_view answer) {
    // The quotes go before the type is taken from the end: ':ID "TQRv40B"' names a type as
    // well as ':ID TQRv40B' does.
    answer = answer.substr(0, answer.find('\n'));
    std::string text;
    for (const char c : answer) {
        if (c != '"') {
            text += c;
        }
    }
    constexpr std::size_t kTypeLength = 7;
    const std::string_view type =
        std::string_view(text).substr(text.size() - std::min(text.size(), kTypeLength));
    for (const std::string_view known : {"TQRv40A", "TQRv40B", "TQRv40C"}) {
        if (type == known) {
            return std::string(type);
        }
    }
    return "<Unknown>";
}

bool ReadConfiguration(std::string_view answer, ConfigurationAnswer* configuration) {
    ConfigurationAnswer read;
    std::string_view rest;
    if (!line::ReadConfigurationHead(answer, &read, &rest)) {
        return false;
    }
    // The number: its comma must come within 15 characters, and reading goes on
    // two characters after its start, so it is one character and its comma.
    constexpr std::size_t kNumberField = 15;
    const std::size_t comma = rest.substr(0, kNumberField).find(',');
    if (comma == std::string_view::npos) {
        return false;
    }
    read.number = line::AtoiValue(rest.substr(0, comma));
    line::AnswerCursor cursor(rest.substr(std::min<std::size_t>(2, rest.size())));
    for (ConfigurationAnswer::Channel& channel : read.channels) {
        if (!ReadChannel(&cursor, &channel)) {
            return false;
        }
    }
    *configuration = std::move(read);
    return true;
}

bool ParseConfiguration(std::string_view answer, tConfiguration* record) {
    return line::ParseConfigurationRecord<ConfigurationAnswer>(answer, record, ReadConfiguration,
                                                               kFillChannels, ClearConfiguration);
}

} // namespace tq::rv40
