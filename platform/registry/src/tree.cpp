/*
 * Keeps a hive as a tree of nodes that own their child keys and values. Lookups and changes fold
 * each name before they touch the maps, so ASCII case does not matter for finding, while the
 * stored name keeps its spelling. Paths arrive already split, and names are not checked here. Two
 * free functions give a value's buffer form and tell whether its data can be stored.
 */
#include "tree.h"

#include "text.h"

namespace tq::registry::detail {

// An empty path yields this node itself.
const Node* Node::Find(const std::vector<std::string>& path) const {
    const Node* node = this;
    for (const std::string& name : path) {
        const auto it = node->children.find(Fold(name));
        if (it == node->children.end()) {
            return nullptr;
        }
        node = it->second.get();
    }
    return node;
}

Node* Node::Find(const std::vector<std::string>& path) {
    return const_cast<Node*>(static_cast<const Node*>(this)->Find(path));
}

// created becomes true when any key on the path was new, not only the last one.
Node* Node::Create(const std::vector<std::string>& path, bool* created) {
    Node* node = this;
    if (created != nullptr) {
        *created = false;
    }
    for (const std::string& name : path) {
        std::unique_ptr<Node>& child = node->children[Fold(name)];
        if (!child) {
            child = std::make_unique<Node>();
            child->name = name;
            if (created != nullptr) {
                *created = true;
            }
        }
        node = child.get();
    }
    return node;
}

// A node cannot remove itself, so an empty path fails. Erasing the entry destroys the whole
// subtree, and pointers into it die with it.
bool Node::Remove(const std::vector<std::string>& path) {
    if (path.empty()) {
        return false;
    }
    Node* parent = Find(std::vector<std::string>(path.begin(), path.end() - 1));
    return parent != nullptr && parent->children.erase(Fold(path.back())) > 0;
}

void Node::SetValue(const std::string& name, Value value) {
    // A value written again under another case keeps the case it was created with.
    const auto [it, inserted] = values.try_emplace(Fold(name));
    if (inserted) {
        it->second.name = name;
    }
    it->second.value = std::move(value);
}

bool Node::DeleteValue(const std::string& name) {
    return values.erase(Fold(name)) > 0;
}

const ValueEntry* Node::FindValue(std::string_view name) const {
    const auto it = values.find(Fold(name));
    return it == values.end() ? nullptr : &it->second;
}

std::vector<std::uint8_t> BufferBytes(const Value& value) {
    std::vector<std::uint8_t> bytes = value.data;
    if (value.type == ValueType::String || value.type == ValueType::ExpandString ||
        value.type == ValueType::MultiString) {
        // A multi-string already has a NUL after each text, so this one ends the list: "a\0"
        // becomes "a\0\0".
        bytes.push_back(0);
    }
    return bytes;
}

bool IsStorableValue(const Value& value) {
    const std::string_view text(reinterpret_cast<const char*>(value.data.data()),
                                value.data.size());
    switch (value.type) {
    case ValueType::String:
    case ValueType::ExpandString:
        return text.find('\0') == std::string_view::npos && IsValidUtf8(text);
    // The front test catches a leading empty text such as "\0a\0", which holds no double NUL. An
    // empty list has no bytes and passes.
    case ValueType::MultiString:
        // Each text ends with a NUL; an empty text would end the list early when read.
        return text.empty() || (text.back() == '\0' && text.front() != '\0' &&
                                text.find(std::string_view("\0\0", 2)) == std::string_view::npos &&
                                IsValidUtf8(text));
    default:
        return true;
    }
}

} // namespace tq::registry::detail
