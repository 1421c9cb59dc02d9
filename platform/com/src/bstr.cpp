/*
 * Allocates, measures and frees length-prefixed UTF-16 strings, and wraps them in the owning class
 * Bstr. A string pointer addresses the first character, while the four bytes before it hold the
 * length in bytes, so allocation, length and release all step over that prefix. The Sys functions
 * report failure by a null or FALSE result; Bstr turns a failed allocation into std::bad_alloc and
 * keeps null as a valid empty state.
 */
#include "com/bstr.h"
#include "com/taskmem.h"
#include "vartype.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

using Prefix = std::uint32_t;

// Room for the prefix, the bytes and a two-byte NUL; an odd byte length is
// padded so that the terminator is a whole character.
BSTR AllocBytes(const void* bytes, std::size_t byteLength) {
    // Keeps the length within the 32-bit prefix and the sum in the allocation below from wrapping.
    if (byteLength > std::numeric_limits<Prefix>::max() - sizeof(Prefix) - 4) {
        return nullptr;
    }
    // For 3 bytes this asks for 4 + 3 + 3 = 10: the third byte is padded to a whole character and
    // a full zero character follows it.
    auto* block = static_cast<char*>(CoTaskMemAlloc(sizeof(Prefix) + byteLength + 3));
    if (block == nullptr) {
        return nullptr;
    }
    const auto prefix = static_cast<Prefix>(byteLength);
    std::memcpy(block, &prefix, sizeof prefix);
    char* data = block + sizeof(Prefix);
    if (bytes != nullptr) {
        std::memcpy(data, bytes, byteLength);
    } else {
        std::memset(data, 0, byteLength);
    }
    std::memset(data + byteLength, 0, 3);
    return reinterpret_cast<BSTR>(data);
}

std::size_t Length(const OLECHAR* text) {
    std::size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

// Gives the address the allocator returned; freeing the character pointer itself would hand the
// allocator an address inside the block.
char* Block(BSTR text) {
    return reinterpret_cast<char*>(text) - sizeof(Prefix);
}

} // namespace

BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr) {
        return nullptr;
    }
    return AllocBytes(text, Length(text) * sizeof(OLECHAR));
}

// Copies exactly length characters, embedded NULs included, where SysAllocString stops at the
// first NUL. A null text gives a zero-filled string of that length.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    if (length > std::numeric_limits<Prefix>::max() / sizeof(OLECHAR)) {
        return nullptr;
    }
    return AllocBytes(text, std::size_t{length} * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength) {
    return AllocBytes(bytes, byteLength);
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
    if (target == nullptr) {
        return FALSE;
    }
    // The source may lie inside the old text, so allocate before freeing.
    BSTR fresh = SysAllocStringLen(text, length);
    // On failure the old string stays in place and still belongs to the caller.
    if (fresh == nullptr) {
        return FALSE;
    }
    SysFreeString(std::exchange(*target, fresh));
    return TRUE;
}

// A null text leaves an allocated string of length 0 in the target, not a null pointer.
INT SysReAllocString(BSTR* target, const OLECHAR* text) {
    return SysReAllocStringLen(target, text, text == nullptr ? 0 : static_cast<UINT>(Length(text)));
}

void SysFreeString(BSTR text) {
    if (text != nullptr) {
        CoTaskMemFree(Block(text));
    }
}

UINT SysStringByteLen(BSTR text) {
    if (text == nullptr) {
        return 0;
    }
    Prefix prefix;
    std::memcpy(&prefix, Block(text), sizeof prefix);
    return prefix;
}

// An odd trailing byte is dropped: 5 bytes count as 2 characters.
UINT SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

// Copies by byte length, so embedded NULs and an odd last byte survive.
BSTR tq::com::detail::CopyBstr(BSTR text) {
    if (text == nullptr) {
        return nullptr;
    }
    return SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
}

// Bstr

namespace {

BSTR CheckedAlloc(BSTR text) {
    if (text == nullptr) {
        throw std::bad_alloc();
    }
    return text;
}

// Separates a null source, which stays null, from a failed copy, which throws.
BSTR CopyOf(BSTR text) {
    return text == nullptr ? nullptr : CheckedAlloc(tq::com::detail::CopyBstr(text));
}

} // namespace

Bstr::Bstr(std::string_view utf8) : s_(CheckedAlloc(SysAllocStringUtf8(utf8))) {}

Bstr::Bstr(std::u16string_view text) : s_(CheckedAlloc(SysAllocStringView(text))) {}

Bstr::Bstr(BSTR text) : s_(CopyOf(text)) {}

Bstr::Bstr(const Bstr& other) : s_(CopyOf(other.s_)) {}

Bstr::Bstr(Bstr&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}

Bstr& Bstr::operator=(const Bstr& other) {
    if (this != &other) {
        // The copy is made before attach frees the old string, so an exception leaves this object
        // unchanged.
        attach(CopyOf(other.s_));
    }
    return *this;
}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
    if (this != &other) {
        attach(std::exchange(other.s_, nullptr));
    }
    return *this;
}

Bstr::~Bstr() {
    SysFreeString(s_);
}

BSTR* Bstr::put() noexcept {
    reset();
    return &s_;
}

// Takes ownership of text, which must not be the string already held: that one is freed here.
void Bstr::attach(BSTR text) noexcept {
    SysFreeString(std::exchange(s_, text));
}

BSTR Bstr::detach() noexcept {
    return std::exchange(s_, nullptr);
}

void Bstr::reset() noexcept {
    attach(nullptr);
}

BSTR Bstr::copy() const {
    return CopyOf(s_);
}
