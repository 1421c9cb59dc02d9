#pragma once

namespace message_log {

// The server's lock count: live objects, held class factories and server locks. The
// library may be unloaded when it is zero.
void LockModule();
void UnlockModule();
bool ModuleLocked();

} // namespace message_log
