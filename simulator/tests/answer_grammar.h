#pragma once

// An independent check of answer lines against the amplifiers' answer grammar, so that the
// simulator's answers are known to be readable by any host.

#include <string>
#include <string_view>
#include <vector>

namespace tq::sim::testing {

struct GrammarItem {
    int channel = 0;
    std::string keyword;
    std::vector<std::string> values;
};

// The items of a line, or an empty list with why set when the grammar rejects it.
std::vector<GrammarItem> ParseAnswer(std::string_view line, std::string* why = nullptr);

// The configuration answer's own format: serial, two versions, count and four fields per
// channel. True when it reads.
bool ReadsAsConfiguration(std::string_view line, int* channels = nullptr);

} // namespace tq::sim::testing
