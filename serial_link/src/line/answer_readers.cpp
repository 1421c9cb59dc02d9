/*
 * Parses answer text into numbers, names and template lines, reporting a malformed number as -1
 * and a malformed field as false. StripKeyword checks the head first and leaves a view of the
 * remainder, from which the status, error and configuration readers go on. AnswerCursor walks its
 * text with one shared position, so its reads must be called in field order, and a failed read may
 * leave the position partway through a field. The views point into the caller's answer, which has
 * to outlive them.
 */
#include "line/answer_readers.h"

#include "line/number_text.h"

#include <charconv>
#include <string_view>

namespace tq::line {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The value of a run of digits, or -1 when it does not fit a signed 32-bit number.
std::int32_t DigitsValue(std::string_view digits) {
    // from_chars would accept a leading minus, so both callers check AllDigits first; that keeps
    // -1 free to mean failure. "2147483648" is one too large and gives -1.
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() ? value : -1;
}

// The capital E is enough because TakeTemplateLine raises the line to upper case before it is
// checked.
bool IsTemplateNumberChar(char c) {
    return std::string_view("0123456789-+E.,").find(c) != std::string_view::npos;
}

bool IsTemplateTextChar(char c) {
    return IsLetter(c) || std::string_view("0123456789/\n").find(c) != std::string_view::npos;
}

// Accepts a quoted run of digits and commas, then number characters, then text characters, up to
// the end. Each run may be empty, but their order is fixed: "1,2"3.5,AB passes, while "1"AB,C
// fails because a comma cannot follow the text run.
bool IsValidTemplateLine(std::string_view line) {
    std::size_t i = 0;
    if (i >= line.size() || line[i] != '"') {
        return false;
    }
    for (++i; i < line.size() && (IsDigit(line[i]) || line[i] == ','); ++i) {
    }
    if (i >= line.size() || line[i] != '"') {
        return false;
    }
    for (++i; i < line.size() && IsTemplateNumberChar(line[i]); ++i) {
    }
    for (; i < line.size() && IsTemplateTextChar(line[i]); ++i) {
    }
    return i == line.size();
}

} // namespace

bool StripKeyword(std::string_view answer, std::string_view shortForm, std::string_view longForm,
                  std::string_view* rest) {
    const std::size_t blank = answer.find(' ');
    if (blank == std::string_view::npos) {
        return false;
    }
    // The blank stays in the head, so both keyword forms must be passed with their trailing blank.
    // The comparison is case-sensitive.
    const std::string_view head = answer.substr(0, blank + 1);
    if (head != shortForm && head != longForm) {
        return false;
    }
    *rest = answer.substr(blank + 1);
    return true;
}

std::int32_t ReadStatusAnswer(std::string_view answer, std::string_view shortForm,
                              std::string_view longForm) {
    std::string_view rest;
    // The line end is required, so a status cut off in transit is refused instead of being read as
    // a shorter number. ":S_B 12\n" gives 12, ":S_B 12" gives -1.
    if (!StripKeyword(answer, shortForm, longForm, &rest) || rest.empty() || rest.back() != '\n') {
        return -1;
    }
    rest.remove_suffix(1);
    return AllDigits(rest) ? DigitsValue(rest) : -1;
}

std::int32_t ReadStatusByte(std::string_view answer) {
    return ReadStatusAnswer(answer, ":S_B ", ":STATUS_BYTE ");
}

std::int32_t ReadDeviceStatus(std::string_view answer) {
    return ReadStatusAnswer(answer, ":D_S ", ":DEVICE_STATUS ");
}

std::int32_t ReadErrorAnswer(std::string_view answer, std::string* text) {
    std::string_view rest;
    if (!StripKeyword(answer, ":ERR ", ":ERROR ", &rest)) {
        return -1;
    }
    // Without a comma the number runs to the line end: ":ERR 5\n" is error 5.
    std::size_t end = rest.find(',');
    if (end == std::string_view::npos) {
        end = rest.find('\n');
    }
    const std::string_view number = rest.substr(0, end);
    if (!AllDigits(number)) {
        return -1;
    }
    const std::int32_t value = DigitsValue(number);
    if (value < 0) {
        return -1;
    }
    // The text is optional: without a pair of quotes the number still counts and a fixed text
    // stands in. An empty pair gives an empty text.
    const std::size_t open = answer.find('"');
    const std::size_t close =
        open == std::string_view::npos ? std::string_view::npos : answer.find('"', open + 1);
    *text = close == std::string_view::npos
                ? std::string("Unspecified error")
                : std::string(answer.substr(open + 1, close - open - 1));
    return value;
}

