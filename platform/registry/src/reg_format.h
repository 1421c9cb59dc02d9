#pragma once

// The registry file format: parsing a file into a list of changes, and writing a hive.

#include "registry/registry.h"
#include "tree.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::registry::detail {

struct KeyPath {
    Hive hive = Hive::CurrentUser;
    std::vector<std::string> names;
};

// "HKEY_CURRENT_USER\a\b" or "HKCU\a\b"; nullopt for an unknown root or a bad name.
std::optional<KeyPath> ParseKeyPath(std::string_view text);

struct RegChange {
    enum class Kind { CreateKey, DeleteTree, SetValue, DeleteValue };
    Kind kind = Kind::CreateKey;
    KeyPath key;
    std::string name;
    Value value;
    std::size_t line = 0;
};

struct ParsedFile {
    std::vector<RegChange> changes;
    std::size_t errorLine = 0; // 0: parsed
    std::string error;         // "line 7: ..." when not parsed

    bool Ok() const { return error.empty(); }
};

ParsedFile ParseRegFile(std::string_view bytes);

// Applies parsed changes to the three hive roots (indexed by Hive).
void ApplyChanges(const std::vector<RegChange>& changes, Node* roots[3]);

// The file text of a hive (UTF-8, "Windows Registry Editor Version 5.00").
std::string WriteHive(Hive hive, const Node& root);

} // namespace tq::registry::detail
