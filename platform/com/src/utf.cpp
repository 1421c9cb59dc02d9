/*
 * Converts text between UTF-8 and UTF-16 one character at a time, putting U+FFFD in place of
 * malformed input instead of failing. The BSTR functions wrap these conversions for callers that
 * hold such strings.
 */
#include "com/bstr.h"
#include "com/utf_codec.h"

using tq::utf::kReplacement;

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string out;
    // Enough for the whole result: no UTF-8 sequence gives more UTF-16 units than it has bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = kReplacement;
        // A malformed sequence gives U+FFFD for its first byte only, so the
        // next character is not lost.
        const std::size_t len = tq::utf::DecodeUtf8(text, i, c);
        i += len == 0 ? 1 : len;
        tq::utf::EncodeUtf16(len == 0 ? kReplacement : c, [&out](char16_t u) { out += u; });
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A valid pair uses up both units: D83D DE00 becomes U+1F600. A surrogate without its
        // partner becomes U+FFFD.
        if (tq::utf::IsHighSurrogate(c) && i + 1 < text.size() &&
            tq::utf::IsLowSurrogate(text[i + 1])) {
            c = tq::utf::CombineSurrogates(c, text[++i]);
        } else if (tq::utf::IsSurrogate(c)) {
            c = kReplacement;
        }
        tq::utf::AppendUtf8(out, c);
    }
    return out;
}

BSTR SysAllocStringUtf8(std::string_view text) {
    return SysAllocStringView(Utf16FromUtf8(text));
}

std::string Utf8FromBstr(BSTR text) {
    return Utf8FromUtf16(BstrView(text));
}
