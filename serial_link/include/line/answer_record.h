#pragma once

// Writing a converted answer value into a family's GetQueryAnswers record
// (channel, keyword, VARIANT value). Header-only: only the families' protocol
// libraries, which link the object core, include it.

#include "com/bstr.h"
#include "com/taskmem.h"
#include "com/variant.h"
#include "line/answer_grammar.h"
#include "line/keyword_table.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tq::line {

// Writes one record at block[*count] and advances *count; false, writing
// nothing, when the block is missing or *count is outside [0, capacity).
template <class Record>
bool StoreAnswerRecord(Record* block, std::int32_t capacity, std::int32_t* count,
                       std::int32_t channel, std::string_view keyword, const AnswerValue& value) {
    if (block == nullptr || *count < 0 || *count >= capacity) {
        return false;
    }
    Record& record = block[*count];
    record.channel = channel;
    record.keyword = SysAllocStringUtf8(keyword);
    VariantInit(&record.value);
    switch (value.kind) {
    case AnswerValue::Kind::Empty:
        break;
    case AnswerValue::Kind::Text:
        record.value.vt = VT_BSTR;
        record.value.bstrVal = SysAllocStringUtf8(value.text);
        break;
    case AnswerValue::Kind::Integer:
        record.value.vt = VT_I2;
        record.value.iVal = value.integer;
        break;
    case AnswerValue::Kind::Real:
        record.value.vt = VT_R8;
        record.value.dblVal = value.real;
        break;
    }
    ++*count;
    return true;
}

// Fills the texts of a record through fill(text), where text(value) gives a new
// BSTR; when any of them could not be allocated, clear(record) frees the others
// and the result is false.
template <class Record, class Fill, class Clear>
bool FillRecordTexts(Record* record, Fill fill, Clear clear) {
    bool allocated = true;
    auto text = [&allocated](std::string_view value) {
        BSTR bstr = SysAllocStringUtf8(value);
        allocated = allocated && bstr != nullptr;
        return bstr;
    };
    fill(text);
    if (!allocated) {
        clear(record);
    }
    return allocated;
}

// Reads a configuration answer (read(answer, &parsed), false for an unreadable one) into a
// zeroed record: the head's serial number and versions, then fillChannels(record, parsed,
// text)
// (see FillRecordTexts). False leaves the record zeroed.
template <class Parsed, class Record, class Read, class FillChannels, class Clear>
bool ParseConfigurationRecord(std::string_view answer, Record* record, Read read,
                              FillChannels fillChannels, Clear clear) {
    *record = Record{};
    Parsed parsed;
    if (!read(answer, &parsed)) {
        return false;
    }
    return FillRecordTexts(
        record,
        [&](auto text) {
            record->serialNumber = parsed.serialNumber;
            record->version1 = text(parsed.version1);
            record->version2 = text(parsed.version2);
            fillChannels(record, parsed, text);
        },
        clear);
}

// A family's keywords and records for the shared answer grammar. Tables gives
// SelectChannel(header) (0: none), FindKeyword(level, text), Value(level,
// index, valueNumber) and Table(names); Level has Amplifier and Channel.
template <class Tables, class Level, class Record>
class KeywordRecords final : public AnswerItems {
public:
    KeywordRecords(const Tables& tables, Record* block, std::int32_t capacity, std::int32_t* count)
        : tables_(tables), block_(block), capacity_(capacity), count_(count) {}

    void ResetChannel() override { channel_ = 0; }

    bool SelectChannel(std::string_view header) override {
        const std::int32_t channel = tables_.SelectChannel(header);
        if (channel == 0) {
            return false;
        }
        channel_ = channel;
        return true;
    }

    bool BeginKeyword(std::string_view keyword) override {
        level_ = channel_ == 0 ? Level::Amplifier : Level::Channel;
        index_ = tables_.FindKeyword(level_, keyword);
        keyword_ = keyword;
        return index_ != 0;
    }

    ValueVerdict Convert(std::size_t index, const std::string& value, AnswerValue* out) override {
        const auto spec = tables_.Value(level_, index_, static_cast<int>(index) + 1);
        return ConvertValue(spec.type, tables_.Table(spec.names), value, out);
    }

    bool Store(const AnswerValue& value) override {
        return StoreAnswerRecord(block_, capacity_, count_, channel_, keyword_, value);
    }

private:
    const Tables& tables_;
    Record* block_;
    std::int32_t capacity_;
    std::int32_t* count_;
    std::int32_t channel_ = 0;
    Level level_ = Level::Amplifier;
    int index_ = 0;
    std::string keyword_;
};

// A family's general answer parser over its vocabulary (Tables::Instance()).
template <class Tables, class Level, class Record>
class KeywordAnswerParser {
public:
    // Appends one record per answered value at block[*count], never at or
    // beyond block[capacity], advancing *count. Records written before a
    // rejection stay in the block and the count.
    static LineResult ParseAnswer(std::string_view answer, Record* block, std::int32_t capacity,
                                  std::int32_t* count) {
        KeywordRecords<Tables, Level, Record> records(Tables::Instance(), block, capacity, count);
        return ParseAnswerLine(answer, records);
    }
};

// Frees what each record owns (freeRecord), then the block.
template <class Record, class Count, class FreeRecord>
void FreeRecordBlock(Record* block, Count count, FreeRecord freeRecord) {
    if (block == nullptr) {
        return;
    }
    for (Count i = 0; i < count; ++i) {
        freeRecord(block[i]);
    }
    CoTaskMemFree(block);
}

// Frees a block of answer records with their keywords and values.
template <class Record, class Count>
void FreeAnswerRecords(Record* block, Count count) {
    FreeRecordBlock(block, count, [](Record& record) {
        SysFreeString(record.keyword);
        VariantClear(&record.value);
    });
}

} // namespace tq::line
