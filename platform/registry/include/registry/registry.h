#pragma once

// The registry: three hives (current user, classes root, local machine), each kept as one
// text file in the registry file format in the store folder
// ($TQ_REGISTRY_DIR, else ${XDG_CONFIG_HOME:-~/.config}/tq/registry).
//
// Key and value names are UTF-8, case-insensitive (ASCII letters) and case-preserving;
// blanks are significant, also at the end of a name. Subkeys and values enumerate in
// case-insensitive alphabetical order; the default value has the empty name and comes first.
// Paths use backslashes and are relative to a hive or to an open key.
//
// Every read sees what other processes wrote (the hive file is re-read when it changed);
// every write is applied to the freshly read hive under a lock shared between processes and
// reaches the file atomically. The library is safe to use from several threads.

#include "registry/export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq::registry {

// The platform's error numbers, which callers compare.
enum class Status : std::int32_t {
    Success = 0,            // ERROR_SUCCESS
    NotFound = 2,           // ERROR_FILE_NOT_FOUND: no such key or value
    AccessDenied = 5,       // ERROR_ACCESS_DENIED: write through a read-only key, key has subkeys,
                            // import outside the allowed roots
    InvalidHandle = 6,      // ERROR_INVALID_HANDLE: the key is not open
    InvalidData = 13,       // ERROR_INVALID_DATA: a malformed .reg file
    InvalidParameter = 87,  // ERROR_INVALID_PARAMETER: bad name or path, text not UTF-8
    MoreData = 234,         // ERROR_MORE_DATA: the caller's buffer is too small
    NoMoreItems = 259,      // ERROR_NO_MORE_ITEMS: enumeration index past the end
    BadStore = 1009,        // ERROR_BADDB: a store file could not be parsed (it is moved aside)
    IoError = 1016,         // ERROR_REGISTRY_IO_FAILED: the store could not be read or written
    KeyDeleted = 1018,      // ERROR_KEY_DELETED: the open key was deleted meanwhile
    UnsupportedType = 1630, // ERROR_UNSUPPORTED_TYPE: the value has another type than asked for
};

// A short English text for a status ("The system cannot find the file specified." style).
TQ_REGISTRY_API const char* StatusText(Status status);

enum class Hive { CurrentUser, ClassesRoot, LocalMachine };

// "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE".
TQ_REGISTRY_API const char* HiveName(Hive hive);

// The platform's value type numbers; other numbers (from hex(n) in an imported file) are kept
// as they are, with their bytes.
enum class ValueType : std::uint32_t {
    None = 0,         // REG_NONE
    String = 1,       // REG_SZ
    ExpandString = 2, // REG_EXPAND_SZ (never expanded here)
    Binary = 3,       // REG_BINARY
    Dword = 4,        // REG_DWORD
    MultiString = 7,  // REG_MULTI_SZ
};

// A value's type and data. Data of the string types is UTF-8 without a terminator; of a
// multi-string each string followed by a NUL; of a DWORD four bytes, little-endian.
struct TQ_REGISTRY_API Value {
    ValueType type = ValueType::None;
    std::vector<std::uint8_t> data;

    static Value String(std::string_view text, ValueType type = ValueType::String);
    static Value Dword(std::uint32_t number);
    static Value Binary(std::span<const std::uint8_t> bytes);
    static Value MultiString(const std::vector<std::string>& texts);

    // The text of a String or ExpandString value.
    std::optional<std::string> AsString() const;
    // The number of a Dword value (four bytes of data).
    std::optional<std::uint32_t> AsDword() const;
    std::optional<std::vector<std::string>> AsMultiString() const;

    bool operator==(const Value&) const = default;
};

// Counts of a key, as the platform's key information query gives them (lengths in bytes).
struct KeyInfo {
    std::size_t subkeys = 0;
    std::size_t values = 0;
    std::size_t maxSubkeyLength = 0;
    std::size_t maxValueNameLength = 0;
    std::size_t maxValueDataLength = 0; // in the buffer form of QueryValue (with terminators)
};

enum class Access { Read, ReadWrite };

class Store;

// An open key. A closed key (default-constructed, or after Close) answers InvalidHandle.
// The handle names its key by path: when another handle or process deletes the key, its
// operations answer KeyDeleted.
class TQ_REGISTRY_API Key {
public:
    Key();
    ~Key();
    Key(Key&&) noexcept;
    Key& operator=(Key&&) noexcept;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // An open handle on a hive's root key.
    static Key Root(Hive hive, Access access = Access::ReadWrite);

    // Opens an existing key (an empty path opens the parent's key again). Whatever this key
    // held before is closed first. Opening HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP or its
    // SERIALCOMM subkey refreshes the serial-port list first (serial_ports.h).
    Status Open(Hive hive, std::string_view path, Access access = Access::ReadWrite);
    Status Open(const Key& parent, std::string_view path, Access access = Access::ReadWrite);
    // Opens a key, creating it and any missing keys on its path; *created tells which.
    Status Create(Hive hive, std::string_view path, bool* created = nullptr);
    Status Create(const Key& parent, std::string_view path, bool* created = nullptr);
    void Close();

