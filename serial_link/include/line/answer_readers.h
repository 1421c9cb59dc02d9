#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tq::line {

// The answer without its keyword, when the text up to and including the first
// blank is exactly shortForm or longForm (both end with the blank).
bool StripKeyword(std::string_view answer, std::string_view shortForm, std::string_view longForm,
                  std::string_view* rest);

// A status answer (":S_B 36\n"): the keyword, then decimal digits and one line
// end at the end. The value, or -1 for any other answer.
std::int32_t ReadStatusAnswer(std::string_view answer, std::string_view shortForm,
                              std::string_view longForm);

// ":S_B 36\n" (or ":STATUS_BYTE 36\n") gives 36; -1 for any other answer.
std::int32_t ReadStatusByte(std::string_view answer);
// ":D_S 6\n" (or ":DEVICE_STATUS 6\n") gives 6; -1 for any other answer.
std::int32_t ReadDeviceStatus(std::string_view answer);

// The error answer (":ERR 5,\"text\"\n"): the number, or -1 when the answer is
// not an error answer; *text gets the text between the first two double
// quotes, or "Unspecified error", and is left alone when the number is -1.
std::int32_t ReadErrorAnswer(std::string_view answer, std::string* text);

// One line of the transducer-template text.
struct TemplateLine {
    std::string line; // upper-cased, with its line end
    bool valid = false;
};

// Takes the next template line from *remaining (text before its opening quote
// is dropped, the line runs to its line end) and checks its form. Without a
// line end nothing is left and the result is invalid.
TemplateLine TakeTemplateLine(std::string_view* remaining);

// The start of a configuration answer, the same in both families.
struct ConfigurationHead {
    std::int32_t serialNumber = 0;
    std::string version1;
    std::string version2;
};

// Reads ":CONF " or ":CONFIGURATION ", the quoted serial number and the two
// dotted numbers; *rest gets the text after them. False leaves both alone.
bool ReadConfigurationHead(std::string_view answer, ConfigurationHead* head,
                           std::string_view* rest);

// Reads the fields of a configuration answer from left to right.
class AnswerCursor {
public:
    explicit AnswerCursor(std::string_view text) : text_(text) {}

    // A double quote, up to 15 digits, optional blanks, a double quote, then
    // "," or "\n"; *digits gets the digits (maybe none).
    bool ReadQuotedNumber(std::string* digits);
    // Three numbers, each followed by ","; the first two commas become points.
    bool ReadDottedNumber(std::string* text);
    // A double quote, letters (upper-cased), digits, "_" and single blanks, a
    // double quote, then "," or "\n".
    bool ReadQuotedName(std::string* name);
    // A quoted name, or, when it begins with one of the letters of bareFirst
    // (either case), the same name without quotes, ended by "," or "\n".
    bool ReadName(std::string_view bareFirst, std::string* name);
    // One character c.
    bool Take(char c);
    // One digit from low to high.
    bool TakeDigit(char low, char high, char* digit);

    std::string_view Rest() const { return text_.substr(pos_); }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return text_[pos_]; }
    bool TakeFieldEnd();
    // Letters (upper-cased), digits, "_" and single blanks.
    std::string ReadNameChars();

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace tq::line
