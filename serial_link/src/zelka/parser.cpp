/*
 * Reads single answers of the amplifier: measurement status, error, battery, peak values and
 * configuration. Each reader takes the whole answer, strips the keyword in its short or long form
 * and checks what is left, reporting a mismatch by -1 or false. ParseConfiguration builds on
 * ReadConfiguration, which calls ReadChannel for each channel and checks names against
 * CParserTables.
 */
#include "zelka/parser.h"

#include "line/answer_record.h"
#include "line/number_text.h"
#include "zelka/parser_tables.h"

namespace tq::zelka {
namespace {

bool ReadChannel(line::AnswerCursor* cursor, ConfigurationAnswer::Channel* channel) {
    const CParserTables& tables = CParserTables::Instance();
    // The order of the reads is the order of the fields in the answer. A name that is in no table
    // gives index 0 and rejects the channel; the half-filled channel does no harm, as
    // ReadConfiguration works on a local copy.
    if (!cursor->ReadQuotedName(&channel->channelType) ||
        tables.FindName(Names::ChannelTypes, channel->channelType) == 0 ||
        !cursor->ReadQuotedName(&channel->auxFilter) ||
        tables.FindName(Names::AuxModules, channel->auxFilter) == 0) {
        return false;
    }
    std::string number;
    if (!cursor->ReadQuotedNumber(&number)) {
        return false;
    }
    channel->number = line::AtoiValue(number);
    return cursor->ReadQuotedNumber(&channel->calibrationDate);
}

// The answered channels of a configuration record (texts by text(value)).
constexpr auto kFillChannels = [](tConfiguration* record, const ConfigurationAnswer& read,
                                  auto text) {
    // The count was limited to 1 to 4 by ReadConfiguration, which keeps the index below inside
    // both arrays.
    record->channelCount = read.channelCount;
    for (std::int32_t i = 0; i < read.channelCount; ++i) {
        const ConfigurationAnswer::Channel& channel = read.channels[static_cast<std::size_t>(i)];
        tChannelConfiguration& out = record->channels[i];
        out.channelType = text(channel.channelType);
        out.auxFilter = text(channel.auxFilter);
        out.number = channel.number;
        out.calibrationDate =
            text(channel.calibrationDate.empty() ? "No Calibration Date" : channel.calibrationDate);
    }
};

} // namespace

std::int32_t ReadMeasurementStatus(std::string_view answer, std::int32_t channel) {
    // The channel is compared as a single digit, so only 0 to 9 can be turned into one.
    if (channel < 0 || channel > 9) {
        return -1;
    }
    const char digit = static_cast<char>('0' + channel);
    for (const std::string_view header :
         {std::string_view(":I_C_"), std::string_view(":INTERNAL_CHANNEL_")}) {
        // The size test comes first because the digit behind the header is read next. For
        // ":I_C_3:M_S 1\n" the header takes 5 characters, the digit is at index 5, and ":M_S 1\n"
        // goes on to the status reader.
        if (answer.size() > header.size() && answer.starts_with(header) &&
            answer[header.size()] == digit) {
            return line::ReadStatusAnswer(answer.substr(header.size() + 1), ":M_S ",
                                          ":MEASUREMENT_STATUS ");
        }
    }
    return -1;
}

std::int32_t ReadError(std::string_view answer, std::string* text) {
    return line::ReadErrorAnswer(answer, text);
}

std::int32_t ReadBattery(std::string_view answer) {
    std::string_view rest;
    if (!line::StripKeyword(answer, ":BAT ", ":BATTERY ", &rest)) {
        return -1;
    }
    // The line end is part of the comparison: "O" without it, or "ON\n", gives -1.
    return rest == "O\n" ? 1 : rest == "OF\n" ? 0 : -1;
}

bool ReadPeakHold(std::string_view answer, std::array<std::int16_t, kMaxChannels>* levels) {
    // Done before anything is checked, so values of an earlier answer do not survive a false
    // result.
    levels->fill(0);
    std::string_view rest;
    if (!line::StripKeyword(answer, ":P_H_R ", ":PEAK_HOLD_RESET ", &rest)) {
        return false;
    }
    std::size_t start = 0;
    for (std::size_t channel = 0; channel < levels->size();) {
        std::size_t end = start;
        // Gathers one value up to its separator. For "12,-5\n" the first pass stores 12 and moves
        // start to 3, the second stores -5 and stops at the line end, leaving channels 3 and 4 at
        // 0.
        while (end < rest.size() && ((rest[end] >= '0' && rest[end] <= '9') || rest[end] == '-')) {
            ++end;
        }
        if (end >= rest.size() || (rest[end] != ',' && rest[end] != '\n')) {
            return false;
        }
        (*levels)[channel++] =
            static_cast<std::int16_t>(line::AtoiValue(rest.substr(start, end - start)));
        if (rest[end] == '\n') {
            return true;
        }
        start = end + 1;
    }
    return true;
}

bool ReadConfiguration(std::string_view answer, ConfigurationAnswer* configuration) {
    ConfigurationAnswer read;
    std::string_view rest;
    if (!line::ReadConfigurationHead(answer, &read, &rest)) {
        return false;
    }
    // After the head come the channel count, a comma, and that many channel groups.
    line::AnswerCursor cursor(rest);
    char count = 0;
    if (!cursor.TakeDigit('1', '4', &count) || !cursor.Take(',')) {
        return false;
    }
    read.channelCount = count - '0';
    for (std::int32_t channel = 0; channel < read.channelCount; ++channel) {
        if (!ReadChannel(&cursor, &read.channels[static_cast<std::size_t>(channel)])) {
            return false;
        }
    }
    *configuration = std::move(read);
    // The caller's object was replaced only now, after every channel had been read.
    return true;
}

bool ParseConfiguration(std::string_view answer, tConfiguration* record) {
    // The shared routine gets this family's three steps: reading the answer, filling the channels
    // and clearing the record.
    return line::ParseConfigurationRecord<ConfigurationAnswer>(answer, record, ReadConfiguration,
                                                               kFillChannels, ClearConfiguration);
}

line::TemplateLine CheckTemplateLine(std::string_view* remaining) {
    return line::TakeTemplateLine(remaining);
}

} // namespace tq::zelka
