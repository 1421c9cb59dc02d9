#pragma once

// Serves a simulated amplifier chain on the master side of a pseudo-terminal. The host opens
// devicePath() (or port "COMn" through the serial-port list) like a serial port.

#include "simulator/chain_model.h"
#include "simulator/sim_log.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tq::sim {

struct PtyOptions {
    bool pace = false;         // one character per 1/960 s in each direction (9600 baud, 8N1)
    bool registerPort = false; // enter the device in the serial-port list while serving
    int wantedPort = 0;        // that number when it is free; 0 or taken: the next free one
};

// Spoils the echo of character `position` (1-based, the line end included) of a line.
struct EchoFault {
    std::size_t position = 1;
    std::optional<char> replacement; // nullopt: the echo is lost
    std::string match;  // only lines whose first `position` characters contain this text
    bool every = false; // false: the next such line only
};

// Spoils the answer to a line.
struct AnswerFault {
    std::string match; // only answers to lines containing this text; empty: any answer
    std::chrono::milliseconds delay{0};
    std::optional<std::string> replacement; // the line sent instead ("" gives an empty line)
    bool every = false;                     // false: the next such answer only
};

class PtySimulator {
public:
    static constexpr std::chrono::nanoseconds kCharacterTime{1'000'000'000 / 960};

    // Opens the pseudo-terminal and starts serving; throws std::system_error on failure.
    explicit PtySimulator(std::shared_ptr<ChainModel> chain, PtyOptions options = {});
    ~PtySimulator();
    PtySimulator(const PtySimulator&) = delete;
    PtySimulator& operator=(const PtySimulator&) = delete;

    const std::string& DevicePath() const { return devicePath_; }
    int PortNumber() const { return port_; } // 0 when not registered
    ChainModel& Chain() { return *chain_; }

    void SetPacing(bool on) { pace_ = on; }
    void AddEchoFault(EchoFault fault);
    void AddAnswerFault(AnswerFault fault);
    void ClearFaults();
    // The line goes dead as when the cable is pulled: the host sees a hang-up.
    void CloseLine();
    bool LineClosed() const { return closed_; }

    const SimLog& Log() const { return log_; }
    SimLog& Log() { return log_; }

    // Stops serving and removes the registration; the destructor does it too.
    void Stop();

private:
    struct Chunk;
    struct Faults;
    void Serve();
    void Receive(char byte, Clock::time_point arrival, std::vector<Chunk>& queue);
    std::optional<Clock::time_point> WriteDue(std::vector<Chunk>& queue, bool& blocked);
    void Wake();
    void CloseFds();

    std::shared_ptr<ChainModel> chain_;
    PtyOptions options_;
    std::string devicePath_;
    int port_ = 0;
    int master_ = -1;
    int holder_ = -1; // the slave kept open, so that a host closing it does not hang up the line
    int watch_ = -1;  // inotify on the slave, to release a host's exclusive mode when it closes
    int wake_ = -1;   // eventfd
    std::atomic<bool> pace_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> closeRequested_{false};
    std::atomic<bool> closed_{false};
    std::mutex faultMutex_;
    std::unique_ptr<Faults> faults_;
    SimLog log_;
    std::thread thread_;
    std::once_flag stopped_;
};

} // namespace tq::sim
