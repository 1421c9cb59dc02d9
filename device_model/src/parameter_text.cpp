/*
 * Turns client text and range text into doubles, and tests whether a text may enter a command
 * line. Both number readers share one scanner that takes the leading number and hands back what
 * follows it. The parameter reader treats that rest as a unit, while the range reader refuses a
 * rest, so "10 k" gives 10000 in the Kilo form but is no range number.
 */
#include "parameter_text.h"

#include "com/si_prefix.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tq::device_model {
namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

struct NumberText {
    double number = 0.0;
    std::u16string_view rest; // after the number and the blanks that follow it
};

// The leading decimal number of a text, as a formatted read of a double takes it.
std::optional<NumberText> ReadNumber(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    // The copy keeps one char for each character of the text, so an offset in it plus i is an
    // offset in the text. It ends before a non-ASCII letter such as µ, which stays in the rest.
    std::string ascii;
    std::size_t j = i;
    for (; j < text.size() && text[j] < 0x80 && !IsBlank(text[j]); ++j) {
        ascii += text[j] == u',' ? '.' : static_cast<char>(text[j]);
    }
    const char* begin = ascii.data();
    const char* end = ascii.data() + ascii.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // from_chars takes no plus sign, so the sign is handled here, and a second one is refused
    // because "+-5" would otherwise read as -5.
    if (begin == end || *begin == '+' || *begin == '-') {
        return std::nullopt;
    }
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec == std::errc::invalid_argument) {
        return std::nullopt;
    }
    // from_chars leaves value untouched in this case; the infinity makes both callers refuse the
    // number.
    if (ec == std::errc::result_out_of_range) {
        value = HUGE_VAL;
    }
    NumberText result;
    result.number = negative ? -value : value;
    std::size_t k = i + static_cast<std::size_t>(ptr - ascii.data());
    while (k < text.size() && IsBlank(text[k])) {
        ++k;
    }
    result.rest = text.substr(k);
    return result;
}

} // namespace

HRESULT ParseParameterNumber(NumberForm form, std::u16string_view text,
                             std::optional<double>* number) {
    number->reset();
    std::optional<NumberText> read = ReadNumber(text);
    if (!read) {
        return S_OK;
    }
    double value = read->number;
    const std::u16string_view rest = read->rest;
    const char16_t letter = rest.empty() ? 0 : rest[0];
    switch (form) {
    case NumberForm::SiPrefix:
        value *= com::SiPrefixFactor(letter);
        break;
    case NumberForm::Kilo:
        if (letter == u'k') {
            value *= 1000.0;
        }
        break;
    case NumberForm::Decibel:
        // "20 dB" gives 10 to the power 20/20, which is 10, while a plain "20" stays 20.
        if (rest.size() >= 2 && rest[0] == u'd' && (rest[1] == u'B' || rest[1] == u'b')) {
            value = std::pow(10.0, value / 20.0);
        }
        break;
    case NumberForm::Ignored:
    case NumberForm::None:
        break;
    }
    // from_chars also accepts "inf" and "nan", and a unit can overflow a finite number, as in
    // "1e308 k".
    if (!std::isfinite(value)) {
        return E_INVALIDARG;
    }
    *number = value;
    return S_OK;
}

bool IsWireSafeText(std::u16string_view text) {
    for (char16_t c : text) {
        if (c < 0x20 || c == 0x7F || c == u';' || c == u':' || c == u',' || c == u'?' ||
            c == u' ') {
            return false;
        }
    }
    return true;
}

std::optional<double> RangeNumber(std::u16string_view text) {
    std::optional<NumberText> read = ReadNumber(text);
    if (!read || !read->rest.empty() || !std::isfinite(read->number)) {
        return std::nullopt;
    }
    return read->number;
}

} // namespace tq::device_model