    bool IsOpen() const;
    Hive GetHive() const;
    // The key's path below its hive, with the stored case of each name ("" for the root).
    std::string Path() const;

    Status QueryValue(std::string_view name, Value& value) const;
    // Buffer form: string data is copied with a terminating NUL (a multi-string with a second
    // one). With data null, or *size too small (MoreData), *size is set to the size needed.
    // type may be null.
    Status QueryValue(std::string_view name, ValueType* type, void* data, std::size_t* size) const;
    // A String or ExpandString value (else UnsupportedType).
    Status QueryString(std::string_view name, std::string& text) const;
    // A Dword value (else UnsupportedType).
    Status QueryDword(std::string_view name, std::uint32_t& number) const;

    Status SetValue(std::string_view name, const Value& value);
    Status SetString(std::string_view name, std::string_view text);
    Status SetDword(std::string_view name, std::uint32_t number);
    Status SetBinary(std::string_view name, std::span<const std::uint8_t> bytes);

    // Enumeration by index in case-insensitive alphabetical order; NoMoreItems past the end.
    Status EnumKey(std::size_t index, std::string& name) const;
    Status EnumValue(std::size_t index, std::string& name, Value* value = nullptr) const;
    Status SubKeyNames(std::vector<std::string>& names) const;
    Status ValueNames(std::vector<std::string>& names) const;
    Status QueryInfo(KeyInfo& info) const;

    Status DeleteValue(std::string_view name);
    // Deletes a subkey that has no subkeys of its own (else AccessDenied).
    Status DeleteKey(std::string_view subkey);
    // Deletes a subkey with everything below it; with an empty path, everything below this key
    // (its subkeys and values) while the key itself stays.
    Status DeleteTree(std::string_view subkey);

    struct State; // the library's own

private:
    std::unique_ptr<State> state_;
};

// Shortcuts on a path below a hive.
TQ_REGISTRY_API std::optional<std::string> ReadString(Hive hive, std::string_view path,
                                                      std::string_view name);
TQ_REGISTRY_API std::optional<std::uint32_t> ReadDword(Hive hive, std::string_view path,
                                                       std::string_view name);
TQ_REGISTRY_API std::optional<Value> ReadValue(Hive hive, std::string_view path,
                                               std::string_view name);
// Write a value, creating the key when it is missing.
TQ_REGISTRY_API Status WriteString(Hive hive, std::string_view path, std::string_view name,
                                   std::string_view text);
TQ_REGISTRY_API Status WriteDword(Hive hive, std::string_view path, std::string_view name,
                                  std::uint32_t number);
TQ_REGISTRY_API Status WriteValue(Hive hive, std::string_view path, std::string_view name,
                                  const Value& value);
TQ_REGISTRY_API bool KeyExists(Hive hive, std::string_view path);
TQ_REGISTRY_API Status DeleteTree(Hive hive, std::string_view path);

// Many changes of one hive written as one: every single write above re-reads the hive, rewrites
// its whole file and syncs it to disk, so a caller that writes many values at once (a grid's
// column layout: a key per column with its name, width, alignment, order and inclusion) collects
// them in a batch and commits it. The commit applies the changes in their order to the freshly
// read hive under the lock between processes and writes the hive file once, atomically: other
// processes see all of the changes or none.
//
//     Batch layout(Hive::CurrentUser);
//     layout.DeleteTree(columnsPath);               // forget the columns of the old layout
//     for (const Column& column : columns) {
//         const std::string path = columnsPath + "\\" + column.name;
//         layout.SetDword(path, "Width", column.width);
//         layout.SetDword(path, "Order", column.order);
//     }
//     Status status = layout.Commit();
//
// As in a registry file, a change names its key by its path below the hive, and the keys on the
// path are created when missing (DeleteTree aside). A change the store's own API would refuse
// (a bad path or name, text data with a NUL) makes Commit answer InvalidParameter and write
// nothing; so does a store that cannot be written (IoError). A batch may be committed again.
class TQ_REGISTRY_API Batch {
public:
    explicit Batch(Hive hive);
    ~Batch();
    Batch(Batch&&) noexcept;
    Batch& operator=(Batch&&) noexcept;
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    void CreateKey(std::string_view path);
    void SetValue(std::string_view path, std::string_view name, const Value& value);
    void SetString(std::string_view path, std::string_view name, std::string_view text);
    void SetDword(std::string_view path, std::string_view name, std::uint32_t number);
    // A missing value is no error.
    void DeleteValue(std::string_view path, std::string_view name);
    // Deletes a key with everything below it (not a hive's root); a missing key is no error.
    void DeleteTree(std::string_view path);

    Status Commit();

    struct State; // the library's own

private:
    std::unique_ptr<State> state_;
};

// The store folder the library uses now (from the environment).
TQ_REGISTRY_API std::string StoreDirectory();

} // namespace tq::registry