// Cuts the next line out of the remaining text, dropping what precedes its first quote. When no
// quote or no line end follows, the remainder is emptied, which ends a caller's loop over the
// lines.
TemplateLine TakeTemplateLine(std::string_view* remaining) {
    TemplateLine result;
    const std::size_t quote = remaining->find('"');
    const std::size_t end =
        quote == std::string_view::npos ? std::string_view::npos : remaining->find('\n', quote);
    if (end == std::string_view::npos) {
        *remaining = {};
        return result;
    }
    result.line.reserve(end - quote + 1);
    for (const char c : remaining->substr(quote, end - quote + 1)) {
        result.line += Upper(c);
    }
    remaining->remove_prefix(end + 1);
    result.valid = IsValidTemplateLine(result.line);
    return result;
}

bool ReadConfigurationHead(std::string_view answer, ConfigurationHead* head,
                           std::string_view* rest) {
    std::string_view fields;
    if (!StripKeyword(answer, ":CONF ", ":CONFIGURATION ", &fields)) {
        return false;
    }
    AnswerCursor cursor(fields);
    // Filled locally so that the caller's head and rest stay unchanged when a later field fails.
    ConfigurationHead read;
    std::string serial;
    if (!cursor.ReadQuotedNumber(&serial) || !cursor.ReadDottedNumber(&read.version1) ||
        !cursor.ReadDottedNumber(&read.version2)) {
        return false;
    }
    // AtoiValue saturates, so a serial number of "3000000000" becomes 2147483647, and an empty one
    // becomes 0.
    read.serialNumber = AtoiValue(serial);
    *head = std::move(read);
    *rest = cursor.Rest();
    return true;
}

bool AnswerCursor::Take(char c) {
    if (AtEnd() || Peek() != c) {
        return false;
    }
    ++pos_;
    return true;
}

bool AnswerCursor::TakeDigit(char low, char high, char* digit) {
    if (AtEnd() || Peek() < low || Peek() > high) {
        return false;
    }
    *digit = text_[pos_++];
    return true;
}

bool AnswerCursor::TakeFieldEnd() {
    return Take(',') || Take('\n');
}

bool AnswerCursor::ReadQuotedNumber(std::string* digits) {
    if (!Take('"')) {
        return false;
    }
    std::string read;
    // The limit bounds the field: after 15 digits a further digit is left unread and fails the
    // closing quote check.
    while (!AtEnd() && IsDigit(Peek()) && read.size() < 15) {
        read += text_[pos_++];
    }
    while (Take(' ')) {
    }
    if (!Take('"') || !TakeFieldEnd()) {
        return false;
    }
    *digits = std::move(read);
    return true;
}

bool AnswerCursor::ReadDottedNumber(std::string* text) {
    std::string read;
    // Three groups, each ended by a comma, are joined with points: "1,2,3," gives "1.2.3". A line
    // end is not accepted after the last group, and empty groups are let through.
    for (int number = 0; number < 3; ++number) {
        while (!AtEnd() && IsDigit(Peek())) {
            read += text_[pos_++];
        }
        if (!Take(',')) {
            return false;
        }
        if (number < 2) {
            read += '.';
        }
    }
    *text = std::move(read);
    return true;
}

std::string AnswerCursor::ReadNameChars() {
    std::string read;
    while (!AtEnd()) {
        const char c = Peek();
        if (IsLetter(c) || IsDigit(c) || c == '_') {
            read += Upper(c);
        } else if (c == ' ' && (read.empty() || read.back() != ' ')) {
            read += c;
        } else {
            break;
        }
        ++pos_;
    }
    return read;
}

bool AnswerCursor::ReadQuotedName(std::string* name) {
    if (!Take('"')) {
        return false;
    }
    std::string read = ReadNameChars();
    if (!Take('"') || !TakeFieldEnd()) {
        return false;
    }
    *name = std::move(read);
    return true;
}

bool AnswerCursor::ReadName(std::string_view bareFirst, std::string* name) {
    if (AtEnd()) {
        return false;
    }
    if (Peek() == '"') {
        return ReadQuotedName(name);
    }
    // The first character is raised to upper case before the lookup, so bareFirst must list
    // capitals. It is only looked at here; ReadNameChars consumes it.
    if (bareFirst.find(Upper(Peek())) == std::string_view::npos) {
        return false;
    }
    std::string read = ReadNameChars();
    if (!TakeFieldEnd()) {
        return false;
    }
    *name = std::move(read);
    return true;
}

} // namespace tq::line
