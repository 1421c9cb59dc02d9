#pragma once

#include <span>
#include <string_view>

namespace tq::line {

// Value names that both amplifier families answer with, each as a name table
// (short forms, then long forms) or as the halves from which a family builds one.

// "O", "OF", "ON", "OFF".
std::span<const std::string_view> OnOffNames();
// "OF", "S", "L" and their long forms.
std::span<const std::string_view> HeaderLengthNames();
// The 23 + 23 units of a sensitivity.
std::span<const std::string_view> UnitNames();
// The 28 aux filter types, short forms and long forms in the same order.
std::span<const std::string_view> AuxFilterTypeShortForms();
std::span<const std::string_view> AuxFilterTypeLongForms();

} // namespace tq::line
