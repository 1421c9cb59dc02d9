/*
 * Queues registry changes in memory and applies them to one hive in a single store write. The
 * setters funnel into State::Add, which checks each change as it arrives and either appends it or
 * marks the whole batch refused. Commit then hands the list to ApplyChanges in the order of the
 * calls, so a later change sees the effect of an earlier one.
 */
#include "registry/registry.h"

#include "reg_format.h"
#include "store.h"
#include "text.h"

namespace tq::registry {

using detail::RegChange;

struct Batch::State {
    Hive hive = Hive::CurrentUser;
    std::vector<RegChange> changes;
    bool refused = false; // a change the store would not take

    // Setters return nothing, so a bad argument is only remembered here and reported by Commit. An
    // empty path is refused for DeleteTree because it would name the hive's root.
    void Add(RegChange::Kind kind, std::string_view path, std::string_view name = {},
             Value value = {}) {
        auto names = detail::SplitPath(path);
        const bool valid =
            names && (kind != RegChange::Kind::DeleteTree || !names->empty()) &&
            (kind == RegChange::Kind::CreateKey || kind == RegChange::Kind::DeleteTree ||
             detail::IsValidValueName(name)) &&
            (kind != RegChange::Kind::SetValue || detail::IsStorableValue(value));
        if (!valid) {
            refused = true;
            return;
        }
        // The last field is the line in a .reg file; a batch has none, hence 0.
        changes.push_back(RegChange{kind, detail::KeyPath{hive, std::move(*names)},
                                    std::string(name), std::move(value), 0});
    }
};

Batch::Batch(Hive hive) : state_(std::make_unique<State>()) {
    state_->hive = hive;
}

// Defined here because unique_ptr needs the complete State.
Batch::~Batch() = default;
Batch::Batch(Batch&&) noexcept = default;
Batch& Batch::operator=(Batch&&) noexcept = default;

void Batch::CreateKey(std::string_view path) {
    state_->Add(RegChange::Kind::CreateKey, path);
}

void Batch::SetValue(std::string_view path, std::string_view name, const Value& value) {
    state_->Add(RegChange::Kind::SetValue, path, name, value);
}

void Batch::SetString(std::string_view path, std::string_view name, std::string_view text) {
    SetValue(path, name, Value::String(text));
}

void Batch::SetDword(std::string_view path, std::string_view name, std::uint32_t number) {
    SetValue(path, name, Value::Dword(number));
}

void Batch::DeleteValue(std::string_view path, std::string_view name) {
    state_->Add(RegChange::Kind::DeleteValue, path, name);
}

void Batch::DeleteTree(std::string_view path) {
    state_->Add(RegChange::Kind::DeleteTree, path);
}

Status Batch::Commit() {
    // One refused change blocks the valid ones too, before anything is written.
    if (state_->refused) {
        return Status::InvalidParameter;
    }
    if (state_->changes.empty()) {
        return Status::Success;
    }
    return Store::Current()->Write(Store::Bit(state_->hive), [&](detail::Node* roots[3]) {
        detail::ApplyChanges(state_->changes, roots);
        return Status::Success;
    });
}

} // namespace tq::registry
