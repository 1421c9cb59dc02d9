/*
 * Gives both forms of a name one number from 1: in {O, OF, ON, OFF}, OF and OFF give 2.
 */
#include "line/name_table.h"

namespace tq::line {

int NameTable::Find(std::string_view text) const {
    const std::size_t half = entries_.size() / 2;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i] == text) {
            return static_cast<int>(i < half ? i + 1 : i - half + 1);
        }
    }
    return 0;
}

} // namespace tq::line
