#include "zelka/parser.h"

#include "line/number_text.h"
#include "zelka/parser_tables.h"

namespace tq::zelka {
namespace {

// The first family's keywords and records for the shared answer grammar.
class AnswerRecords final : public line::AnswerItems {
public:
    AnswerRecords(tQueryAnswer* block, std::int32_t capacity, std::int32_t* count)
        : tables_(CParserTables::Instance()), block_(block), capacity_(capacity), count_(count) {}

    void ResetChannel() override { channel_ = 0; }

    bool SelectChannel(std::string_view header) override {
        const int channel = tables_.FindKeyword(KeywordLevel::Header, header);
        if (channel == 0) {
            return false;
        }
        channel_ = channel;
        return true;
    }

    bool BeginKeyword(std::string_view keyword) override {
        level_ = channel_ == 0 ? KeywordLevel::Amplifier : KeywordLevel::Channel;
        index_ = tables_.FindKeyword(level_, keyword);
        keyword_ = keyword;
        return index_ != 0;
    }

    line::ValueVerdict Convert(std::size_t index, const std::string& value,
                               line::AnswerValue* out) override {
        const ValueSpec spec = tables_.Value(level_, index_, static_cast<int>(index) + 1);
        switch (spec.type) {
        case ValueType::Name:
            if (tables_.FindName(spec.names, value) == 0) {
                return line::ValueVerdict::Unconverted;
            }
            [[fallthrough]];
        case ValueType::AnyText:
            out->kind = line::AnswerValue::Kind::Text;
            out->text = value;
            return line::ValueVerdict::Converted;
        case ValueType::Integer:
            out->kind = line::AnswerValue::Kind::Integer;
            out->integer = static_cast<std::int16_t>(line::AtoiValue(value));
            return line::ValueVerdict::Converted;
        case ValueType::Real:
            out->kind = line::AnswerValue::Kind::Real;
            out->real = line::AtofValue(value);
            return line::ValueVerdict::Converted;
        case ValueType::Configuration:
            return line::ValueVerdict::Unconverted;
        case ValueType::None:
        case ValueType::Error:
        case ValueType::Special:
            break;
        }
        return line::ValueVerdict::Stop;
    }

    bool Store(const line::AnswerValue& value) override {
        if (block_ == nullptr || *count_ < 0 || *count_ >= capacity_) {
            return false;
        }
        tQueryAnswer& record = block_[*count_];
        record.channel = channel_;
        record.keyword = SysAllocStringUtf8(keyword_);
        VariantInit(&record.value);
        switch (value.kind) {
        case line::AnswerValue::Kind::Empty:
            break;
        case line::AnswerValue::Kind::Text:
            record.value.vt = VT_BSTR;
            record.value.bstrVal = SysAllocStringUtf8(value.text);
            break;
        case line::AnswerValue::Kind::Integer:
            record.value.vt = VT_I2;
            record.value.iVal = value.integer;
            break;
        case line::AnswerValue::Kind::Real:
            record.value.vt = VT_R8;
            record.value.dblVal = value.real;
            break;
        }
        ++*count_;
        return true;
    }

private:
    const CParserTables& tables_;
    tQueryAnswer* block_;
    std::int32_t capacity_;
    std::int32_t* count_;
    std::int32_t channel_ = 0;
    KeywordLevel level_ = KeywordLevel::Amplifier;
    int index_ = 0;
    std::string keyword_;
};

bool ReadChannel(line::AnswerCursor* cursor, ConfigurationAnswer::Channel* channel) {
    const CParserTables& tables = CParserTables::Instance();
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

} // namespace

line::LineResult CParser::ParseAnswer(std::string_view answer, tQueryAnswer* block,
                                      std::int32_t capacity, std::int32_t* count) {
    AnswerRecords records(block, capacity, count);
    return line::ParseAnswerLine(answer, records);
}

std::int32_t ReadStatusByte(std::string_view answer) {
    return line::ReadStatusAnswer(answer, ":S_B ", ":STATUS_BYTE ");
}

std::int32_t ReadDeviceStatus(std::string_view answer) {
    return line::ReadStatusAnswer(answer, ":D_S ", ":DEVICE_STATUS ");
}

std::int32_t ReadMeasurementStatus(std::string_view answer, std::int32_t channel) {
    if (channel < 0 || channel > 9) {
        return -1;
    }
    const char digit = static_cast<char>('0' + channel);
    for (const std::string_view header :
         {std::string_view(":I_C_"), std::string_view(":INTERNAL_CHANNEL_")}) {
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
    return rest == "O\n" ? 1 : rest == "OF\n" ? 0 : -1;
}

bool ReadPeakHold(std::string_view answer, std::array<std::int16_t, kMaxChannels>* levels) {
    levels->fill(0);
    std::string_view rest;
    if (!line::StripKeyword(answer, ":P_H_R ", ":PEAK_HOLD_RESET ", &rest)) {
        return false;
    }
    std::size_t start = 0;
    for (std::size_t channel = 0; channel < levels->size();) {
        std::size_t end = start;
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
    std::string_view rest;
    if (!line::StripKeyword(answer, ":CONF ", ":CONFIGURATION ", &rest)) {
        return false;
    }
    line::AnswerCursor cursor(rest);
    ConfigurationAnswer read;
    std::string serial;
    char count = 0;
    if (!cursor.ReadQuotedNumber(&serial) || !cursor.ReadDottedNumber(&read.version1) ||
        !cursor.ReadDottedNumber(&read.version2) || !cursor.TakeDigit('1', '4', &count) ||
        !cursor.Take(',')) {
        return false;
    }
    read.serialNumber = line::AtoiValue(serial);
    read.channelCount = count - '0';
    for (std::int32_t channel = 0; channel < read.channelCount; ++channel) {
        if (!ReadChannel(&cursor, &read.channels[static_cast<std::size_t>(channel)])) {
            return false;
        }
    }
    *configuration = std::move(read);
    return true;
}

bool ParseConfiguration(std::string_view answer, tConfiguration* record) {
    *record = tConfiguration{};
    ConfigurationAnswer read;
    if (!ReadConfiguration(answer, &read)) {
        return false;
    }
    bool allocated = true;
    auto text = [&allocated](std::string_view value) {
        BSTR bstr = SysAllocStringUtf8(value);
        allocated = allocated && bstr != nullptr;
        return bstr;
    };
    record->serialNumber = read.serialNumber;
    record->version1 = text(read.version1);
    record->version2 = text(read.version2);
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
    if (!allocated) {
        ClearConfiguration(record);
    }
    return allocated;
}

line::TemplateLine CheckTemplateLine(std::string_view* remaining) {
    return line::TakeTemplateLine(remaining);
}

} // namespace tq::zelka
