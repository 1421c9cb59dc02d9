#pragma once

#include "parameter_kinds.h"

#include "com/result.h"

#include <optional>
#include <string_view>

namespace tq::device_model {

// The number a client wrote as text for a parameter of the given form, read
// in the C locale whatever the user's locale, with "," taken for ".": a
// decimal number, blanks, and a unit letter (two for decibels). Nothing when
// the text holds no number (the value then stays as it was); E_INVALIDARG
// for a number that is not finite or becomes infinite.
HRESULT ParseParameterNumber(NumberForm form, std::u16string_view text,
                             std::optional<double>* number);

// Whether a text can go into a command line as it is: no control
// characters and none of the separators of the line protocol, so it can
// neither end the line nor add a command or a value to it.
bool IsWireSafeText(std::u16string_view text);

// A range element's text as a number (C locale); nothing when it is none.
std::optional<double> RangeNumber(std::u16string_view text);

} // namespace tq::device_model
