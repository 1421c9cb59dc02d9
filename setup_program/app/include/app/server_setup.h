#pragma once

// What an installation sets up on the first program's first start for the user who runs it:
// the device model's and the message log's servers registered, and the grids' column layouts
// from "ZlkGrid.reg". A later start finds them and leaves them alone.

#include "program_core/server_setup.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tq::setup_program::app {

using program_core::ServerFolders;

// Registers every server of the program whose class cannot be loaded from the registered
// library: from the first of folders that holds it. The reasons of those that could not be
// registered.
std::vector<QString> RegisterMissingServers(const QStringList& folders);

// Imports the factory layout file of programDirectory when no grid has its column settings
// yet.
void ImportMissingGridLayouts(const QString& programDirectory);

} // namespace tq::setup_program::app
