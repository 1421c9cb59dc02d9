#pragma once

// The amplifiers a port found, by daisy-chain number, with the probe round that built them.
//
// How a model uses it: the port keeps a ChainList of its amplifier references. A probe's
// report builds the new chain and Replace puts it in (the chain it replaces comes back: let
// its amplifiers go offline outside every lock); the engine's reports find their amplifier
// with At (and the round, for the probe wait); fan-outs walk a Snapshot; error 910 takes the
// tail off with TakeTail; a new probe or the port's close empties it with Clear. Nothing is
// called on an amplifier under the list's lock.

#include "com/types.h"

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace tq::model_core {

template <class Ref>
class ChainList {
public:
    using Chain = std::vector<Ref>;

    // The amplifier of chain number amp (1..), empty outside the chain; *round: the probe
    // round that built the chain.
    Ref At(LONG amp, unsigned* round = nullptr) const {
        std::lock_guard lock(mutex_);
        if (round != nullptr) {
            *round = round_;
        }
        if (amp < 1 || amp > static_cast<LONG>(chain_.size())) {
            return Ref{};
        }
        return chain_[static_cast<std::size_t>(amp - 1)];
    }
    Chain Snapshot() const {
        std::lock_guard lock(mutex_);
        return chain_;
    }
    LONG Count() const {
        std::lock_guard lock(mutex_);
        return static_cast<LONG>(chain_.size());
    }
    // The chain of a probe round; the one it replaces comes back.
    Chain Replace(Chain chain, unsigned round) {
        std::lock_guard lock(mutex_);
        round_ = round;
        return std::exchange(chain_, std::move(chain));
    }
    // Everything it held comes back; the round stays.
    Chain Clear() {
        std::lock_guard lock(mutex_);
        return std::exchange(chain_, {});
    }
    // The amplifiers from chain number amp on left the chain (error 910): they come back in
    // chain order, none when amp is outside it; *round: the chain's round.
    Chain TakeTail(LONG amp, unsigned* round = nullptr) {
        std::lock_guard lock(mutex_);
        if (round != nullptr) {
            *round = round_;
        }
        if (amp < 1 || amp > static_cast<LONG>(chain_.size())) {
            return {};
        }
        const auto first = chain_.begin() + (amp - 1);
        Chain tail(std::make_move_iterator(first), std::make_move_iterator(chain_.end()));
        chain_.erase(first, chain_.end());
        return tail;
    }

private:
    mutable std::mutex mutex_;
    Chain chain_;
    unsigned round_ = 0;
};

} // namespace tq::model_core
