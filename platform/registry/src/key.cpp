/*
 * Implements registry keys as remembered paths rather than as pointers into the tree. An open key
 * holds a State with its store, hive, path and access, and each query or change looks the node up
 * again inside a store Read or Write callback, so a key deleted in the meantime answers
 * KeyDeleted. Opening and creating go through OpenInto, which fills in the State only on success.
 * The free functions at the end serve callers that need one value or one deletion and keep no key
 * open.
 */
#include "registry/registry.h"

#include "serial_scan.h"
#include "store.h"
#include "text.h"
#include "tree.h"

#include <cstring>

namespace tq::registry {

using detail::Node;

// What an open key remembers. The path holds one name per level below the hive's root and is empty
// for the root itself; the shared pointer keeps the store alive as long as the key is.
struct Key::State {
    std::shared_ptr<Store> store;
    Hive hive = Hive::CurrentUser;
    std::vector<std::string> path;
    Access access = Access::ReadWrite;

    // Runs fn on this key's node inside the store's Read. The node belongs to the store, so fn
    // must copy out what it needs and not keep the reference.
    Status Read(const std::function<Status(const Node&)>& fn) const {
        return store->Read(hive, [&](const Node& root) {
            const Node* node = root.Find(path);
            return node == nullptr ? Status::KeyDeleted : fn(*node);
        });
    }

