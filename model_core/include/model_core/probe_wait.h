#pragma once

// The wait of a client that probes with waitForCompletion.
//
// How a model uses it: the port owns one ProbeWait. Probe calls Begin before it asks the
// engine (Cancel(round) when the engine refuses) and, to wait, Wait(round, ...) and turns
// the outcome into its result. The worker's probe report reads Current() before it reads the
// engine's chain, builds the amplifiers, queues their read-backs and reports
// AmplifiersBuilt(round, pending); each read-back's completion reports ReadBackDone with the
// round of the chain the amplifier is in (ChainList::At gives it), error 910
// AmplifiersLost; the port's close calls Close.

#include "com/result.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace tq::model_core {

// What a client blocked in a waiting probe learns when the wait ends.
enum class ProbeOutcome {
    Completed,  // every new amplifier's read-back completed or failed, or none was found
    Closed,     // the port was closed (removed, or its root went) while the client waited
    TimedOut,   // the engine reported no progress within the bound
    Superseded, // another probe began before this one completed: its amplifiers are gone
};

// The progress of one probe, shared by the client thread that asked for it and the
// engine's worker thread that reports it. It lives as long as the port, so a worker
// that reports after a probe without waiting has returned finds it still there.
// Every probe starts a new round, and every report names the round it is of: a report of
// an older round is dropped, and a newer round never ends a waiter of an older one as
// completed (the amplifiers it waited for were replaced).
class ProbeWait {
public:
    using Clock = std::chrono::steady_clock;

    // A new round, before the engine is asked to probe; returns its number.
    unsigned Begin();
    // The latest round begun (0 before the first).
    unsigned Current();
    // The engine refused the probe: the round ends without anyone waiting for it.
    void Cancel(unsigned round);

    // Worker: the amplifiers exist; these daisy-chain numbers have a read-back pending
    // (none: the round is complete).
    void AmplifiersBuilt(unsigned round, const std::set<long>& pending);
    // Worker: the read-back of this amplifier completed, successfully or not.
    void ReadBackDone(unsigned round, long amp);
    // Worker: amplifiers from amp on left the chain; their read-backs will never come.
    void AmplifiersLost(unsigned round, long amp);
    // Any thread: the engine is going away.
    void Close();

    // Client: blocks until the round completes or the port closes; or until the engine
    // took longer than `discovery` to build the amplifiers, or, after that, no read-back
    // came for `silence` plus `perPending` for every read-back still outstanding (each
    // read-back restarts it: a long chain answers its first read-back late). Discovery
    // gives no sign of progress.
    ProbeOutcome Wait(unsigned round, std::chrono::milliseconds discovery,
                      std::chrono::milliseconds silence,
                      std::chrono::milliseconds perPending = std::chrono::milliseconds(0));

private:
    void Progress(); // with the lock held

    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned round_ = 0;
    bool built_ = false;     // the amplifiers of this round exist
    std::set<long> pending_; // read-backs still outstanding
    bool closed_ = false;
    Clock::time_point lastProgress_{};
};

} // namespace tq::model_core
