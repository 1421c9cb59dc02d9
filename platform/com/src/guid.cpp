/*
 * Converts GUIDs to and from text; a failed parse leaves the output untouched, and formatting
 * writes braces and uppercase digits.
 */
#include "com/guid.h"

bool GuidFromString(std::string_view text, GUID* out) {
    GUID g{};
    if (out == nullptr || !tq::com::detail::ParseGuid(text, g)) {
        return false;
    }
    *out = g;
    return true;
}

std::string GuidToString(const GUID& guid) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "{";
    // Appends the highest digit first: 0x1A2B with 4 digits shifts by 12, 8, 4 and 0.
    auto put = [&text](std::uint32_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
            text += kHex[(value >> shift) & 0xF];
        }
    };
    put(guid.Data1, 8);
    text += '-';
    put(guid.Data2, 4);
    text += '-';
    put(guid.Data3, 4);
    text += '-';
    for (int i = 0; i < 8; ++i) {
        if (i == 2) {
            text += '-';
        }
        put(guid.Data4[i], 2);
    }
    text += '}';
    return text;
}
