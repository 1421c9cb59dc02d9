#pragma once

// What a simulated amplifier chain looks like to the transport: bytes in, echo and answer
// lines out. Each family has its own model; the transport, pacing, faults and log are shared.

#include <chrono>
#include <string>
#include <vector>

namespace tq::sim {

using Clock = std::chrono::steady_clock;

struct Reply {
    std::string echo;               // sent at once (empty: the chain is silent)
    std::string answer;             // one answer line with its "\n", sent after the echo
    std::vector<std::string> lines; // lines completed by this byte, without their "\n"
};

class ChainModel {
public:
    virtual ~ChainModel() = default;
    // Thread-safe: the serving thread calls it while tests change the chain.
    virtual Reply Receive(char byte, Clock::time_point now) = 0;
};

} // namespace tq::sim
