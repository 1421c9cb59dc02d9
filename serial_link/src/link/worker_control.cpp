/*
 * Links each worker thread to its control object through a thread-local pointer, so code deep in a
 * call can ask whether to stop without being handed the object.
 */
#include "link/worker_control.h"

#include <pthread.h>

namespace tq::link {

namespace {
thread_local WorkerControl* tlWorker = nullptr;
} // namespace

void WorkerControl::MarkEnded() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    cv_.notify_all();
}

bool WorkerControl::WaitEnded(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate covers an end marked before the wait began; false means the timeout passed
    // first.
    return cv_.wait_for(lock, timeout, [this] { return ended_; });
}

WorkerControl* CurrentWorker() {
    return tlWorker;
}

void SetCurrentWorker(WorkerControl* control) {
    tlWorker = control;
}

bool WorkerMustStop() {
    // A thread without a control is never told to stop.
    return tlWorker != nullptr && tlWorker->MustStop();
}

bool WorkerMustEnd() {
    return tlWorker != nullptr && tlWorker->MustEnd();
}

void ThrowIfWorkerMustStop() {
    if (WorkerMustStop()) {
        throw WorkerStopped{};
    }
}

void NameWorkerThread() {
    pthread_setname_np(pthread_self(), kWorkerThreadName);
}

} // namespace tq::link
