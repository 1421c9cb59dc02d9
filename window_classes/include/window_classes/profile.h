#pragma once

// The program's settings: values in sections below the current user's
// Software\<registry key>\<application title>. A section may name nested keys
// ("Grid\AmpSetupGrid\Columns\Amp"). A value that is missing, or of another type, reads as the
// caller's default. Numbers are stored as DWORDs (negative ones in two's complement).

#include <QByteArray>
#include <QString>

#include <optional>

#include <registry/registry.h>

namespace tq::window_classes {

class Profile {
public:
    Profile(const QString& registryKey, const QString& applicationTitle);

    // The key of all settings below HKEY_CURRENT_USER, e.g. "Software\T&Q\Zelka VRP\Zelka VRP".
    const QString& Root() const { return root_; }
    // The key of a section below HKEY_CURRENT_USER.
    QString SectionPath(const QString& section) const;

    int GetProfileInt(const QString& section, const QString& entry, int defaultValue) const;
    bool WriteProfileInt(const QString& section, const QString& entry, int value) const;
    QString GetProfileString(const QString& section, const QString& entry,
                             const QString& defaultValue = QString()) const;
    bool WriteProfileString(const QString& section, const QString& entry,
                            const QString& value) const;
    std::optional<QByteArray> GetProfileBinary(const QString& section, const QString& entry) const;
    bool WriteProfileBinary(const QString& section, const QString& entry,
                            const QByteArray& value) const;

    // Removes a section with everything below it; true also when it did not exist.
    bool DeleteSection(const QString& section) const;

private:
    QString root_;
};

// Several profile writes that reach the store as one (other processes see all or none).
class ProfileBatch {
public:
    explicit ProfileBatch(const Profile& profile);

    void WriteProfileInt(const QString& section, const QString& entry, int value);
    void WriteProfileString(const QString& section, const QString& entry, const QString& value);
    void WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value);
    // Removes a section with everything below it (done in its place among the writes).
    void DeleteSection(const QString& section);

    bool Commit();

private:
    const Profile& profile_;
    registry::Batch batch_;
};

} // namespace tq::window_classes
