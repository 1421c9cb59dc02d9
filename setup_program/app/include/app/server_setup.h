#pragma once

// What an installation sets up on the program's first start for the user who runs it: the
// in-process servers the program loads, registered, and the grids' column layouts from the
// factory layout file. A later start finds them and leaves them alone.

#include <QString>
#include <QStringList>

#include <vector>

namespace tq::setup_program::app {

// The folders where the program looks for its servers: its own (a build tree keeps them
// there), then the installation's library folder.
QStringList ServerFolders();

// Registers every server whose class cannot be loaded from the registered library: from the
// first of folders that holds it. The reasons of those that could not be registered.
std::vector<QString> RegisterMissingServers(const QStringList& folders);

// Imports the factory layout file of programDirectory when no grid has its column settings
// yet (a failed import shows its message; the grids then ask for a reset as usual).
void ImportMissingGridLayouts(const QString& programDirectory);

} // namespace tq::setup_program::app
