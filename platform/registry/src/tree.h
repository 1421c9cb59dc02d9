#pragma once

// The in-memory form of a hive: keys and values ordered by their folded names.

#include "registry/registry.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tq::registry::detail {

struct ValueEntry {
    std::string name;
    Value value;
};

struct Node {
    std::string name;
    std::map<std::string, std::unique_ptr<Node>> children; // by folded name
    std::map<std::string, ValueEntry> values;              // by folded name

    const Node* Find(const std::vector<std::string>& path) const;
    Node* Find(const std::vector<std::string>& path);
    // Finds or creates every key on the path.
    Node* Create(const std::vector<std::string>& path, bool* created = nullptr);
    // Removes the key at path with everything below it; false when there is none.
    bool Remove(const std::vector<std::string>& path);
    void SetValue(const std::string& name, Value value);
    bool DeleteValue(const std::string& name);
    const ValueEntry* FindValue(std::string_view name) const;
};

// The bytes a caller's buffer receives for a value: strings with their terminators.
std::vector<std::uint8_t> BufferBytes(const Value& value);

// Whether a value's data is one the store can keep (strings UTF-8 without NUL).
bool IsStorableValue(const Value& value);

} // namespace tq::registry::detail
