#pragma once

// Name rules and text encodings shared by the store, its file format and the importer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq::registry::detail {

// The comparison form of a name: ASCII letters upper-cased, as the platform orders names;
// other characters compare by their UTF-8 bytes.
std::string Fold(std::string_view name);
bool EqualNames(std::string_view a, std::string_view b);

bool IsValidUtf8(std::string_view text);
// Bytes that are not UTF-8 are taken as Latin-1 (older registry files are 8-bit).
std::string ToUtf8(std::string_view bytes);
bool Utf16LeToUtf8(std::span<const std::uint8_t> bytes, std::string& out);
std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view text);

// A name the store can keep: UTF-8 without NUL, CR or LF (a key name also without "\").
bool IsValidValueName(std::string_view name);
bool IsValidKeyName(std::string_view name);
// Splits a backslash path into key names; a single trailing backslash is allowed.
// nullopt when a name is empty or invalid.
std::optional<std::vector<std::string>> SplitPath(std::string_view path);

} // namespace tq::registry::detail
