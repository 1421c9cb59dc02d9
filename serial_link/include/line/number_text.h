#pragma once

#include <cstdint>
#include <string_view>

namespace tq::line {

// Reads a number as the C runtime's atoi does, in the C locale whatever the
// process locale: leading white space, an optional sign, then digits; the
// rest is ignored and a text without digits gives 0. Out of range clamps.
std::int32_t AtoiValue(std::string_view text);
// The same reading; false, leaving *value alone, when the number does not fit 32 bits.
bool AtoiFits(std::string_view text, std::int32_t* value);

// Reads a number as the C runtime's atof does, with "." as the decimal point
// whatever the process locale; a text that holds no number gives 0.
double AtofValue(std::string_view text);

// Reads one number from the front of *text as the runtime's "%i" conversion
// does: white space, a sign, then "0x" and hexadecimal digits, "0" and octal
// digits, or decimal digits; the number is removed from *text. False, leaving
// *text alone, when no digit was read or the number does not fit 32 bits.
bool ScanInteger(std::string_view* text, std::int32_t* value);

// True when the text is not empty and holds only the digits 0 to 9.
bool AllDigits(std::string_view text);

} // namespace tq::line
