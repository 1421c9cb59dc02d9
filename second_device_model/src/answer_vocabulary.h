#pragma once

// The amplifiers answer their keywords and named values in a short and a long form
// ("G_10" or "GAIN_10", "Y" or "YES"); the model keeps the short codes its ranges and
// display texts use.

#include "com/variant.h"

#include <string>
#include <string_view>

namespace tq::rv40data {

// The short keyword of an answer's keyword; one that has no long form stays as it is.
std::u16string ShortKeyword(std::u16string_view keyword);

// The short code of a named value; any other value (a number, a code already short) comes
// back as it is.
Variant ShortValue(const VARIANT& value);

// Whether a value is the amplifiers' "not available" ("N_A", or its long form).
bool IsNotAvailable(const VARIANT& value);

} // namespace tq::rv40data
