#pragma once

// The in-process servers the program loads. An installation registers them on the program's
// first start; a later start finds them registered and leaves them alone.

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

} // namespace tq::setup_program::app
