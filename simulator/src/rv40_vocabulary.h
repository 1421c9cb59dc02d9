#pragma once

// Keywords and value names the second-family (sixteen-channel) amplifiers understand and
// answer with, in their short and long forms, with the value domain each setting accepts.

#include "sim_vocabulary.h"

#include <string>
#include <string_view>
#include <vector>

namespace tq::sim::rv40 {

const Keyword* FindKeyword(std::string_view text, Level level);
// Keywords of one level in table order.
const std::vector<Keyword>& Keywords(Level level);

const NameTable& ChannelTypeNames(); // "CC1" for a fitted channel, empty for none
const NameTable& AuxModuleNames();
const NameTable& AuxFilterNames(); // every aux filter of the family
// The aux filters (short forms) an aux module (either form) offers, "A_O" first; empty for
// an unknown module.
const std::vector<std::string>& AuxModuleFilters(std::string_view module);

} // namespace tq::sim::rv40
