#pragma once

// What an installation sets up on a program's first start for the user who runs it: the
// in-process servers the program loads, registered, and the grids' column layouts from the
// factory layout file. A later start finds them and leaves them alone.

#include "window_classes/grid_columns.h"

#include "com/guid.h"

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

namespace tq::program_core {

// A server the program loads: a class it creates and the library file that serves it.
struct ServerLibrary {
    CLSID clsid;
    const char* library;
};

// The folders where a program looks for its servers: its own (a build tree keeps them there),
// then the installation's library folder.
QStringList ServerFolders();

// Registers every server whose class cannot be loaded from the registered library: from the
// first of folders that holds it. The reasons of those that could not be registered.
std::vector<QString> RegisterMissingServers(std::span<const ServerLibrary> servers,
                                            const QStringList& folders);

// Imports the factory layout file of programDirectory when no grid of layout has its column
// settings yet (a failed import shows its message; the grids then ask for a reset as usual).
void ImportMissingGridLayouts(const window_classes::GridColumnLayout& layout,
                              const QString& programDirectory);

} // namespace tq::program_core
