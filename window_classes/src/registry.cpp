/*
 * Wraps a registry key and remembers how the last operation went. Opening, querying, deleting and
 * enumerating pass their status through Store, which turns it into a bool and resets the value
 * type and size. Open points key_ at a subkey, and later queries and enumerations start from that
 * key with the access mode chosen at construction.
 */
#include "window_classes/registry.h"

#include "window_classes/dialog_service.h"

namespace tq::window_classes {

using registry::Status;

CRegistry::CRegistry(bool readOnly, registry::Hive hive)
    : key_(registry::Key::Root(hive,
                               readOnly ? registry::Access::Read : registry::Access::ReadWrite)),
      access_(readOnly ? registry::Access::Read : registry::Access::ReadWrite) {}

CRegistry::~CRegistry() = default;

// Type and size are cleared on success too, so a caller that has read a value must set them after
// this call.
bool CRegistry::Store(Status status) {
    lastError_ = status;
    lastType_ = registry::ValueType::None;
    lastSize_ = 0;
    return status == Status::Success;
}

bool CRegistry::Open(registry::Hive parent, std::string_view subkey) {
    return Store(key_.Open(parent, subkey, access_));
}

bool CRegistry::OpenPath(registry::Hive parent, std::string_view subkey) {
    if (!Open(parent, subkey)) {
        return false;
    }
    // Recorded on success only; a failed open keeps the earlier path.
    path_ = std::string(subkey);
    return true;
}

void CRegistry::Close() {
    key_.Close();
}

bool CRegistry::QueryString(std::string_view name, std::string& text) {
    registry::Value value;
    if (!Store(key_.QueryValue(name, value))) {
        return false;
    }
    lastType_ = value.type;
    lastSize_ = value.data.size();
    std::optional<std::string> string = value.AsString();
    if (!string) {
        // The read itself worked, so the type and size stay set and tell the caller what was
        // found; text is left untouched.
        lastError_ = Status::UnsupportedType;
        return false;
    }
    text = std::move(*string);
    return true;
}

bool CRegistry::DeleteKey(registry::Hive parent, std::string_view subkey) {
    registry::Key root = registry::Key::Root(parent, access_);
    return Store(root.DeleteKey(subkey));
}

bool CRegistry::EnumSubKeys(std::string_view subkey, std::vector<std::string>& names) {
    return Enumerate(subkey, false, names);
}

bool CRegistry::EnumValueNames(std::string_view subkey, std::vector<std::string>& names) {
    return Enumerate(subkey, true, names);
}

// Serves both listings: values selects value names instead of subkey names. A missing key returns
// false quietly, while other failures also show a message.
bool CRegistry::Enumerate(std::string_view subkey, bool values, std::vector<std::string>& names) {
    const auto fail = [&](Status status) {
        Store(status);
        // A subkey that was never written is no fault worth a message (no settings stored yet).
        if (status != Status::NotFound) {
            ShowMessage(nullptr, values ? "RegEnumValue failed" : "RegEnumKeyEx failed",
                        MessageIcon::Warning);
        }
        return false;
    };
    registry::Key key;
    if (const Status status = key.Open(key_, subkey, access_); status != Status::Success) {
        return fail(status);
    }
    registry::KeyInfo info;
    if (const Status status = key.QueryInfo(info); status != Status::Success) {
        return fail(status);
    }
    // Cleared once the key is open and counted, so an early failure keeps the caller's list, while
    // a failure inside the loop leaves the names read so far.
    names.clear();
    const std::size_t count = values ? info.values : info.subkeys;
    for (std::size_t index = 0; index < count; ++index) {
        std::string name;
        const Status status = values ? key.EnumValue(index, name) : key.EnumKey(index, name);
        if (status != Status::Success) {
            return fail(status);
        }
        names.push_back(std::move(name));
    }
    return Store(Status::Success);
}

} // namespace tq::window_classes
