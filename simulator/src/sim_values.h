#pragma once

// Value texts and error numbers that the amplifiers of both families share.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::sim {

// The amplifiers' own error numbers and texts.
enum ErrorNumber {
    kSyntaxError = 1,
    kUnknownCommand = 2,
    kNoSuchChannel = 3,
    kReadOnly = 4,
    kRangeError = 5,
    kBadTemplate = 6,
};
const char* ErrorText(int number);

// How many errors an amplifier keeps; the oldest go first.
inline constexpr std::size_t kErrorQueueLength = 32;

bool IsLetter(char c); // A to Z and "_"
bool IsDigit(char c);
// Only digits (true for an empty text).
bool AllDigits(std::string_view text);

// A number at the front of text; with used, the rest may follow and *used gets its length,
// without it the whole text must be the number.
std::optional<double> ParseNumber(std::string_view text, std::size_t* used = nullptr);
std::string FormatNumber(double value);
// The parts of a text between commas (one part for a text without commas).
std::vector<std::string> Split(const std::string& text);
// A value that the answer grammar cannot carry bare goes in double quotes.
std::string Quoted(const std::string& value);
// A line as an amplifier takes it: a query ("keyword?"), or a command with or without a
// value after its first blank.
struct LineCommand {
    bool query = false;
    std::string_view keyword;
    std::string_view value;
    bool hasValue = false;
};
LineCommand SplitCommand(std::string_view command);

// A template line: a quoted run of digits and commas, then numbers, then letters and units.
bool ValidTemplate(std::string_view line);

} // namespace tq::sim
