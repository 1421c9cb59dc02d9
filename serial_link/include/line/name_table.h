#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tq::line {

// A vocabulary table of the answers: the first half holds the short forms, the
// second half the long forms in the same order. A few tables have one empty
// entry more at the end; for them only whether a text is found matters.
class NameTable {
public:
    constexpr NameTable() = default;
    constexpr explicit NameTable(std::span<const std::string_view> entries) : entries_(entries) {}

    // The 1-based position of the text within its half, so that the short and
    // the long form give the same index; 0 when no entry matches exactly.
    int Find(std::string_view text) const;
    bool Contains(std::string_view text) const { return Find(text) != 0; }

    std::size_t size() const { return entries_.size(); }
    std::span<const std::string_view> entries() const { return entries_; }

private:
    std::span<const std::string_view> entries_;
};

} // namespace tq::line
