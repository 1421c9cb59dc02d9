/*
 * Owns one fixed-capacity record array for a test: parsed answers add to it through a running
 * count, and destruction hands both array and count to FreeQueryAnswers.
 */
#pragma once

#include "serial_link/zelka_records.h"
#include "zelka/parser.h"

#include <string>
#include <string_view>

namespace tq::zelka::testing_support {

// A GetQueryAnswers block as the engine allocates it, freed with its records.
class AnswerBlock {
public:
    // CoTaskMemAlloc does not clear the memory, so only the first count_ entries may be read.
    explicit AnswerBlock(std::int32_t capacity = kQueryAnswerBlockRecords)
        : capacity_(capacity), block_(static_cast<tQueryAnswer*>(CoTaskMemAlloc(
                                   sizeof(tQueryAnswer) * static_cast<std::size_t>(capacity)))) {}
    // A copy would free the same block a second time.
    AnswerBlock(const AnswerBlock&) = delete;
    AnswerBlock& operator=(const AnswerBlock&) = delete;
    ~AnswerBlock() { FreeQueryAnswers(block_, count_); }

    line::LineResult Parse(std::string_view answer) {
        // count_ goes in as well as out, so successive answers append.
        return CParser::ParseAnswer(answer, block_, capacity_, &count_);
    }
    std::int32_t count() const { return count_; }
    const tQueryAnswer& operator[](std::int32_t i) const { return block_[i]; }

private:
    std::int32_t capacity_;
    tQueryAnswer* block_;
    std::int32_t count_ = 0;
};

} // namespace tq::zelka::testing_support
