/*
 * Binds the shared first-start helpers to this program's own table of server libraries and its own
 * grid layout.
 */
#include "second_setup_program/hovlek_servers.h"

#include "second_setup_program/hovlek_grid_columns.h"

#include "message_log/message_log_if.h"
#include "second_device_model/tqrv40data_if.h"

namespace tq::second_setup_program {

namespace {

// The set-up test expects failures in this order, the controller's library before the message
// log's.
constexpr program_core::ServerLibrary kServers[] = {
    {rv40data::CLSID_TQController, "libtqrv40data.so"},
    {CLSID_MessageLog, "libTQMessageLog.so"},
};

} // namespace

std::vector<QString> RegisterMissingServers(const QStringList& folders) {
    return program_core::RegisterMissingServers(kServers, folders);
}

void ImportMissingGridLayouts(const QString& programDirectory) {
    program_core::ImportMissingGridLayouts(GridLayout(), programDirectory);
}

} // namespace tq::second_setup_program
