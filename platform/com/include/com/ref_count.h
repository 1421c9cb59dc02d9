#pragma once

#include "com/types.h"

#include <atomic>

namespace tq::com {

// The interlocked reference count of one object. The last release must see
// every write made through other references, hence acquire-release there.
class RefCount {
public:
    explicit RefCount(ULONG initial) noexcept : count_(initial) {}

    ULONG add() noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The references left: 0 means the caller destroys the object.
    ULONG release() noexcept { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    std::atomic<ULONG> count_;
};

} // namespace tq::com
