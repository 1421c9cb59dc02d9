/*
 * Builds the text lines for one amplifier family. The shared link builders do the formatting; this
 * code gives them ChannelPrefix as a callback, so the family's channel rules hold for queries and
 * commands alike.
 */
#include "command_text.h"

#include "second_serial_link/rv40_records.h"

#include <array>

namespace tq::rv40 {

namespace {

// Milliseconds the amplifier needs after these commands.
constexpr std::array<link::BusyTime, 3> kBusyTimes = {{
    {u"LU_C", 100},
    {u"A_F", 1000},
    {u"R_S_U", 5000},
}};

} // namespace

HRESULT ChannelPrefix(LONG channel, BSTR keyword, std::string* prefix) {
    // Clearing matters when the caller reuses a string: channel 0 must not keep an earlier prefix.
    if (channel == 0) {
        prefix->clear();
    } else if (channel == kAllChannels) {
        const auto key = BstrView(keyword);
        *prefix = key == u"A_F" || key == u"AUX_FILTER" ? "A_A_C:" : "A_I_C:";
    } else if (channel >= 1 && channel <= kMaxChannels) {
        *prefix = link::ChannelText(channel);
    } else {
        // *prefix is left as it was, so callers must check the result before using it.
        return E_INVALIDARG;
    }
    return S_OK;
}

DWORD CommandBusyTime(BSTR keyword) {
    return link::BusyTimeOf(kBusyTimes, keyword);
}

HRESULT BuildQueryLine(LONG channel, BSTR keyword, std::string* line) {
    return link::BuildChannelQueryLine(ChannelPrefix, channel, keyword, line);
}

HRESULT BuildCommandLine(LONG channel, BSTR keyword, const VARIANT& value, BSTR extra,
                         std::string* line) {
    return link::BuildChannelCommandLine(ChannelPrefix, channel, keyword, value, extra, line);
}

} // namespace tq::rv40
