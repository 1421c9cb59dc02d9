#pragma once

// CRegistry: a thin wrapper over the registry store that remembers the last error, value type
// and size of each operation, as the programs' settings code expects.
//
// Names are read whole: no fixed-size buffer cuts a long key or value name, since a cut name
// would be another key.

#include <registry/registry.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tq::window_classes {

class CRegistry {
public:
    // Holds an open handle on the root of hive; read access only when readOnly.
    CRegistry(bool readOnly, registry::Hive hive);
    ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    // Opens parent\subkey into the held key with the held access.
    bool Open(registry::Hive parent, std::string_view subkey);
    // As Open, and remembers the path.
    bool OpenPath(registry::Hive parent, std::string_view subkey);
    void Close();

    // A text value of the held key.
    bool QueryString(std::string_view name, std::string& text);
    // Deletes parent\subkey (which must have no subkeys).
    bool DeleteKey(registry::Hive parent, std::string_view subkey);
    // Names of the subkeys, or of the values, of a subkey of the held key (empty: the held key
    // itself), in the store's order. A missing subkey gives false; any other failure shows
    // "RegEnumKeyEx failed" or "RegEnumValue failed" and leaves the names read so far.
    bool EnumSubKeys(std::string_view subkey, std::vector<std::string>& names);
    bool EnumValueNames(std::string_view subkey, std::vector<std::string>& names);

    registry::Status GetLastError() const { return lastError_; }
    registry::ValueType GetLastType() const { return lastType_; }
    std::size_t GetLastSize() const { return lastSize_; }
    const std::string& GetPath() const { return path_; }
    const registry::Key& GetKey() const { return key_; }
    bool IsReadOnly() const { return access_ == registry::Access::Read; }

private:
    bool Store(registry::Status status);
    bool Enumerate(std::string_view subkey, bool values, std::vector<std::string>& names);

    registry::Status lastError_ = registry::Status::Success;
    registry::ValueType lastType_ = registry::ValueType::None;
    std::size_t lastSize_ = 0;
    registry::Key key_;
    std::string path_;
    registry::Access access_;
};

} // namespace tq::window_classes
