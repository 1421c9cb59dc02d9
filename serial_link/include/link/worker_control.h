#pragma once

#include "com/result.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tq::link {

// The life of one worker thread. The thread keeps its own control, so a worker that was
// abandoned by ClosePort (stuck in a client's callback) never acts for a later one.
class WorkerControl {
public:
    std::atomic<bool> run{true};        // cleared: end after the current round
    std::atomic<bool> abandoned{false}; // set: unwind at the next wait or callback
    const void* owner = nullptr;        // the engine it works for, set before it starts

    // A cleared run flag lets the round finish (a power-off under way completes, no
    // line is cut off on the wire); only an abandoned worker stops inside a round.
    bool MustStop() const { return abandoned.load(); }
    bool MustEnd() const { return !run.load() || abandoned.load(); }

    void MarkEnded();
    // True when the thread left its loop within the time.
    bool WaitEnded(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ended_ = false;
};

// Thrown inside the worker to unwind it when it must stop; caught by its loop only.
struct WorkerStopped {};

// A failure of the serial port (a write to a vanished device): ends the round with 908.
struct LineFailure {
    HRESULT hr;
};

// The control of the worker running on this thread; null on every other thread.
WorkerControl* CurrentWorker();
void SetCurrentWorker(WorkerControl* control);
// True on a worker thread that was abandoned and must unwind now.
bool WorkerMustStop();
// True on a worker thread that must end after its round (or at once, when abandoned).
bool WorkerMustEnd();
void ThrowIfWorkerMustStop();
// Names the calling thread kWorkerThreadName, so that it can be told apart in the process.
void NameWorkerThread();
inline constexpr const char* kWorkerThreadName = "tq-link-worker";

} // namespace tq::link
