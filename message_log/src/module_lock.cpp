/*
 * Keeps one atomic count shared by all threads; ModuleLocked is true while it is not zero.
 */
#include "module_lock.h"

#include <atomic>

namespace message_log {

namespace {
std::atomic<long> g_locks{0};
}

void LockModule() {
    g_locks.fetch_add(1, std::memory_order_relaxed);
}
void UnlockModule() {
    // The release half pairs with the acquire load in ModuleLocked: a thread that reads zero also
    // sees the work done before the unlocks.
    g_locks.fetch_sub(1, std::memory_order_acq_rel);
}
bool ModuleLocked() {
    return g_locks.load(std::memory_order_acquire) != 0;
}

} // namespace message_log
