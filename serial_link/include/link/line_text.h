#pragma once

#include "com/result.h"
#include "com/types.h"
#include "com/variant.h"

#include <span>
#include <string>
#include <string_view>

namespace tq::link {

// A real number as the amplifiers were always fed it: the form the Windows C runtime's
// _gcvt(value, digits) writes ("3.162278", "10.", "0.5", "1.e+007", "-3.1415e-005").
std::string FormatGcvt(double value, int digits = 7);

// The queued text of a query (channel prefix, keyword, "?") and of a command (channel
// prefix, keyword, one blank, the value's text, the extra text); no line end and no
// address. E_INVALIDARG for a keyword that is empty or holds more than letters, digits and
// underscores (two such parts may be joined by a colon), a value type the line cannot carry,
// or a text holding a control character (which would split the line on the wire).
HRESULT BuildQueryLine(std::string_view channelPrefix, BSTR keyword, std::string* line);
HRESULT BuildCommandLine(std::string_view channelPrefix, BSTR keyword, const VARIANT& value,
                         BSTR extra, std::string* line);

// The same lines for a family's channel: prefix(channel, keyword, &text) gives its channel
// prefix, or fails for a channel the family has not (E_INVALIDARG then).
template <class Prefix>
HRESULT BuildChannelQueryLine(Prefix prefix, LONG channel, BSTR keyword, std::string* line) {
    std::string text;
    if (FAILED(prefix(channel, keyword, &text))) {
        return E_INVALIDARG;
    }
    return BuildQueryLine(text, keyword, line);
}
template <class Prefix>
HRESULT BuildChannelCommandLine(Prefix prefix, LONG channel, BSTR keyword, const VARIANT& value,
                                BSTR extra, std::string* line) {
    std::string text;
    if (FAILED(prefix(channel, keyword, &text))) {
        return E_INVALIDARG;
    }
    return BuildCommandLine(text, keyword, value, extra, line);
}

// How long an amplifier needs after a command, by exact keyword; a family's table.
struct BusyTime {
    std::u16string_view keyword;
    DWORD milliseconds;
};
DWORD BusyTimeOf(std::span<const BusyTime> table, BSTR keyword);

// "I_C_<c>:", the prefix of one internal channel.
std::string ChannelText(LONG channel);
// "ZELKA<nn> ", the address of amplifier n.
std::string AddressPrefix(int amplifier);

// The worker's rule: a line (with its line end) is a query when its last two characters
// hold exactly one "?".
bool IsQueryLine(std::string_view lineWithEnd);

} // namespace tq::link
