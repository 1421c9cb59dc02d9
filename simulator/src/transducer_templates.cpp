/*
 * Fills or empties the list of template lines; a refused line still returns true, so false tells
 * the caller only to try other commands.
 */
#include "transducer_templates.h"

#include "sim_values.h"

namespace tq::sim {

bool TransducerTemplates::Take(std::string_view keyword, std::string_view value, int* error) {
    *error = 0;
    if (keyword == "TRA:C") {
        lines_.clear();
        return true;
    }
    if (keyword == "TRA:TE") {
        if (ValidTemplate(value)) {
            lines_.emplace_back(value);
        } else {
            *error = kBadTemplate;
        }
        return true;
    }
    return false;
}

} // namespace tq::sim
