#pragma once

#include "link/line_text.h"

#include <string>

namespace tq::rv40 {

// "I_C_<c>:" for channel 1 to 16; for channel -1 (all channels) "A_A_C:" before the aux
// filter keywords ("A_F", "AUX_FILTER") and "A_I_C:" before every other; nothing for 0.
// E_INVALIDARG for any other channel.
HRESULT ChannelPrefix(LONG channel, BSTR keyword, std::string* prefix);

// The lines of a query and a command for a channel of this family (see link/line_text.h);
// E_INVALIDARG for a bad channel as well.
HRESULT BuildQueryLine(LONG channel, BSTR keyword, std::string* line);
HRESULT BuildCommandLine(LONG channel, BSTR keyword, const VARIANT& value, BSTR extra,
                         std::string* line);

// Milliseconds the amplifier needs after the command with this keyword (exact match).
DWORD CommandBusyTime(BSTR keyword);

} // namespace tq::rv40
