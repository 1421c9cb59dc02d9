/*
 * Keeps the round number, the outstanding read-backs and the time of the last progress under one
 * mutex, and has Wait examine them again after each wake. The worker's reports change that state
 * only when they name the latest round, and then call Progress, which restarts the time limit and
 * wakes the waiters.
 */
#include "model_core/probe_wait.h"

namespace tq::model_core {

unsigned ProbeWait::Begin() {
    std::lock_guard lock(mutex_);
    ++round_;
    built_ = false;
    pending_.clear();
    Progress();
    return round_;
}

unsigned ProbeWait::Current() {
    std::lock_guard lock(mutex_);
    return round_;
}

void ProbeWait::Cancel(unsigned round) {
    std::lock_guard lock(mutex_);
    if (round == round_) {
        built_ = true;
        pending_.clear();
        Progress();
    }
}

void ProbeWait::AmplifiersBuilt(unsigned round, const std::set<long>& pending) {
    std::lock_guard lock(mutex_);
    if (round == round_) {
        built_ = true;
        pending_ = pending;
        Progress();
    }
}

void ProbeWait::ReadBackDone(unsigned round, long amp) {
    std::lock_guard lock(mutex_);
    // A repeated report or an unknown amplifier erases nothing, so it does not extend the
    // deadline.
    if (round == round_ && pending_.erase(amp) != 0) {
        Progress();
    }
}

void ProbeWait::AmplifiersLost(unsigned round, long amp) {
    std::lock_guard lock(mutex_);
    if (round == round_) {
        // The set is ordered: with {1, 3, 4} pending and amp 3, only {1} is left.
        pending_.erase(pending_.lower_bound(amp), pending_.end());
        Progress();
    }
}

void ProbeWait::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    Progress();
}

ProbeOutcome ProbeWait::Wait(unsigned round, std::chrono::milliseconds discovery,
                             std::chrono::milliseconds silence,
                             std::chrono::milliseconds perPending) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (closed_) {
            return ProbeOutcome::Closed;
        }
        // Tested before completion, because built_ and pending_ now describe the newer round.
        if (round != round_) {
            return ProbeOutcome::Superseded;
        }
        if (built_ && pending_.empty()) {
            return ProbeOutcome::Completed;
        }
        const auto pending = static_cast<std::chrono::milliseconds::rep>(pending_.size());
        // With silence 2000 ms, perPending 500 ms and three read-backs pending, the limit is 3500
        // ms after the last progress; the next read-back makes it 3000 ms from then.
        const Clock::time_point deadline =
            lastProgress_ + (built_ ? silence + perPending * pending : discovery);
        if (Clock::now() >= deadline) {
            return ProbeOutcome::TimedOut;
        }
        changed_.wait_until(lock, deadline);
    }
}

void ProbeWait::Progress() {
    lastProgress_ = Clock::now();
    changed_.notify_all();
}

} // namespace tq::model_core
