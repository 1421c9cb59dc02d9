/*
 * Keeps a log that several threads can fill, copy, clear and wait on. Entry numbers run on across
 * Clear: cleared_ counts the removed entries, so after five are cleared the next one is number 5.
 * Size and the from argument of WaitFor use this same running count.
 */
#include "simulator/sim_log.h"

namespace tq::sim {

void SimLog::Add(Direction direction, std::string text, Clock::time_point time) {
    {
        std::lock_guard lock(mutex_);
        entries_.push_back({cleared_ + entries_.size(), time, direction, std::move(text)});
    }
    // Notified after the lock is released, so a woken waiter does not block on it at once.
    changed_.notify_all();
}

std::vector<LogEntry> SimLog::Snapshot() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::size_t SimLog::Size() const {
    std::lock_guard lock(mutex_);
    return cleared_ + entries_.size();
}

void SimLog::Clear() {
    std::lock_guard lock(mutex_);
    cleared_ += entries_.size();
    entries_.clear();
}

std::optional<LogEntry> SimLog::WaitFor(const std::function<bool(const LogEntry&)>& match,
                                        std::chrono::milliseconds timeout, std::size_t from) const {
    std::unique_lock lock(mutex_);
    std::optional<LogEntry> found;
    std::size_t next = from;
    // next survives between wake-ups, so each entry is tested once and cleared numbers are
    // skipped. match runs with mutex_ held.
    auto scan = [&] {
        for (; next < cleared_ + entries_.size(); ++next) {
            if (next >= cleared_ && match(entries_[next - cleared_])) {
                found = entries_[next - cleared_];
                return true;
            }
        }
        return false;
    };
    // The scan runs before any waiting, so an entry already logged is found even with a zero
    // timeout.
    changed_.wait_for(lock, timeout, scan);
    return found;
}

std::optional<LogEntry> SimLog::WaitForLine(Direction direction, std::string_view text,
                                            std::chrono::milliseconds timeout,
                                            std::size_t from) const {
    return WaitFor([&](const LogEntry& e) { return e.direction == direction && e.text == text; },
                   timeout, from);
}

} // namespace tq::sim
