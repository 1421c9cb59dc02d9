#include "command_text.h"

#include "second_serial_link/rv40_records.h"

#include <array>

namespace tq::rv40 {

HRESULT ChannelPrefix(LONG channel, BSTR keyword, std::string* prefix) {
    if (channel == 0) {
        prefix->clear();
    } else if (channel == kAllChannels) {
        const auto key = BstrView(keyword);
        *prefix = key == u"A_F" || key == u"AUX_FILTER" ? "A_A_C:" : "A_I_C:";
    } else if (channel >= 1 && channel <= kMaxChannels) {
        *prefix = link::ChannelText(channel);
    } else {
        return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT BuildQueryLine(LONG channel, BSTR keyword, std::string* line) {
    std::string prefix;
    if (FAILED(ChannelPrefix(channel, keyword, &prefix))) {
        return E_INVALIDARG;
    }
    return link::BuildQueryLine(prefix, keyword, line);
}

HRESULT BuildCommandLine(LONG channel, BSTR keyword, const VARIANT& value, BSTR extra,
                         std::string* line) {
    std::string prefix;
    if (FAILED(ChannelPrefix(channel, keyword, &prefix))) {
        return E_INVALIDARG;
    }
    return link::BuildCommandLine(prefix, keyword, value, extra, line);
}

DWORD CommandBusyTime(BSTR keyword) {
    static constexpr std::array<link::BusyTime, 3> kBusyTimes = {{
        {u"LU_C", 100},
        {u"A_F", 1000},
        {u"R_S_U", 5000},
    }};
    return link::BusyTimeOf(kBusyTimes, keyword);
}

} // namespace tq::rv40
