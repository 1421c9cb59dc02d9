/*
 * Builds the lines of this family by giving the shared link builders its own channel prefix as a
 * callback, so that a bad channel fails in one place, ChannelPrefix.
 */
#include "command_text.h"

#include <array>

namespace tq::zelka {

HRESULT ChannelPrefix(LONG channel, std::string* prefix) {
    if (channel == 0) {
        prefix->clear();
        return S_OK;
    }
    // On this path the prefix keeps its old text, so callers must look at the result before using
    // it.
    if (channel < 1 || channel > 4) {
        return E_INVALIDARG;
    }
    *prefix = link::ChannelText(channel);
    return S_OK;
}

HRESULT KeywordChannelPrefix(LONG channel, BSTR /*keyword*/, std::string* prefix) {
    return ChannelPrefix(channel, prefix);
}

HRESULT BuildQueryLine(LONG channel, BSTR keyword, std::string* line) {
    return link::BuildChannelQueryLine(KeywordChannelPrefix, channel, keyword, line);
}

HRESULT BuildCommandLine(LONG channel, BSTR keyword, const VARIANT& value, BSTR extra,
                         std::string* line) {
    return link::BuildChannelCommandLine(KeywordChannelPrefix, channel, keyword, value, extra,
                                         line);
}

DWORD CommandBusyTime(BSTR keyword) {
    static constexpr std::array<link::BusyTime, 5> kBusyTimes = {{
        {u"LU_V", 100},
        {u"TRA:ID", 5000},
        {u"A_F", 1000},
        {u"R_S_U", 5000},
        {u"R_I_T_S", 5000},
    }};
    return link::BusyTimeOf(kBusyTimes, keyword);
}

std::string AddressPrefix(int amplifier, int channel) {
    std::string channelText;
    // Channels outside 0 to 4 add no channel text here and the error is not passed on, so callers
    // must pass a valid channel.
    ChannelPrefix(channel, &channelText);
    return link::AddressPrefix(amplifier) + channelText;
}

} // namespace tq::zelka
