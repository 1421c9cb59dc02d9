#pragma once

#include <optional>
#include <string_view>
#include <termios.h>

namespace tq::serial {

// The line settings of a settings text such as "9600,n,8,1".
struct LineSettings {
    speed_t speed = B9600;
    char parity = 'n'; // n, e, o, m or s
    int dataBits = 8;
    int stopBits = 1;
};

std::optional<LineSettings> ParseLineSettings(std::string_view text);

// Raw mode with the given settings: no echo, no canonical input, no character
// translation; software flow control when xonXoff is set.
void ApplyLineSettings(termios& tio, const LineSettings& settings, bool xonXoff);

} // namespace tq::serial
