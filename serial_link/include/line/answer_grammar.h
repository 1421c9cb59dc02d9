#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tq::line {

// One converted value of an answer keyword.
struct AnswerValue {
    enum class Kind { Empty, Text, Integer, Real };
    Kind kind = Kind::Empty;
    std::string text;
    std::int16_t integer = 0;
    double real = 0.0;
};

// What a family makes of one value of the current keyword.
enum class ValueVerdict {
    Converted,   // *out holds the value
    Unconverted, // no value; the keyword's further values are still read
    Stop,        // no value, and the keyword's further values are not read
};

// The family's vocabulary and records, driven by ParseAnswerLine.
class AnswerItems {
public:
    // Channel := 0 (at the start and for ":" before a keyword).
    virtual void ResetChannel() = 0;
    // A keyword followed by ":" selects a channel; false rejects the line.
    virtual bool SelectChannel(std::string_view header) = 0;
    // A keyword followed by values, looked up at the level of the selected
    // channel; false rejects the line.
    virtual bool BeginKeyword(std::string_view keyword) = 0;
    // Converts value number index (0-based) of the current keyword; the value
    // is neither empty nor "FAI".
    virtual ValueVerdict Convert(std::size_t index, const std::string& value, AnswerValue* out) = 0;
    // Stores one record of the current keyword; false when the record block is full.
    virtual bool Store(const AnswerValue& value) = 0;

protected:
    ~AnswerItems() = default;
};

enum class LineResult {
    Accepted,  // every item was read and the last keyword gave a record
    Rejected,  // the grammar or a lookup rejected the line, or the last keyword gave none
    BlockFull, // the record block filled up before the line was read
};

// Reads one answer line (":" items, ending with "\n"; lower case reads as upper
// case) and hands its keywords and values to items. Reading stops at the line
// end, at the end of the text or at the first rejected character; records
// stored before a rejection stay stored. Nothing beyond line.size() is read.
LineResult ParseAnswerLine(std::string_view line, AnswerItems& items);

} // namespace tq::line
