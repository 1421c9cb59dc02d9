/*
 * Hands this program's server table and grid layout to the shared routines of program_core, which
 * do the registering and importing.
 */
#include "app/server_setup.h"

#include "device_model/tqzelkad_if.h"
#include "message_log/message_log_if.h"

#include "setup_program/zelka_grid_columns.h"

namespace tq::setup_program::app {

namespace {

// Failures are reported in this order; the server test expects the device model's first.
constexpr program_core::ServerLibrary kServers[] = {
    {CLSID_TQCondAmpRC, "libTQZelkaD.so"},
    {CLSID_MessageLog, "libTQMessageLog.so"},
};

} // namespace

std::vector<QString> RegisterMissingServers(const QStringList& folders) {
    return program_core::RegisterMissingServers(kServers, folders);
}

void ImportMissingGridLayouts(const QString& programDirectory) {
    program_core::ImportMissingGridLayouts(setup_program::zelka::GridLayout(), programDirectory);
}

} // namespace tq::setup_program::app
