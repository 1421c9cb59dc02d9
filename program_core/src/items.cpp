/*
 * Hands out item ids and resets cell states, an amplifier passing the state on to each of its
 * channels.
 */
#include "program_core/items.h"

#include <algorithm>
#include <atomic>

namespace tq::program_core {

ItemId CBaseItem::NextId() {
    // Atomic, so threads cannot draw the same number; counting starts at 1.
    static std::atomic<ItemId> next{1};
    return next++;
}

void ChannelItemBase::SetAllCellStates(int state) {
    std::fill(m_CellState.begin(), m_CellState.end(), state);
}

void AmplifierItemBase::SetAllCellStates(int state) {
    for (std::size_t i = 0; i < ChannelCount(); ++i) {
        ChannelAt(i).SetAllCellStates(state);
    }
}

int* ShownCounterOf(CBaseItem* owner) {
    // Null also for an owner of another kind.
    auto* amplifiers = dynamic_cast<AmplifierOwnerBase*>(owner);
    return amplifiers != nullptr ? &amplifiers->m_nShownRows : nullptr;
}

} // namespace tq::program_core
