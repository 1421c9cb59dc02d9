#pragma once

#include "line/answer_grammar.h"
#include "line/answer_readers.h"
#include "line/answer_record.h"
#include "serial_link/zelka_records.h"
#include "zelka/parser_tables.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tq::zelka {

// The first family's general answer parser; the readers below take the answer
// exactly as it arrived, with its line end, and read nothing beyond its length.
using CParser = line::KeywordAnswerParser<CParserTables, KeywordLevel, tQueryAnswer>;

using line::ReadDeviceStatus;
using line::ReadStatusByte;
// ":I_C_3:M_S 1\n" read for channel 3 gives 1; -1 for any other answer or channel.
std::int32_t ReadMeasurementStatus(std::string_view answer, std::int32_t channel);
// The amplifier's error number (0 for none) and text; -1 when unreadable.
std::int32_t ReadError(std::string_view answer, std::string* text);
// ":BAT O\n" gives 1, ":BAT OF\n" 0, anything else -1.
std::int32_t ReadBattery(std::string_view answer);
// Up to four peak values of channels 1 to 4; values not answered are 0. False
// when the answer is unreadable (the values read before the fault are kept).
bool ReadPeakHold(std::string_view answer, std::array<std::int16_t, kMaxChannels>* levels);

// The parsed answer of "CONF?".
struct ConfigurationAnswer : line::ConfigurationHead {
    struct Channel {
        std::string channelType;
        std::string auxFilter;
        std::int32_t number = 0;
        std::string calibrationDate;
    };
    std::int32_t channelCount = 0;
    std::array<Channel, kMaxChannels> channels;
};

// Reads a configuration answer; false leaves *configuration untouched.
bool ReadConfiguration(std::string_view answer, ConfigurationAnswer* configuration);
// Reads a configuration answer into a zeroed record (texts as new BSTRs, only
// the answered channels filled). False leaves the record zeroed.
bool ParseConfiguration(std::string_view answer, tConfiguration* record);

// The next template line of the remaining template text and whether it is valid.
line::TemplateLine CheckTemplateLine(std::string_view* remaining);

} // namespace tq::zelka
