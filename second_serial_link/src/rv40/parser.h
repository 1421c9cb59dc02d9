#pragma once

#include "line/answer_grammar.h"
#include "line/answer_readers.h"
#include "line/answer_record.h"
#include "rv40/parser_tables.h"
#include "second_serial_link/rv40_records.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tq::rv40 {

// The second family's general answer parser; the readers below take the answer
// exactly as it arrived, with its line end, and read nothing beyond its length.
using CParser = line::KeywordAnswerParser<CParserTables, KeywordLevel, tQueryAnswer>;

// The status byte, the device status, the error answer and the template-line
// check read as in the first family.
using line::ReadDeviceStatus;
using line::ReadErrorAnswer;
using line::ReadStatusByte;
using line::TakeTemplateLine;

// The two overload masks of an all-overload answer.
struct AllOverloadAnswer {
    std::int32_t first = 0;
    std::int32_t second = 0;
};
// ":A_O 3, 5\n" gives 3 and 5; ":A_O 0x10\n" gives 0 and 16 (each number
// decimal, "0x" hexadecimal or "0" octal). False leaves *masks untouched.
bool ReadAllOverload(std::string_view answer, AllOverloadAnswer* masks);

// The identification text of an answer to "ID?": "TQRv40A", "TQRv40B" or "TQRv40C" when
// the answer ends with one of them (quoted or not, before its line end), otherwise
// "<Unknown>".
std::string CheckIdentification(std::string_view answer);

// The parsed answer of "CONF?".
struct ConfigurationAnswer : line::ConfigurationHead {
    struct Channel {
        std::string channelType;
        std::string auxFilter;
    };
    std::int32_t number = 0;
    std::array<Channel, kMaxChannels> channels;
};

// Reads a configuration answer; false leaves *configuration untouched.
bool ReadConfiguration(std::string_view answer, ConfigurationAnswer* configuration);
// Reads a configuration answer into a zeroed record (texts as new BSTRs). False
// leaves the record zeroed.
bool ParseConfiguration(std::string_view answer, tConfiguration* record);

} // namespace tq::rv40
