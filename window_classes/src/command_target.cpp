/*
 * Keeps two tables of handlers, one for executing commands and one for updating their display,
 * each keyed by the first number of a range. A single command is a range of length one, and Find
 * searches both tables.
 */
#include "window_classes/command_target.h"

namespace tq::window_classes {

template <typename Map>
const typename Map::mapped_type* CCmdTarget::Find(const Map& ranges, int id) {
    // upper_bound gives the first range starting after id, so the one before it is the only
    // candidate. With ranges 10 to 19 and 30 to 30, both 15 and 25 step back to 10; 15 matches, 25
    // is past 19 and gives null. Ranges must therefore not overlap.
    auto found = ranges.upper_bound(id);
    if (found == ranges.begin()) {
        return nullptr;
    }
    --found;
    return id <= found->second.last ? &found->second : nullptr;
}

void CCmdTarget::OnCommand(int id, std::function<void()> handler) {
    OnCommandRange(id, id, [handler = std::move(handler)](int) { handler(); });
}

void CCmdTarget::OnCommandRange(int first, int last, std::function<void(int)> handler) {
    // Registering the same first number again replaces the earlier range and its handler.
    commands_[first] = Range{last, std::move(handler)};
}

void CCmdTarget::OnUpdateCommandUI(int id, std::function<void(CCmdUI&)> handler) {
    OnUpdateCommandUIRange(id, id, std::move(handler));
}

void CCmdTarget::OnUpdateCommandUIRange(int first, int last, std::function<void(CCmdUI&)> handler) {
    updates_[first] = UpdateRange{last, std::move(handler)};
}

bool CCmdTarget::HasCommand(int id) const {
    return Find(commands_, id) != nullptr;
}

bool CCmdTarget::HasUpdateHandler(int id) const {
    return Find(updates_, id) != nullptr;
}

bool CCmdTarget::ExecuteCommand(int id) {
    const Range* range = Find(commands_, id);
    if (range == nullptr) {
        return false;
    }
    // A handler may replace the table (a view closing itself); keep the callable alive.
    const std::function<void(int)> handler = range->handler;
    handler(id);
    return true;
}

bool CCmdTarget::UpdateCommandUI(CCmdUI& ui) {
    const UpdateRange* range = Find(updates_, ui.GetID());
    if (range == nullptr) {
        return false;
    }
    const std::function<void(CCmdUI&)> handler = range->handler;
    handler(ui);
    return true;
}

} // namespace tq::window_classes
