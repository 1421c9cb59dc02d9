/*
 * Compares, checks, converts and splits the text that names keys and values. The functions share
 * no state and build on each other: the value-name rule uses the UTF-8 check, the key-name rule
 * adds to the value-name rule, and path splitting applies the key-name rule to each part. Names
 * that break a rule are refused, while 8-bit text that fails the UTF-8 check is converted instead.
 */
#include "text.h"

#include "com/utf_codec.h"

namespace tq::registry::detail {

// Only a to z change, so "ä" and "Ä" stay different names. Upper case also decides the order: '_'
// (0x5F) sorts after 'Z' (0x5A), which folding to lower case would reverse.
std::string Fold(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return folded;
}

bool EqualNames(std::string_view a, std::string_view b) {
    return Fold(a) == Fold(b);
}

using tq::utf::AppendUtf8;
using tq::utf::DecodeUtf8;

bool IsValidUtf8(std::string_view text) {
    char32_t cp = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) {
            return false;
        }
        i += len;
    }
    return true;
}

// One bad byte turns the whole input into Latin-1: C3 A4 alone stays "ä", but C3 A4 FF becomes
// three characters.
std::string ToUtf8(std::string_view bytes) {
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    for (const char c : bytes) {
        // Without the cast a signed char such as 0xE4 would sign-extend into a huge code point.
        AppendUtf8(out, static_cast<unsigned char>(c));
    }
    return out;
}

// False for an odd byte count or an unpaired surrogate; out then holds what was converted before
// the failure.
bool Utf16LeToUtf8(std::span<const std::uint8_t> bytes, std::string& out) {
    out.clear();
    if (bytes.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t unit = static_cast<char32_t>(bytes[i] | (bytes[i + 1] << 8));
        if (tq::utf::IsHighSurrogate(unit)) {
            if (i + 3 >= bytes.size()) {
                return false;
            }
            const char32_t low = static_cast<char32_t>(bytes[i + 2] | (bytes[i + 3] << 8));
            if (!tq::utf::IsLowSurrogate(low)) {
                return false;
            }
            // 3D D8 0A DD gives the units D83D and DD0A, which combine to U+1F50A; the extra step
            // of 2 skips the low unit.
            unit = tq::utf::CombineSurrogates(unit, low);
            i += 2;
        } else if (tq::utf::IsSurrogate(unit)) {
            return false;
        }
        AppendUtf8(out, unit);
    }
    return true;
}

std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view text) {
    std::vector<std::uint8_t> out;
    const auto put = [&](char16_t unit) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    char32_t cp = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) { // not reached for validated text; keep the byte as Latin-1
            cp = static_cast<unsigned char>(text[i]);
            len = 1;
        }
        tq::utf::EncodeUtf16(cp, put);
        i += len;
    }
    return out;
}

bool IsValidValueName(std::string_view name) {
    // The length 3 is needed because the literal starts with a NUL and would otherwise count as
    // empty. An empty name passes, since the default value has one.
    return name.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos &&
           IsValidUtf8(name);
}

bool IsValidKeyName(std::string_view name) {
    return !name.empty() && name.find('\\') == std::string_view::npos && IsValidValueName(name);
}

// An empty path gives an empty list, not nullopt. "A\B\" gives A and B, while "\" alone and "A\\B"
// fail on an empty name.
std::optional<std::vector<std::string>> SplitPath(std::string_view path) {
    std::vector<std::string> names;
    if (path.empty()) {
        return names;
    }
    if (path.back() == '\\') {
        path.remove_suffix(1);
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        const std::string_view name = path.substr(start, end - start);
        if (!IsValidKeyName(name)) {
            return std::nullopt;
        }
        names.emplace_back(name);
        if (end == std::string_view::npos) {
            return names;
        }
        start = end + 1;
    }
}

} // namespace tq::registry::detail
