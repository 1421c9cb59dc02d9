#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace tq::msglog {

inline constexpr int kColumnCount = 6;

// One row of the log: the six cell texts (UTF-8) as the window shows them.
struct LogRow {
    std::array<std::string, kColumnCount> cells;
    bool operator==(const LogRow&) const = default;
};

// "HH:MM:SS" on the 24-hour clock.
std::string TimeText(const std::tm& time);

// The local time now, for stamping a row when its event is reported.
std::tm LocalTimeNow();

// The cells of an event: -1 as amplifier or channel means all of them.
LogRow MakeLogRow(const std::tm& time, std::int32_t port, std::int32_t amp, std::int32_t chan,
                  std::int32_t errorCode, std::string text);

// A cell on one line: the trailing line end that engine texts carry is dropped, and tabs and
// line ends inside become blanks, so a row stays one line in a view or a file.
std::string SingleLineText(std::string_view text);

} // namespace tq::msglog
