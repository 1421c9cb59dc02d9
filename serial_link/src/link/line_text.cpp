/*
 * Builds the text lines sent to an amplifier and formats the values in them. BuildQueryLine and
 * BuildCommandLine convert each part into a local string, check it, and write the caller's line
 * only when the parts pass. The channel prefix is joined on unchecked, and neither builder adds a
 * line end. Real numbers go through FormatGcvt, which reproduces the runtime's notation on top of
 * std::to_chars.
 */
#include "link/line_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tq::link {

namespace {

std::string ToChars(double value, std::chars_format format, int precision) {
    std::array<char, 400> buffer{};
    auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    return std::string(buffer.data(), result.ptr);
}

// The decimal exponent of the value as the runtime saw it: from its 17-digit rounding.
int DecimalExponent(double value) {
    std::string text = ToChars(value, std::chars_format::scientific, 16);
    auto e = text.find('e');
    int exponent = 0;
    // from_chars takes a minus but not a plus, so the plus is stepped over. The value must be
    // finite, since an infinity has no exponent to find.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    return exponent;
}

// The runtime drops the zeros that end the fraction but keeps the point.
void TrimFractionZeros(std::string& mantissa) {
    // The missing point is added without trimming, because the zeros of "10000" belong to the
    // number.
    if (mantissa.find('.') == std::string::npos) {
        mantissa += '.';
        return;
    }
    while (mantissa.back() == '0') {
        mantissa.pop_back();
    }
}

template <class Int>
std::string IntegerText(Int value) {
    std::array<char, 16> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

bool HasControlCharacter(std::string_view text) {
    // Read as unsigned so that UTF-8 bytes from 0x80 up are not negative and mistaken for control
    // characters.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

HRESULT WireText(BSTR text, std::string* out) {
    *out = Utf8FromBstr(text);
    return HasControlCharacter(*out) ? E_INVALIDARG : S_OK;
}

bool IsKeywordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A keyword is letters, digits and underscores; a colon may join two such parts, as in
// "TRA:ID". Anything else (a ";" or a blank would put a second command on the line) and an
// empty keyword are refused.
HRESULT KeywordText(BSTR keyword, std::string* out) {
    *out = Utf8FromBstr(keyword);
    // True at the start and after a colon, until a keyword character follows. This refuses ":A",
    // "A::B" and "A:", while "A:B:C" passes.
    bool partEmpty = true;
    for (char c : *out) {
        if (c == ':' && !partEmpty) {
            partEmpty = true;
        } else if (IsKeywordCharacter(c)) {
            partEmpty = false;
        } else {
            return E_INVALIDARG;
        }
    }
    return partEmpty ? E_INVALIDARG : S_OK;
}

HRESULT ValueText(const VARIANT& value, std::string* text) {
    switch (value.vt) {
    // A missing value is allowed: the command then has just the extra text after its blank.
    case VT_EMPTY:
        text->clear();
        return S_OK;
    case VT_I2:
        *text = IntegerText(value.iVal);
        return S_OK;
    case VT_I4:
        // Longer than the five characters the amplifiers' values use, but written whole:
        // the amplifier, not the engine, knows its ranges.
        *text = IntegerText(value.lVal);
        return S_OK;
    case VT_R8:
        if (!std::isfinite(value.dblVal)) {
            return E_INVALIDARG;
        }
        *text = FormatGcvt(value.dblVal);
        return S_OK;
    case VT_BSTR:
        return WireText(value.bstrVal, text);
    default:
        return E_INVALIDARG;
    }
}

} // namespace

std::string FormatGcvt(double value, int digits) {
    // Zero has no decimal exponent; -1 sends it to fixed notation, where it becomes "0.".
    int exponent = value == 0.0 ? -1 : DecimalExponent(value);
    // With 5 digits, exponents -1 to 4 use fixed notation: 0.25 stays "0.25" and 1000 becomes
    // "1000.", while 0.025 becomes "2.5e-002" and 123456 becomes "1.2346e+005".
    if (exponent < -1 || exponent > digits - 1) {
        std::string text = ToChars(value, std::chars_format::scientific, digits - 1);
        auto e = text.find('e');
        std::string mantissa = text.substr(0, e);
        TrimFractionZeros(mantissa);
        int shown = 0;
        std::from_chars(text.data() + e + 2, text.data() + text.size(), shown);
        std::string digitsText = IntegerText(shown);
        // to_chars writes at least two exponent digits, but the runtime's form has at least three.
        while (digitsText.size() < 3) {
            digitsText.insert(digitsText.begin(), '0');
        }
        return mantissa + 'e' + text[e + 1] + digitsText;
    }
    // The precision leaves the requested number of significant digits: exponent 3 with 5 digits
    // keeps one decimal.
    std::string text = ToChars(value, std::chars_format::fixed, digits - 1 - exponent);
    TrimFractionZeros(text);
    return text;
}

HRESULT BuildQueryLine(std::string_view channelPrefix, BSTR keyword, std::string* line) {
    std::string key;
    if (FAILED(KeywordText(keyword, &key))) {
        return E_INVALIDARG;
    }
    *line = std::string(channelPrefix) + key + '?';
    return S_OK;
}

HRESULT BuildCommandLine(std::string_view channelPrefix, BSTR keyword, const VARIANT& value,
                         BSTR extra, std::string* line) {
    std::string key;
    std::string valueText;
    std::string extraText;
    if (FAILED(KeywordText(keyword, &key)) || FAILED(ValueText(value, &valueText)) ||
        FAILED(WireText(extra, &extraText))) {
        return E_INVALIDARG;
    }
    *line = std::string(channelPrefix) + key + ' ' + valueText + extraText;
    return S_OK;
}

// The first entry that equals the keyword exactly decides; an unlisted keyword has no busy time.
DWORD BusyTimeOf(std::span<const BusyTime> table, BSTR keyword) {
    auto key = BstrView(keyword);
    for (const auto& entry : table) {
        if (entry.keyword == key) {
            return entry.milliseconds;
        }
    }
    return 0;
}

std::string ChannelText(LONG channel) {
    return "I_C_" + IntegerText(channel) + ":";
}

// Numbers below ten are padded to two digits: 5 gives "ZELKA05 " and 12 gives "ZELKA12 ".
std::string AddressPrefix(int amplifier) {
    std::string prefix = "ZELKA";
    if (amplifier < 10) {
        prefix += '0';
    }
    return prefix + IntegerText(amplifier) + ' ';
}

bool IsQueryLine(std::string_view lineWithEnd) {
    auto tail = lineWithEnd.substr(lineWithEnd.size() >= 2 ? lineWithEnd.size() - 2 : 0);
    int marks = 0;
    for (char c : tail) {
        marks += c == '?' ? 1 : 0;
    }
    return marks == 1;
}

} // namespace tq::link
