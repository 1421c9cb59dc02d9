/*
 * Builds the six cell texts of a row from an event's numbers and text. MakeLogRow stores the text
 * as given; SingleLineText flattens it later, when a row is displayed or written out.
 */
#include "log_row.h"

#include <charconv>

namespace tq::msglog {

namespace {

// The last % 10 on the tens keeps the output at two digits; 7 gives "07".
void AppendTwoDigits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

std::string Decimal(std::int32_t value) {
    // Sixteen bytes hold the longest value, -2147483648 with its 11 characters, so ec needs no
    // check.
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::string NumberOrAll(std::int32_t value) {
    return value == -1 ? "all" : Decimal(value);
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

std::string TimeText(const std::tm& time) {
    std::string text;
    AppendTwoDigits(text, time.tm_hour);
    text += ':';
    AppendTwoDigits(text, time.tm_min);
    text += ':';
    AppendTwoDigits(text, time.tm_sec);
    return text;
}

std::tm LocalTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's own buffer, so threads that log at the same moment share no static
    // result.
    localtime_r(&now, &local);
    return local;
}

LogRow MakeLogRow(const std::tm& time, std::int32_t port, std::int32_t amp, std::int32_t chan,
                  std::int32_t errorCode, std::string text) {
    return LogRow{{TimeText(time), Decimal(port), NumberOrAll(amp), NumberOrAll(chan),
                   Decimal(errorCode), std::move(text)}};
}

std::string SingleLineText(std::string_view text) {
    // Drops the whole run of line ends, so a text made only of them becomes empty.
    while (!text.empty() && IsLineEnd(text.back()))
        text.remove_suffix(1);
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Skipping the CR leaves the blank to the LF: "a\r\nb" becomes "a b". A lone CR becomes a
        // blank itself.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // CR LF is one line end: one blank for the pair
        line += (c == '\t' || IsLineEnd(c)) ? ' ' : c;
    }
    return line;
}

} // namespace tq::msglog
