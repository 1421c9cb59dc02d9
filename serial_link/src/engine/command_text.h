#pragma once

#include "com/result.h"
#include "com/types.h"
#include "com/variant.h"

#include <string>
#include <string_view>

namespace tq::zelka {

// A real number as the amplifiers were always fed it: the form the Windows C runtime's
// _gcvt(value, digits) writes ("3.162278", "10.", "0.5", "1.e+007", "-3.1415e-005").
std::string FormatGcvt(double value, int digits = 7);

// "I_C_<c>:" for channel 1 to 4, nothing for 0; E_INVALIDARG for any other channel.
HRESULT ChannelPrefix(LONG channel, std::string* prefix);

// The queued text of a query (prefix, keyword, "?") and of a command (prefix, keyword, one
// blank, the value's text, the extra text); no line end and no address. E_INVALIDARG for a
// bad channel, a value type the line cannot carry, or a text holding a control character
// (which would split the line on the wire).
HRESULT BuildQueryLine(LONG channel, BSTR keyword, std::string* line);
HRESULT BuildCommandLine(LONG channel, BSTR keyword, const VARIANT& value, BSTR extra,
                         std::string* line);

// Milliseconds the amplifier needs after the command with this keyword (exact match).
DWORD CommandBusyTime(BSTR keyword);

// "ZELKA<nn> " and, for channel 1 to 4, "I_C_<c>:".
std::string AddressPrefix(int amplifier, int channel = 0);

// The worker's rule: a line (with its line end) is a query when its last two characters
// hold exactly one "?".
bool IsQueryLine(std::string_view lineWithEnd);

} // namespace tq::zelka
