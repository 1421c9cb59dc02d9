/*
 * Represents 16-byte GUIDs as plain values that can be compared, ordered, hashed and read from
 * text. ParseGuid decodes the text through HexDigit, and MakeGuid runs it over a string literal so
 * that identifiers can be constants. Interfaces carry such a constant as their iid, which uuidof
 * fetches by type.
 */
#pragma once

#include "com/export.h"
#include "com/types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) {
            return false;
        }
    }
    return true;
}
constexpr bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}
// Orders by the first field that differs, compared as a number; equal values give false, which
// sorted containers need.
constexpr bool operator<(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1) {
        return a.Data1 < b.Data1;
    }
    if (a.Data2 != b.Data2) {
        return a.Data2 < b.Data2;
    }
    if (a.Data3 != b.Data3) {
        return a.Data3 < b.Data3;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) {
            return a.Data4[i] < b.Data4[i];
        }
    }
    return false;
}

namespace tq::com::detail {

constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", optionally in braces.
constexpr bool ParseGuid(std::string_view text, GUID& out) {
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') {
            return false;
        }
        text = text.substr(1, 36);
    }
    if (text.size() != 36) {
        return false;
    }
    std::uint8_t bytes[16] = {};
    std::size_t pos = 0;
    // Sixteen digit pairs and four hyphens fill the 36 characters exactly: pos meets 8, 13, 18 and
    // 23 after 4, 6, 8 and 10 bytes, and the last pair is read at 34 and 35.
    for (int i = 0; i < 16; ++i) {
        if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
            if (text[pos] != '-') {
                return false;
            }
            ++pos;
        }
        const int hi = HexDigit(text[pos]);
        const int lo = HexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    // Nothing is written to out until the whole text has parsed, so a failure leaves it untouched.
    // The first pair is the highest byte: "12345678" gives 0x12345678 whatever the host's byte
    // order.
    out.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                (std::uint32_t{bytes[2]} << 8) | bytes[3];
    out.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    out.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) {
        out.Data4[i] = bytes[8 + i];
    }
    return true;
}

} // namespace tq::com::detail

// A GUID from its text at compile time; a malformed text does not compile.
template <std::size_t N>
constexpr GUID MakeGuid(const char (&text)[N]) {
    GUID g{};
    // N counts the closing NUL, which must stay out of the length check: a 36-character literal
    // has N = 37.
    if (!tq::com::detail::ParseGuid(std::string_view(text, N - 1), g)) {
        throw "malformed GUID text";
    }
    return g;
}

inline constexpr GUID GUID_NULL{};

// Accepts the text with or without braces, hex digits in either case.
TQ_COM_API bool GuidFromString(std::string_view text, GUID* out);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
TQ_COM_API std::string GuidToString(const GUID& guid);

// Interface identity: every interface declares `static constexpr IID iid`.
template <class I>
constexpr const IID& uuidof() {
    // An interface that declares no iid of its own would answer with the one it inherits.
    return I::iid;
}

template <>
struct std::hash<GUID> {
    std::size_t operator()(const GUID& g) const noexcept {
        // Each field that operator== compares goes in, so equal GUIDs hash alike; the unsigned
        // arithmetic may wrap.
        std::size_t h = g.Data1;
        h = h * 131 + g.Data2;
        h = h * 131 + g.Data3;
        for (auto b : g.Data4) {
            h = h * 131 + b;
        }
        return h;
    }
};