    // Like Read, but refuses a key without write access before the store is touched. Only this
    // key's hive is requested, so fn must stay within the node it is given.
    Status Write(const std::function<Status(Node&)>& fn) const {
        if (access != Access::ReadWrite) {
            return Status::AccessDenied;
        }
        return store->Write(Store::Bit(hive), [&](Node* roots[3]) {
            Node* node = roots[static_cast<int>(hive)]->Find(path);
            return node == nullptr ? Status::KeyDeleted : fn(*node);
        });
    }
};

namespace {

// The operations of an open key; a closed one answers InvalidHandle.
Status ReadOf(const Key::State* state, const std::function<Status(const Node&)>& fn) {
    return state == nullptr ? Status::InvalidHandle : state->Read(fn);
}

Status WriteOf(const Key::State* state, const std::function<Status(Node&)>& fn) {
    return state == nullptr ? Status::InvalidHandle : state->Write(fn);
}

// Puts the parent's names in front of those of path: base {"A"} and path "B\C" give {"A", "B",
// "C"}. The result is empty when SplitPath rejects the path.
std::optional<std::vector<std::string>> Join(const std::vector<std::string>& base,
                                             std::string_view path) {
    auto names = detail::SplitPath(path);
    if (names) {
        names->insert(names->begin(), base.begin(), base.end());
    }
    return names;
}

// Opens or creates hive\path into state; base is the parent key's path, when there is one.
Status OpenInto(std::unique_ptr<Key::State>& state, std::shared_ptr<Store> store, Hive hive,
                const std::vector<std::string>* base, std::string_view path, Access access,
                bool create, bool* created) {
    // Stands in for the parent's path when there is no parent, so that both cases share the code
    // below.
    const std::vector<std::string> none;
    const auto names = Join(base != nullptr ? *base : none, path);
    if (!names) {
        return Status::InvalidParameter;
    }
    Status status = Status::Success;
    if (create) {
        status = store->Write(Store::Bit(hive), [&](Node* roots[3]) {
            Node& root = *roots[static_cast<int>(hive)];
            // Create makes the missing levels of a path, so without this check a deleted parent
            // would quietly come back. Checking in the same Write leaves no gap between the test
            // and the creation.
            if (base != nullptr && root.Find(*base) == nullptr) {
                return Status::KeyDeleted;
            }
            root.Create(*names, created);
            return Status::Success;
        });
    } else {
        // The list of serial ports is refreshed before the lookup, so that the Read below finds
        // its current state.
        if (hive == Hive::LocalMachine && detail::IsSerialListPath(*names)) {
            detail::RefreshSerialPorts(*store, {});
        }
        status = store->Read(hive, [&](const Node& root) {
            if (root.Find(*names) != nullptr) {
                return Status::Success;
            }
            // Tells a parent that has gone from a subkey that was never there; without a parent
            // the answer is NotFound.
            return base != nullptr && root.Find(*base) == nullptr ? Status::KeyDeleted
                                                                  : Status::NotFound;
        });
    }
    // On failure state is left alone. The callers have closed the key by then, so a failed open or
    // create leaves it closed.
    if (status == Status::Success) {
        state = std::make_unique<Key::State>(Key::State{std::move(store), hive, *names, access});
    }
    return status;
}

} // namespace

Key::Key() = default;
Key::~Key() = default;
Key::Key(Key&&) noexcept = default;
Key& Key::operator=(Key&&) noexcept = default;

// Needs no lookup and reports no status: the empty path stands for the root node, which is found
// when the key is first used.
Key Key::Root(Hive hive, Access access) {
    Key key;
    key.state_ = std::make_unique<State>(State{Store::Current(), hive, {}, access});
    return key;
}

Status Key::Open(Hive hive, std::string_view path, Access access) {
    Close();
    return OpenInto(state_, Store::Current(), hive, nullptr, path, access, false, nullptr);
}

Status Key::Open(const Key& parent, std::string_view path, Access access) {
    if (!parent.state_) {
        Close();
        return Status::InvalidHandle;
    }
    // The parent may be this very key, as in key.Open(key, "A"). Close would then free the path
    // that base.path points to, so the parent's state is copied first.
    const State base = {parent.state_->store, parent.state_->hive, parent.state_->path,
                        parent.state_->access};
    Close();
    return OpenInto(state_, base.store, base.hive, &base.path, path, access, false, nullptr);
}

Status Key::Create(Hive hive, std::string_view path, bool* created) {
    Close();
    return OpenInto(state_, Store::Current(), hive, nullptr, path, Access::ReadWrite, true,
                    created);
}

Status Key::Create(const Key& parent, std::string_view path, bool* created) {
    if (!parent.state_) {
        Close();
        return Status::InvalidHandle;
    }
    // Checked before Close, so a refusal for lack of access leaves this key as it was.
    if (parent.state_->access != Access::ReadWrite) {
        return Status::AccessDenied;
    }
    const State base = {parent.state_->store, parent.state_->hive, parent.state_->path,
                        parent.state_->access};
    Close();
    return OpenInto(state_, base.store, base.hive, &base.path, path, Access::ReadWrite, true,
                    created);
}

void Key::Close() {
    state_.reset();
}

bool Key::IsOpen() const {
    return state_ != nullptr;
}

Hive Key::GetHive() const {
    // A closed key also answers CurrentUser, so only IsOpen tells the two apart.
    return state_ ? state_->hive : Hive::CurrentUser;
}

// Builds the path with the names as the tree spells them, which may differ from the spelling used
// to open the key. It walks down one level at a time; from the first level that no longer exists,
// the remembered names are used, so a deleted key still has a path. The root and a closed key both
// give an empty text.
std::string Key::Path() const {
    if (!state_) {
        return {};
    }
    std::string text;
    state_->store->Read(state_->hive, [&](const Node& root) {
        const Node* node = &root;
        for (const std::string& name : state_->path) {
            const Node* next = node == nullptr ? nullptr : node->Find({name});
            text += text.empty() ? "" : "\\";
            text += next != nullptr ? next->name : name;
            node = next;
        }
        return Status::Success;
    });
    return text;
}

Status Key::QueryValue(std::string_view name, Value& value) const {
    return ReadOf(state_.get(), [&](const Node& node) {
        const detail::ValueEntry* entry = node.FindValue(name);
        if (entry == nullptr) {
            return Status::NotFound;
        }
        value = entry->value;
        return Status::Success;
    });
}

// Copies a value into a caller's buffer. With data null it only reports type and size, which lets
// the caller allocate and ask again; a buffer without a size is refused, since its room would be
// unknown.
Status Key::QueryValue(std::string_view name, ValueType* type, void* data,
                       std::size_t* size) const {
    if (data != nullptr && size == nullptr) {
        return Status::InvalidParameter;
    }
    Value value;
    const Status status = QueryValue(name, value);
    if (status != Status::Success) {
        return status;
    }
    if (type != nullptr) {
        *type = value.type;
    }
    const std::vector<std::uint8_t> bytes = detail::BufferBytes(value);
    if (size == nullptr) {
        return Status::Success;
    }
    // size carries the room in and the needed length out, so the room must be saved before it is
    // overwritten. With room 4 and a value of 6 bytes, size becomes 6, the result is MoreData and
    // data stays untouched.
    const std::size_t room = *size;
    *size = bytes.size();
    if (data == nullptr) {
        return Status::Success;
    }
    if (room < bytes.size()) {
        return Status::MoreData;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    return Status::Success;
}

namespace {

// A value of one kind, through the Value accessor that yields it.
template <typename T>
Status QueryAs(const Key& key, std::string_view name, T& out,
               std::optional<T> (Value::*as)() const) {
    Value value;
    const Status status = key.QueryValue(name, value);
    if (status != Status::Success) {
        return status;
    }
    // The accessor decides whether the value fits the wanted kind. When it does not, the answer is
    // UnsupportedType and out keeps its old content.
    std::optional<T> found = (value.*as)();
    if (!found) {
        return Status::UnsupportedType;
    }
    out = std::move(*found);
    return Status::Success;
}

} // namespace

Status Key::QueryString(std::string_view name, std::string& text) const {
    return QueryAs(*this, name, text, &Value::AsString);
}

Status Key::QueryDword(std::string_view name, std::uint32_t& number) const {
    return QueryAs(*this, name, number, &Value::AsDword);
}

Status Key::SetValue(std::string_view name, const Value& value) {
    if (!state_) {
        return Status::InvalidHandle;
    }
    // Name and data are checked before the Write, so invalid input never starts one.
    if (!detail::IsValidValueName(name) || !detail::IsStorableValue(value)) {
        return Status::InvalidParameter;
    }
    return state_->Write([&](Node& node) {
        node.SetValue(std::string(name), value);
        return Status::Success;
    });
}

Status Key::SetString(std::string_view name, std::string_view text) {
    return SetValue(name, Value::String(text));
}

Status Key::SetDword(std::string_view name, std::uint32_t number) {
    return SetValue(name, Value::Dword(number));
}

Status Key::SetBinary(std::string_view name, std::span<const std::uint8_t> bytes) {
    return SetValue(name, Value::Binary(bytes));
}

// Counts from the beginning of the children on each call. Calls are separate reads, so a subkey
// added or removed between two of them can shift the indexes; SubKeyNames takes the names in one
// read instead.
Status Key::EnumKey(std::size_t index, std::string& name) const {
    return ReadOf(state_.get(), [&](const Node& node) {
        if (index >= node.children.size()) {
            return Status::NoMoreItems;
        }
        name = std::next(node.children.begin(), static_cast<std::ptrdiff_t>(index))->second->name;
        return Status::Success;
    });
}

// Works like EnumKey, with the same effect of changes between calls. The name is the stored
// spelling, not the folded one used for lookup.
Status Key::EnumValue(std::size_t index, std::string& name, Value* value) const {
    return ReadOf(state_.get(), [&](const Node& node) {
        if (index >= node.values.size()) {
            return Status::NoMoreItems;
        }
        const detail::ValueEntry& entry =
            std::next(node.values.begin(), static_cast<std::ptrdiff_t>(index))->second;
        name = entry.name;
        if (value != nullptr) {
            *value = entry.value;
        }
        return Status::Success;
    });
}

// The old content of names is dropped only once the node is found, so a closed or deleted key
// leaves the caller's list as it was.
Status Key::SubKeyNames(std::vector<std::string>& names) const {
    return ReadOf(state_.get(), [&](const Node& node) {
        names.clear();
        for (const auto& [folded, child] : node.children) {
            names.push_back(child->name);
        }
        return Status::Success;
    });
}

Status Key::ValueNames(std::vector<std::string>& names) const {
    return ReadOf(state_.get(), [&](const Node& node) {
        names.clear();
        for (const auto& [folded, entry] : node.values) {
            names.push_back(entry.name);
        }
        return Status::Success;
    });
}

// Lengths are counted in bytes of the stored names and stay 0 when there are no entries. Data is
// measured through BufferBytes, as in the buffer form of QueryValue, so a buffer of
// maxValueDataLength holds the largest value as long as the key does not change.
Status Key::QueryInfo(KeyInfo& info) const {
    return ReadOf(state_.get(), [&](const Node& node) {
        info = KeyInfo{node.children.size(), node.values.size(), 0, 0, 0};
        for (const auto& [folded, child] : node.children) {
            info.maxSubkeyLength = std::max(info.maxSubkeyLength, child->name.size());
        }
        for (const auto& [folded, entry] : node.values) {
            info.maxValueNameLength = std::max(info.maxValueNameLength, entry.name.size());
            info.maxValueDataLength =
                std::max(info.maxValueDataLength, detail::BufferBytes(entry.value).size());
        }
        return Status::Success;
    });
}

Status Key::DeleteValue(std::string_view name) {
    return WriteOf(state_.get(), [&](Node& node) {
        return node.DeleteValue(std::string(name)) ? Status::Success : Status::NotFound;
    });
}

// Removes a subkey only if it has no children of its own; its values go with it. The test and the
// removal share one Write, so no child can appear in between. An empty path would mean this key
// itself and is refused.
Status Key::DeleteKey(std::string_view subkey) {
    if (!state_) {
        return Status::InvalidHandle;
    }
    const auto names = detail::SplitPath(subkey);
    if (!names || names->empty()) {
        return Status::InvalidParameter;
    }
    return state_->Write([&](Node& node) {
        const Node* target = node.Find(*names);
        if (target == nullptr) {
            return Status::NotFound;
        }
        if (!target->children.empty()) {
            return Status::AccessDenied;
        }
        node.Remove(*names);
        return Status::Success;
    });
}

// Removes a subkey with all that is below it.
Status Key::DeleteTree(std::string_view subkey) {
    if (!state_) {
        return Status::InvalidHandle;
    }
    const auto names = detail::SplitPath(subkey);
    if (!names) {
        return Status::InvalidParameter;
    }
    return state_->Write([&](Node& node) {
        // An empty path clears the key's children and values but keeps the key itself, which a
        // node could not remove from within.
        if (names->empty()) {
            node.children.clear();
            node.values.clear();
            return Status::Success;
        }
        return node.Remove(*names) ? Status::Success : Status::NotFound;
    });
}

// All failures look alike here: a bad path, a missing key and a missing value each give nullopt.
std::optional<Value> ReadValue(Hive hive, std::string_view path, std::string_view name) {
    Key key;
    Value value;
    if (key.Open(hive, path, Access::Read) != Status::Success ||
        key.QueryValue(name, value) != Status::Success) {
        return std::nullopt;
    }
    return value;
}

// A value that is present but not readable as text also gives nullopt, as it does for numbers in
// ReadDword.
std::optional<std::string> ReadString(Hive hive, std::string_view path, std::string_view name) {
    const auto value = ReadValue(hive, path, name);
    return value ? value->AsString() : std::nullopt;
}

std::optional<std::uint32_t> ReadDword(Hive hive, std::string_view path, std::string_view name) {
    const auto value = ReadValue(hive, path, name);
    return value ? value->AsDword() : std::nullopt;
}

Status WriteValue(Hive hive, std::string_view path, std::string_view name, const Value& value) {
    const auto names = detail::SplitPath(path);
    if (!names || !detail::IsValidValueName(name) || !detail::IsStorableValue(value)) {
        return Status::InvalidParameter;
    }
    // One step, so that a key deleted meanwhile by another process is simply created again.
    return Store::Current()->Write(Store::Bit(hive), [&](Node* roots[3]) {
        roots[static_cast<int>(hive)]->Create(*names)->SetValue(std::string(name), value);
        return Status::Success;
    });
}

Status WriteString(Hive hive, std::string_view path, std::string_view name, std::string_view text) {
    return WriteValue(hive, path, name, Value::String(text));
}

Status WriteDword(Hive hive, std::string_view path, std::string_view name, std::uint32_t number) {
    return WriteValue(hive, path, name, Value::Dword(number));
}

// Also false for an invalid path, since any failure to open counts as absence.
bool KeyExists(Hive hive, std::string_view path) {
    Key key;
    return key.Open(hive, path, Access::Read) == Status::Success;
}

Status DeleteTree(Hive hive, std::string_view path) {
    // Key::DeleteTree would take an empty path as an order to clear the whole root, so it is
    // stopped here.
    const auto names = detail::SplitPath(path);
    if (!names || names->empty()) {
        return Status::InvalidParameter;
    }
    Key parent = Key::Root(hive);
    return parent.DeleteTree(path);
}

std::string StoreDirectory() {
    return Store::CurrentDirectory();
}

} // namespace tq::registry
