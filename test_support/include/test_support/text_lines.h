#pragma once

// Lines of text that one thread writes down (callbacks, events) and a test waits for.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace tq::test_support {

class TextLines {
public:
    void Add(std::string line) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
        }
        changed_.notify_all();
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // The lines that begin with prefix, in order.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : Lines()) {
            if (line.starts_with(prefix)) {
                found.push_back(line);
            }
        }
        return found;
    }
    // Waits until count lines begin with prefix (a bound, not a speed check).
    bool WaitFor(const std::string& prefix, std::size_t count,
                 std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            return static_cast<std::size_t>(
                       std::count_if(lines_.begin(), lines_.end(), [&](const std::string& line) {
                           return line.starts_with(prefix);
                       })) >= count;
        });
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> lines_;
};

} // namespace tq::test_support
