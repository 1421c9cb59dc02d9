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

// Which channel headers a family's answers carry: the first family's I_C_1 to I_C_4, or the
// second family's I_C_1 to I_C_16 and the all-channel headers (channel -1).
enum class Headers { FourChannels, SixteenChannels };

// The items of a line, or an empty list with why set when the grammar rejects it.
std::vector<GrammarItem> ParseAnswer(std::string_view line, std::string* why = nullptr,
                                     Headers headers = Headers::FourChannels);

// The configuration answer's own format: serial, two versions, count and four fields per
// channel. True when it reads.
bool ReadsAsConfiguration(std::string_view line, int* channels = nullptr);

} // namespace tq::sim::testing
