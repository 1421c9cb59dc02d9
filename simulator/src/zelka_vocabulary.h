#pragma once

// Keywords and value names the first-family amplifiers understand and answer with, in their
// short and long forms, with the value domain each setting accepts.

#include "sim_vocabulary.h"

#include <string>
#include <string_view>
#include <vector>

namespace tq::sim::zelka {

using sim::CanonicalName;
using sim::Group;
using sim::HeaderNames;
using sim::Keyword;
using sim::Level;
using sim::NameTable;
using sim::OnOffNames;
using sim::UnitNames;
using sim::ValueKind;

const Keyword* FindKeyword(std::string_view text, Level level);
// Keywords of one level in table order.
const std::vector<Keyword>& Keywords(Level level);

const NameTable& ChannelTypeNames();
const NameTable& AuxModuleNames();
const NameTable& AuxFilterNames();

} // namespace tq::sim::zelka
