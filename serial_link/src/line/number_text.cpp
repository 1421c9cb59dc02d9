/*
 * Reads numbers from text with the leniency of the C runtime but without its locale or undefined
 * overflow. SkipSpaceAndSign prepares the text for std::from_chars, which takes neither leading
 * white space nor a plus. The atoi readers share ReadAtoi and differ in what they do outside 32
 * bits: AtoiValue saturates, AtoiFits refuses. ScanInteger also moves the caller's view past what
 * it read, so calls can be chained.
 */
#include "line/number_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tq::line {
namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips the white space and the sign of a C runtime number; true when negative.
bool SkipSpaceAndSign(std::string_view* text) {
    std::size_t i = 0;
    while (i < text->size() && IsCSpace((*text)[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text->size() && ((*text)[i] == '+' || (*text)[i] == '-')) {
        negative = (*text)[i] == '-';
        ++i;
    }
    text->remove_prefix(i);
    return negative;
}

// The number as atoi reads it, clamped just past the 32-bit range.
std::int64_t ReadAtoi(std::string_view text) {
    const bool negative = SkipSpaceAndSign(&text);
    std::size_t digits = 0;
    while (digits < text.size() && IsDigit(text[digits])) {
        ++digits;
    }
    // One past the unsigned 32-bit range lies outside the signed range with either sign, so
    // callers can still see an overflow, and negating it cannot overflow 64 bits.
    constexpr std::uint64_t kPastInt32 = std::uint64_t{1} << 32;
    std::uint64_t magnitude = 0;
    // With no digits from_chars fails and leaves the magnitude at 0, which gives atoi's result for
    // "abc". Trailing text is ignored: "12ms" is 12.
    const auto [end, error] = std::from_chars(text.data(), text.data() + digits, magnitude);
    (void)end;
    magnitude =
        error == std::errc::result_out_of_range ? kPastInt32 : std::min(magnitude, kPastInt32);
    const auto read = static_cast<std::int64_t>(magnitude);
    return negative ? -read : read;
}

} // namespace

std::int32_t AtoiValue(std::string_view text) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(ReadAtoi(text), std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

// Leaves the value alone when it refuses. Text without a number fits as 0, so success does not
// prove that a number was there.
bool AtoiFits(std::string_view text, std::int32_t* value) {
    const std::int64_t read = ReadAtoi(text);
    if (read < std::numeric_limits<std::int32_t>::min() ||
        read > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    *value = static_cast<std::int32_t>(read);
    return true;
}

double AtofValue(std::string_view text) {
    const bool negative = SkipSpaceAndSign(&text);
    if (text.starts_with('-')) {
        return 0.0; // one sign only: from_chars would take a second
    }
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large gives an infinity as in the runtime, too small 0.
        const std::string_view read(text.data(), static_cast<std::size_t>(end - text.data()));
        // from_chars reports both extremes with the same error, so the sign of the exponent tells
        // them apart: "1e400" gives infinity, "1e-400" gives 0.
        const std::size_t exponent = read.find_first_of("eE");
        const bool tiny = exponent != std::string_view::npos && exponent + 1 < read.size() &&
                          read[exponent + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

// Follows scanf's %i: a leading 0 means octal and 0x means hexadecimal, so "010" is 8 and "0x1F"
// is 31. On failure neither the view nor the value changes.
bool ScanInteger(std::string_view* text, std::int32_t* value) {
    std::string_view rest = *text;
    const bool negative = SkipSpaceAndSign(&rest);
    if (rest.empty() || !IsDigit(rest.front())) {
        return false; // one sign only: from_chars would take a second
    }
    int base = 10;
    if (rest.starts_with('0')) {
        base = 8;
        // The prefix counts only with a hexadecimal digit behind it. Otherwise "0xg" reads as
        // octal 0 and leaves "xg". It has to be removed because from_chars does not take it.
        const bool hex = rest.size() > 2 && (rest[1] == 'x' || rest[1] == 'X') &&
                         std::isxdigit(static_cast<unsigned char>(rest[2])) != 0;
        if (hex) {
            base = 16;
            rest.remove_prefix(2);
        }
    }
    std::int64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
    if (error != std::errc() || magnitude < 0) {
        return false;
    }
    // The sign is applied before the range check so that -2147483648 is accepted although its
    // magnitude is not a positive 32-bit number.
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<std::int32_t>::max() ||
        signedValue < std::numeric_limits<std::int32_t>::min()) {
        return false;
    }
    *value = static_cast<std::int32_t>(signedValue);
    // Both views share one buffer, so this distance also covers the skipped space, sign and
    // prefix.
    text->remove_prefix(static_cast<std::size_t>(end - text->data()));
    return true;
}

// Empty text is refused, but length is not limited: passing says nothing about whether the value
// fits.
bool AllDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

} // namespace tq::line
