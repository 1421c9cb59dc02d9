#pragma once

// What the second program sets up on its first start for the user who runs it: the second
// object model's and the message log's servers registered, and the grids' column layouts from
// "HovlekGrid.reg". A later start finds them and leaves them alone.

#include "program_core/server_setup.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tq::second_setup_program {

// Registers every server of the program whose class cannot be loaded from the registered
// library: from the first of folders that holds it. The reasons of those that could not be
// registered.
std::vector<QString> RegisterMissingServers(const QStringList& folders);

// Imports the factory layout file of programDirectory when no grid has its column settings
// yet.
void ImportMissingGridLayouts(const QString& programDirectory);

} // namespace tq::second_setup_program
