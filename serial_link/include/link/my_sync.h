#pragma once

#include <atomic>
#include <cstdint>

namespace tq::link {

// The worker's run flag (0 stop, 1 run), read and written atomically.
class CMySync {
public:
    CMySync() = default;
    CMySync(const CMySync&) = delete;
    CMySync& operator=(const CMySync&) = delete;
    virtual ~CMySync() = default;

    void Set() { flag_.exchange(1); }
    void Clear() { flag_.exchange(0); }
    // Whether the flag is set; copies it to *value when given.
    bool IsSet(std::int32_t* value = nullptr) const {
        const std::int32_t current = flag_.load();
        if (value != nullptr) {
            *value = current;
        }
        return current > 0;
    }

private:
    std::atomic<std::int32_t> flag_{0};
};

} // namespace tq::link
