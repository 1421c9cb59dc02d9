#pragma once

#include "link/line_text.h"

#include <string>

namespace tq::zelka {

using link::FormatGcvt;
using link::IsQueryLine;

// "I_C_<c>:" for channel 1 to 4, nothing for 0; E_INVALIDARG for any other channel.
HRESULT ChannelPrefix(LONG channel, std::string* prefix);
// The same for the shared line builders (the keyword does not change it in this family).
HRESULT KeywordChannelPrefix(LONG channel, BSTR keyword, std::string* prefix);

// The lines of a query and a command for a channel of this family (see link/line_text.h);
// E_INVALIDARG for a bad channel as well.
HRESULT BuildQueryLine(LONG channel, BSTR keyword, std::string* line);
HRESULT BuildCommandLine(LONG channel, BSTR keyword, const VARIANT& value, BSTR extra,
                         std::string* line);

// Milliseconds the amplifier needs after the command with this keyword (exact match).
DWORD CommandBusyTime(BSTR keyword);

// "ZELKA<nn> " and, for channel 1 to 4, "I_C_<c>:".
std::string AddressPrefix(int amplifier, int channel = 0);

} // namespace tq::zelka
