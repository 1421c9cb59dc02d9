/*
 * Stores an application's settings as registry values below one root key of the current user, with
 * sections as subkeys. Profile reads and writes each value at once, while ProfileBatch gathers
 * changes and applies them in Commit. Both build their keys with SectionPath and convert text to
 * UTF-8, so what a batch writes is found again by Profile's readers.
 */
#include "window_classes/profile.h"

#include <registry/registry.h>

#include <cstdint>
#include <span>
#include <string>

namespace tq::window_classes {

namespace {

using registry::Hive;
using registry::Status;

std::string Utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

// With key "Acme" and title "Tool" the root is Software\Acme\Tool; with an empty key it is
// Software\Tool.
Profile::Profile(const QString& registryKey, const QString& applicationTitle)
    : root_(QStringLiteral("Software\\") +
            (registryKey.isEmpty() ? applicationTitle
                                   : registryKey + QLatin1Char('\\') + applicationTitle)) {}

// An empty section means the root itself, which matters most to DeleteSection: it then targets the
// whole tree of the application.
QString Profile::SectionPath(const QString& section) const {
    return section.isEmpty() ? root_ : root_ + QLatin1Char('\\') + section;
}

int Profile::GetProfileInt(const QString& section, const QString& entry, int defaultValue) const {
    const std::optional<std::uint32_t> number =
        registry::ReadDword(Hive::CurrentUser, Utf8(SectionPath(section)), Utf8(entry));
    // Negative numbers survive the unsigned storage: -1 is written as 0xFFFFFFFF and cast back to
    // -1.
    return number ? static_cast<int>(*number) : defaultValue;
}

bool Profile::WriteProfileInt(const QString& section, const QString& entry, int value) const {
    return registry::WriteDword(Hive::CurrentUser, Utf8(SectionPath(section)), Utf8(entry),
                                static_cast<std::uint32_t>(value)) == Status::Success;
}

QString Profile::GetProfileString(const QString& section, const QString& entry,
                                  const QString& defaultValue) const {
    const std::optional<std::string> text =
        registry::ReadString(Hive::CurrentUser, Utf8(SectionPath(section)), Utf8(entry));
    // The default stands in only when no string could be read; a stored empty string is returned
    // as empty.
    return text ? QString::fromStdString(*text) : defaultValue;
}

bool Profile::WriteProfileString(const QString& section, const QString& entry,
                                 const QString& value) const {
    return registry::WriteString(Hive::CurrentUser, Utf8(SectionPath(section)), Utf8(entry),
                                 Utf8(value)) == Status::Success;
}

// Shared by the direct and the batched write. The span only borrows the array's bytes, so value
// has to outlive the call.
registry::Value BinaryValue(const QByteArray& value) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(value.data()),
                                              static_cast<std::size_t>(value.size()));
    return registry::Value::Binary(bytes);
}

std::optional<QByteArray> Profile::GetProfileBinary(const QString& section,
                                                    const QString& entry) const {
    const std::optional<registry::Value> value =
        registry::ReadValue(Hive::CurrentUser, Utf8(SectionPath(section)), Utf8(entry));
    // A value of another type counts as absent, so callers can tell "nothing usable" from an empty
    // array.
    if (!value || value->type != registry::ValueType::Binary) {
        return std::nullopt;
    }
    // This constructor copies the bytes, so the result does not depend on the local value.
    return QByteArray(reinterpret_cast<const char*>(value->data.data()),
                      static_cast<qsizetype>(value->data.size()));
}

bool Profile::WriteProfileBinary(const QString& section, const QString& entry,
                                 const QByteArray& value) const {
    return registry::WriteValue(Hive::CurrentUser, Utf8(SectionPath(section)), Utf8(entry),
                                BinaryValue(value)) == Status::Success;
}

bool Profile::DeleteSection(const QString& section) const {
    const Status status = registry::DeleteTree(Hive::CurrentUser, Utf8(SectionPath(section)));
    // A section that was not there counts as deleted, since the outcome is the same.
    return status == Status::Success || status == Status::NotFound;
}

ProfileBatch::ProfileBatch(const Profile& profile) : profile_(profile), batch_(Hive::CurrentUser) {}

void ProfileBatch::WriteProfileInt(const QString& section, const QString& entry, int value) {
    batch_.SetDword(Utf8(profile_.SectionPath(section)), Utf8(entry),
                    static_cast<std::uint32_t>(value));
}

void ProfileBatch::WriteProfileString(const QString& section, const QString& entry,
                                      const QString& value) {
    batch_.SetString(Utf8(profile_.SectionPath(section)), Utf8(entry), Utf8(value));
}

void ProfileBatch::WriteProfileBinary(const QString& section, const QString& entry,
                                      const QByteArray& value) {
    batch_.SetValue(Utf8(profile_.SectionPath(section)), Utf8(entry), BinaryValue(value));
}

void ProfileBatch::DeleteSection(const QString& section) {
    batch_.DeleteTree(Utf8(profile_.SectionPath(section)));
}

// The batched calls return nothing, so this result is where a caller learns of a failure.
bool ProfileBatch::Commit() {
    return batch_.Commit() == Status::Success;
}

} // namespace tq::window_classes
