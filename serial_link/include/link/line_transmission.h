#pragma once

#include "link/trace_log.h"
#include "link/worker_control.h"

#include "com/result.h"
#include "com/types.h"
#include "line/settings_file.h"
#include "serial/serial_port.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tq::link {

// How one line goes out (the callers' choices of each line).
struct LineOptions {
    bool answerExpected = false;
    bool addressed = false;
    int tries = 2; // 0: nothing is sent; negative: never runs out
    bool echoCheck = true;
    DWORD busyTime = 0; // ms to wait after the line was sent, before the answer
    std::chrono::milliseconds answerTimeout{0}; // 0: "querytimeout"
};

// The lowest layer of the engine: the serial port, the per-character echo check, the answer
// line, the retries and the trace log. Only the worker sends lines; PowerOn writes its
// wake-up bursts under the port lock, which every exchange holds as well.
class LineTransmission {
public:
    LineTransmission(const line::TimingValues& timing, TraceLog& log);
    ~LineTransmission();
    LineTransmission(const LineTransmission&) = delete;
    LineTransmission& operator=(const LineTransmission&) = delete;

    HRESULT Open(int portNumber, std::string_view settings, serial::PortError* error);
    void Close();
    void FlushBuffers();
    // Empties both buffers and closes the port without waiting for a write under way: a
    // write held by the far end's XOFF returns then, which frees an abandoned worker.
    void Abort();

    // Sends one line (with its line end); after a true result with an answer expected,
    // *answer holds the answer line. A port failure throws LineFailure; a requested end of
    // the worker throws WorkerStopped.
    bool SendAndReceive(std::string_view line, const LineOptions& options, std::string* answer);
    // One write of raw text without echo check (the wake-up burst).
    HRESULT WriteRaw(std::string_view text);

    // A pause that ends early, by WorkerStopped, when the worker must stop.
    void Pause(std::chrono::milliseconds duration);
    // Wakes every wait so that a stop request is seen at once.
    void Wake();

    std::recursive_mutex& PortLock() { return portLock_; }
    // The first trace-log failure since the last call (raised as 909 by the engine).
    std::optional<FileFailure> TakeLogFailure();

private:
    using Clock = std::chrono::steady_clock;

    void OnComm(serial::CommEvent event, char ch);
    bool Attempt(std::string_view line, const LineOptions& options, std::string* echoCopy,
                 std::string* answerCopy);
    void BeginAttempt();
    void WaitForEchoEnd(std::chrono::milliseconds timeout);
    void EndAttempt();
    void WriteChar(char ch);
    // Writes the line character by character, each after the echo of the one before came
    // or its echo time ran out; returns the number of echoes.
    std::size_t WriteEchoed(std::string_view line);
    void TakeEcho();
    void WriteNextEchoed(std::unique_lock<std::mutex>& lock);
    bool WaitForAnswer(std::chrono::milliseconds timeout);
    void Trace(std::string_view bytes);

    const line::TimingValues& timing_;
    TraceLog& log_;
    std::optional<FileFailure> logFailure_;

    std::recursive_mutex portLock_;

    // Receive state, shared by the worker and the port's reader thread. Characters count
    // only while an attempt is under way, so a late answer never lands in the next one.
    std::mutex recvMutex_;
    std::condition_variable recvCv_;
    bool attemptActive_ = false;
    bool echoDone_ = false;
    bool echoSignal_ = false;
    bool answerSignal_ = false;
    bool deviceLost_ = false;
    std::string receiveBuffer_;
    std::string echoText_;
    std::string answerText_;

    // The echo phase with echo check. The worker writes the first character; then the
    // reader thread writes each next one as soon as the echo of the one before arrived,
    // which spares a wake-up of the worker per character. The worker wakes at the end of
    // the phase, or when the echo time of the character on the line ran out, and then
    // writes the next character itself. Without echo time (0) the worker writes them all.
    std::uint64_t attemptSerial_ = 0;
    bool readerDrives_ = false;
    const WorkerControl* driver_ = nullptr; // the worker of the phase (null outside one)
    std::string_view echoLine_;
    std::size_t echoWritten_ = 0; // characters of echoLine_ written or being written
    std::size_t echoesCounted_ = 0;
    bool echoAwaited_ = false; // the last written character waits for its echo
    bool readerWriting_ = false;
    bool workerAwaitsWrite_ = false;
    HRESULT echoWriteFailure_ = S_OK;
    std::chrono::milliseconds echoTimeout_{0};
    Clock::time_point echoDeadline_;

    std::mutex ioMutex_; // serialises calls on the port
    serial::SerialPort port_;
};

} // namespace tq::link
