#pragma once

#include <string>

namespace tq::link {

// ${TQ_STATE_DIR:-${XDG_STATE_HOME:-~/.local/state}/tq}: where the trace log is written.
std::string StateFolder();
// ${TQ_DATA_DIR:-${XDG_DATA_HOME:-~/.local/share}/tq}: where installation data is read.
std::string DataFolder();

// Creates the folder and its missing parents, private to the user (0700). False with errno
// set when it cannot.
bool MakePrivateFolder(const std::string& path);

} // namespace tq::link
