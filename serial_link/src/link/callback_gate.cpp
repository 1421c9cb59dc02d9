#include "link/callback_gate.h"

#include "link/worker_control.h"

#include <algorithm>

namespace tq::link {

namespace {

// Callbacks in progress on this thread: a client operation called from inside a callback
// must never unwind the client's frames.
thread_local int tlCallbackDepth = 0;

} // namespace

void CallbackGate::Replace(void* sink) {
    std::unique_lock lock(mutex_);
    sink_ = sink;
    // The callbacks of this thread are its own frames: waiting for them would never end.
    const std::thread::id self = std::this_thread::get_id();
    ended_.wait(lock, [&] {
        return std::all_of(threads_.begin(), threads_.end(),
                           [&](std::thread::id id) { return id == self; });
    });
}

bool CallbackGate::HasSink() const {
    std::lock_guard lock(mutex_);
    return sink_ != nullptr;
}

void* CallbackGate::Enter() {
    std::lock_guard lock(mutex_);
    if (sink_ != nullptr) {
        threads_.push_back(std::this_thread::get_id());
        ++tlCallbackDepth;
    }
    return sink_;
}

void CallbackGate::Leave() {
    std::lock_guard lock(mutex_);
    --tlCallbackDepth;
    threads_.erase(std::find(threads_.begin(), threads_.end(), std::this_thread::get_id()));
    ended_.notify_all();
}

void CallbackGate::AfterCallback() {
    // A worker abandoned while the client held it in a callback acts no further.
    WorkerControl* worker = CurrentWorker();
    if (tlCallbackDepth == 0 && worker != nullptr && worker->abandoned) {
        throw WorkerStopped{};
    }
}

} // namespace tq::link
