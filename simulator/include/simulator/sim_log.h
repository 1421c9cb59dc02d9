#pragma once

// Every complete line the simulator received and sent, with steady-clock time stamps.

#include "simulator/chain_model.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::sim {

enum class Direction {
    Received, // from the host; a wake-up burst is a line of its own
    Sent,     // an answer line, logged when its last character went out
};

struct LogEntry {
    std::size_t index = 0; // position in the log
    Clock::time_point time;
    Direction direction = Direction::Received;
    std::string text; // without the line end
};

class SimLog {
public:
    void Add(Direction direction, std::string text, Clock::time_point time);
    std::vector<LogEntry> Snapshot() const;
    std::size_t Size() const;
    void Clear();

    // Waits until an entry at index from or later satisfies match; nullopt on time-out.
    std::optional<LogEntry> WaitFor(const std::function<bool(const LogEntry&)>& match,
                                    std::chrono::milliseconds timeout, std::size_t from = 0) const;
    // The same for a line of exactly this text.
    std::optional<LogEntry> WaitForLine(Direction direction, std::string_view text,
                                        std::chrono::milliseconds timeout,
                                        std::size_t from = 0) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<LogEntry> entries_;
    std::size_t cleared_ = 0; // entries dropped by Clear; indexes keep counting
};

} // namespace tq::sim
