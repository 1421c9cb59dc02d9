#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tq::link {

// The client's sink and the callbacks under way on it. A callback runs with no engine lock
// held; replacing the sink (Advise, Unadvise) waits for the callbacks other threads are
// making on the old one, never for those of the calling thread, so a sink may be freed as
// soon as Unadvise returns and a callback may still unadvise its own sink.
class CallbackGate {
public:
    void Replace(void* sink);
    bool HasSink() const;

    // Runs call(sink) as one callback when a sink is advised; false when none is. Back on
    // a worker that ClosePort abandoned meanwhile, it throws WorkerStopped, so that the
    // worker acts no further.
    template <class Call>
    bool Run(Call&& call) {
        void* sink = Enter();
        if (sink == nullptr) {
            return false;
        }
        {
            Scope scope(*this);
            call(sink);
        }
        AfterCallback();
        return true;
    }

private:
    class Scope {
    public:
        explicit Scope(CallbackGate& gate) : gate_(gate) {}
        ~Scope() { gate_.Leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CallbackGate& gate_;
    };

    void* Enter();
    void Leave();
    static void AfterCallback();

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    void* sink_ = nullptr;
    // One entry per callback under way, by the thread making it.
    std::vector<std::thread::id> threads_;
};

} // namespace tq::link
