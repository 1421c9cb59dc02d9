#pragma once

// The transducer template lines an amplifier keeps, as both families take them on the
// amplifier itself: "TRA:C" empties the set, "TRA:TE <line>" adds one line in the template
// format and refuses any other.

#include <string>
#include <string_view>
#include <vector>

namespace tq::sim {

class TransducerTemplates {
public:
    // False when keyword is no template command; otherwise *error is its error number or 0.
    bool Take(std::string_view keyword, std::string_view value, int* error);
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

} // namespace tq::sim
