/*
 * Converts and checks the short texts that make up commands and answers: numbers, comma lists,
 * quoting, template lines and the split of a command into keyword and value. The functions keep no
 * state and report bad input through their results. SplitCommand returns views into its argument,
 * so that text must outlive the result.
 */
#include "sim_values.h"

#include <algorithm>
#include <charconv>

namespace tq::sim {

const char* ErrorText(int number) {
    switch (number) {
    case kSyntaxError:
        return "Syntax error";
    case kUnknownCommand:
        return "Unknown command";
    case kNoSuchChannel:
        return "Channel not available";
    case kReadOnly:
        return "Parameter is read only";
    case kRangeError:
        return "Range error";
    case kBadTemplate:
        return "Invalid template";
    }
    return "Unspecified error";
}

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// from_chars ignores the locale and takes neither leading blanks nor a plus sign. With used,
// "10.5V/PA" gives 10.5 and a length of 4; without it the same text is refused.
std::optional<double> ParseNumber(std::string_view text, std::size_t* used) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data())
        return std::nullopt;
    std::size_t n = static_cast<std::size_t>(end - text.data());
    if (used)
        *used = n;
    else if (n != text.size())
        return std::nullopt;
    return value;
}

// Gives the shortest text that reads back as the same number, which fits easily in 32 characters.
std::string FormatNumber(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        // At the last part comma is npos, and substr cuts the oversized length at the end of the
        // text. At least one part is returned, so callers may use back().
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

std::string Quoted(const std::string& value) {
    // IsLetter accepts the underscore, so it is excluded separately as a first character: "G_10"
    // stays bare and "_G" is quoted. Lower-case letters also lead to quotes.
    bool bare = !value.empty() &&
                (IsLetter(value[0]) || IsDigit(value[0]) || value[0] == '+' || value[0] == '-') &&
                value[0] != '_';
    for (char c : value)
        bare = bare && (IsLetter(c) || IsDigit(c) || c == '+' || c == '-' || c == '.' || c == '/');
    return bare || value.empty() ? value : '"' + value + '"';
}

bool ValidTemplate(std::string_view line) {
    if (line.size() < 2 || line[0] != '"')
        return false;
    std::size_t i = 1;
    while (i < line.size() && (IsDigit(line[i]) || line[i] == ','))
        ++i;
    if (i >= line.size() || line[i] != '"')
        return false;
    ++i;
    // A comma or point counts only in this middle run: "12"0.5V/G passes, while "12"V,3 fails at
    // the comma after the V.
    while (i < line.size() &&
           std::string_view("0123456789-+E.,").find(line[i]) != std::string::npos)
        ++i;
    for (; i < line.size(); ++i) {
        if (!(line[i] >= 'A' && line[i] <= 'Z') &&
            std::string_view("0123456789/").find(line[i]) == std::string::npos)
            return false;
    }
    return true;
}

LineCommand SplitCommand(std::string_view command) {
    // The question mark is tested first, so a query is not split at a blank. "EN " has a value
    // that is empty, whereas "EN" has none; hasValue tells them apart.
    if (!command.empty() && command.back() == '?')
        return {true, command.substr(0, command.size() - 1), {}, false};
    const std::size_t blank = command.find(' ');
    if (blank == std::string_view::npos)
        return {false, command, {}, false};
    return {false, command.substr(0, blank), command.substr(blank + 1), true};
}

} // namespace tq::sim
