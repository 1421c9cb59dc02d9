/*
 * Turns statuses and hives into fixed texts and converts typed values to and from raw bytes. The
 * static builders fill a value's type and data; the readers check the type first and return
 * nullopt on a mismatch, so a caller can tell a wrong type from an empty value. The builders do
 * not judge the content, so a text with a NUL inside goes in as it is.
 */
#include "registry/registry.h"

namespace tq::registry {

const char* StatusText(Status status) {
    switch (status) {
    case Status::Success:
        return "The operation completed successfully.";
    case Status::NotFound:
        return "The system cannot find the file specified.";
    case Status::AccessDenied:
        return "Access is denied.";
    case Status::InvalidHandle:
        return "The handle is invalid.";
    case Status::InvalidData:
        return "The data is invalid.";
    case Status::InvalidParameter:
        return "The parameter is incorrect.";
    case Status::MoreData:
        return "More data is available.";
    case Status::NoMoreItems:
        return "No more data is available.";
    case Status::BadStore:
        return "The configuration registry database is corrupt.";
    case Status::IoError:
        return "An I/O operation initiated by the registry failed unrecoverably.";
    case Status::KeyDeleted:
        return "Illegal operation attempted on a registry key that has been marked for deletion.";
    case Status::UnsupportedType:
        return "Data of this type is not supported.";
    }
    // Reached when status matches none of the cases, such as an unknown number cast to Status.
    return "Unknown registry error.";
}

const char* HiveName(Hive hive) {
    switch (hive) {
    case Hive::CurrentUser:
        return "HKEY_CURRENT_USER";
    case Hive::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case Hive::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    }
    return "";
}

// No terminator is stored; BufferBytes adds it for a caller's buffer.
Value Value::String(std::string_view text, ValueType type) {
    return Value{type, std::vector<std::uint8_t>(text.begin(), text.end())};
}

// Low byte first on any machine: 0x12345678 is stored as 78 56 34 12.
Value Value::Dword(std::uint32_t number) {
    return Value{ValueType::Dword,
                 {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                  static_cast<std::uint8_t>(number >> 16),
                  static_cast<std::uint8_t>(number >> 24)}};
}

Value Value::Binary(std::span<const std::uint8_t> bytes) {
    return Value{ValueType::Binary, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

// {"a", "b c"} becomes the six bytes "a\0b c\0"; an empty list has none.
Value Value::MultiString(const std::vector<std::string>& texts) {
    Value value{ValueType::MultiString, {}};
    for (const std::string& text : texts) {
        value.data.insert(value.data.end(), text.begin(), text.end());
        value.data.push_back(0);
    }
    return value;
}

std::optional<std::string> Value::AsString() const {
    if (type != ValueType::String && type != ValueType::ExpandString) {
        return std::nullopt;
    }
    return std::string(data.begin(), data.end());
}

std::optional<std::uint32_t> Value::AsDword() const {
    // A Dword value can hold data of another size, and the reads below need four bytes.
    if (type != ValueType::Dword || data.size() != 4) {
        return std::nullopt;
    }
    // Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not
    // fit an int.
    return static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
           (static_cast<std::uint32_t>(data[2]) << 16) |
           (static_cast<std::uint32_t>(data[3]) << 24);
}

std::optional<std::vector<std::string>> Value::AsMultiString() const {
    if (type != ValueType::MultiString) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    std::string current;
    for (const std::uint8_t byte : data) {
        if (byte == 0) {
            texts.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is emptied before it is used
            // again.
            current.clear();
        } else {
            current += static_cast<char>(byte);
        }
    }
    // A last text without its NUL still counts: "a\0b" gives "a" and "b".
    if (!current.empty()) {
        texts.push_back(std::move(current));
    }
    return texts;
}

} // namespace tq::registry
