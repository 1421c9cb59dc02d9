/*
 * Reads parsed answer records back as plain values that tests can compare and print. RecordBlock
 * owns raw memory for the records, Parse hands it to CParser together with count_, and Records()
 * copies the first count_ entries out. The copies hold their own strings, so they stay valid after
 * the block is gone. The destructor passes the same count_ on when it releases the block.
 */
#pragma once

#include "rv40/parser.h"
#include "second_serial_link/rv40_records.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tq::rv40::testing_support {

// One answer record read back into plain values.
struct Record {
    std::int32_t channel = 0;
    std::string keyword;
    VARTYPE vt = VT_EMPTY;
    std::string text = {};
    double number = 0.0; // VT_I2 and VT_R8

    bool operator==(const Record&) const = default;
    friend void PrintTo(const Record& r, std::ostream* os) {
        *os << "{" << r.channel << ", " << r.keyword << ", vt " << r.vt << ", \"" << r.text
            << "\", " << r.number << "}";
    }
};

// A record block as GetQueryAnswers allocates it; lines are appended to it.
class RecordBlock {
public:
    explicit RecordBlock(std::int32_t capacity = kQueryAnswerBlockRecords)
        : capacity_(capacity), block_(static_cast<tQueryAnswer*>(CoTaskMemAlloc(
                                   sizeof(tQueryAnswer) * static_cast<std::size_t>(capacity)))) {}
    // Two blocks sharing one pointer would both release it, so copying is ruled out.
    RecordBlock(const RecordBlock&) = delete;
    RecordBlock& operator=(const RecordBlock&) = delete;
    ~RecordBlock() { FreeQueryAnswers(block_, count_); }

    line::LineResult Parse(std::string_view answer) {
        return CParser::ParseAnswer(answer, block_, capacity_, &count_);
    }
    std::int32_t count() const { return count_; }

    std::vector<Record> Records() const {
        std::vector<Record> records;
        for (std::int32_t i = 0; i < count_; ++i) {
            const tQueryAnswer& answer = block_[i];
            // text and number keep their defaults here. A VT_EMPTY record therefore reads back as
            // "" and 0.0, and only vt tells it from an integer 0.
            Record record{answer.channel, Utf8FromBstr(answer.keyword), answer.value.vt};
            if (answer.value.vt == VT_BSTR) {
                record.text = Utf8FromBstr(answer.value.bstrVal);
            } else if (answer.value.vt == VT_I2) {
                record.number = answer.value.iVal;
            } else if (answer.value.vt == VT_R8) {
                record.number = answer.value.dblVal;
            }
            records.push_back(std::move(record));
        }
        return records;
    }

private:
    std::int32_t capacity_;
    tQueryAnswer* block_;
    std::int32_t count_ = 0;
};

} // namespace tq::rv40::testing_support
