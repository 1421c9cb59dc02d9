#pragma once

#include "com/export.h"
#include "com/types.h"

#include <cstddef>
#include <string>
#include <string_view>

// Counted UTF-16 text: a 32-bit byte length just before the characters, and a
// NUL after them. Embedded NULs are kept. A null BSTR is the empty text.
using BSTR = OLECHAR*;

TQ_COM_API BSTR SysAllocString(const OLECHAR* text);
TQ_COM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
TQ_COM_API BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);
TQ_COM_API INT SysReAllocString(BSTR* target, const OLECHAR* text);
TQ_COM_API INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
TQ_COM_API void SysFreeString(BSTR text);
TQ_COM_API UINT SysStringLen(BSTR text);
TQ_COM_API UINT SysStringByteLen(BSTR text);

// UTF-8 <-> UTF-16. Malformed input (bad UTF-8, lone surrogates) becomes U+FFFD.
TQ_COM_API std::u16string Utf16FromUtf8(std::string_view text);
TQ_COM_API std::string Utf8FromUtf16(std::u16string_view text);
TQ_COM_API BSTR SysAllocStringUtf8(std::string_view text);
TQ_COM_API std::string Utf8FromBstr(BSTR text);
inline std::u16string_view BstrView(BSTR text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text, SysStringLen(text));
}
// A new BSTR holding the given characters (null only when out of memory).
inline BSTR SysAllocStringView(std::u16string_view text) {
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Owns one BSTR.
class TQ_COM_API Bstr {
public:
    Bstr() noexcept = default;
    Bstr(std::nullptr_t) noexcept {}
    Bstr(const char* utf8) : Bstr(std::string_view(utf8 == nullptr ? "" : utf8)) {}
    Bstr(std::string_view utf8);
    Bstr(const std::string& utf8) : Bstr(std::string_view(utf8)) {}
    Bstr(std::u16string_view text);
    Bstr(const std::u16string& text) : Bstr(std::u16string_view(text)) {}
    // Copies the whole counted text, embedded NULs included.
    explicit Bstr(BSTR text);
    Bstr(const Bstr& other);
    Bstr(Bstr&& other) noexcept;
    Bstr& operator=(const Bstr& other);
    Bstr& operator=(Bstr&& other) noexcept;
    ~Bstr();

    BSTR get() const noexcept { return s_; }
    // For out parameters: frees the current text and gives its address.
    BSTR* put() noexcept;
    void attach(BSTR text) noexcept;
    BSTR detach() noexcept;
    void reset() noexcept;
    // A new BSTR with the same text, for the caller to free.
    BSTR copy() const;
    UINT length() const noexcept { return SysStringLen(s_); }
    bool empty() const noexcept { return length() == 0; }
    std::string utf8() const { return Utf8FromBstr(s_); }
    std::u16string_view view() const noexcept { return BstrView(s_); }

    friend bool operator==(const Bstr& a, const Bstr& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const Bstr& a, std::u16string_view b) noexcept { return a.view() == b; }

private:
    BSTR s_ = nullptr;
};
