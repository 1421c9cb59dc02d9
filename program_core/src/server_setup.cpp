/*
 * Prepares the program's surroundings by registering COM server libraries whose classes do not
 * load and restoring grid columns when none are stored. Each library is taken from the first
 * folder that has it and runs its own registration entry. Failures are gathered as texts, so a
 * library that fails does not keep the next from being tried.
 */
#include "program_core/server_setup.h"

#include "com/create.h"
#include "com/ptr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

#include <registry/registry.h>

#include <dlfcn.h>

namespace tq::program_core {

namespace {

// Asks for the class object itself, so a class that is registered but whose library fails to load
// also counts as not loadable.
bool IsLoadable(REFCLSID clsid) {
    ComPtr<IUnknown> factory;
    return SUCCEEDED(
        CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown, factory.putVoid()));
}

// Loads the library and runs its own registration, as regsvr does.
std::optional<QString> Register(const QString& path) {
    // RTLD_NOW resolves the symbols during the load, so an unresolved one is reported here with
    // its text and not in the middle of a later call.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return QStringLiteral("%1 cannot be loaded: %2")
            .arg(path, QString::fromLocal8Bit(::dlerror()));
    }
    auto entry = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, "DllRegisterServer"));
    if (entry == nullptr) {
        return QStringLiteral("%1 has no registration entry").arg(path);
    }
    const HRESULT hr = entry();
    if (FAILED(hr)) {
        // The unsigned cast and the zero padding give eight hex digits; E_FAIL reads 0x80004005.
        return QStringLiteral("%1 could not be registered (0x%2)")
            .arg(path)
            .arg(static_cast<unsigned>(hr), 8, 16, QLatin1Char('0'));
    }
    return std::nullopt;
}

} // namespace

QStringList ServerFolders() {
    const QString program = QCoreApplication::applicationDirPath();
    return {program, QDir::cleanPath(program + QStringLiteral("/" TQ_SERVER_DIR_FROM_PROGRAM))};
}

std::vector<QString> RegisterMissingServers(std::span<const ServerLibrary> servers,
                                            const QStringList& folders) {
    std::vector<QString> failures;
    for (const ServerLibrary& server : servers) {
        if (IsLoadable(server.clsid)) {
            continue;
        }
        const QString name = QString::fromLatin1(server.library);
        QString path;
        // Folder order decides: with the list from ServerFolders, a copy beside the program wins
        // over one in the server folder.
        for (const QString& folder : folders) {
            const QFileInfo candidate(QDir(folder), name);
            if (candidate.isFile()) {
                path = candidate.absoluteFilePath();
                break;
            }
        }
        if (path.isEmpty()) {
            failures.push_back(QStringLiteral("%1 is in none of %2")
                                   .arg(name, folders.join(QStringLiteral(", "))));
        } else if (std::optional<QString> failure = Register(path)) {
            failures.push_back(*failure);
        }
    }
    return failures;
}

void ImportMissingGridLayouts(const window_classes::GridColumnLayout& layout,
                              const QString& programDirectory) {
    // One grid key that opens is enough to leave all the layouts alone. The factory columns are
    // restored only if none opens, which includes an empty list of names.
    for (const QString& grid : layout.gridNames) {
        registry::Key key;
        const std::string path =
            layout.profile.SectionPath(QStringLiteral("Grid\\") + grid).toStdString();
        if (key.Open(registry::Hive::CurrentUser, path, registry::Access::Read) ==
            registry::Status::Success) {
            return;
        }
    }
    window_classes::RestoreFactoryColumns(layout, programDirectory);
}

} // namespace tq::program_core
