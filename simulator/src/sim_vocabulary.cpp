/*
 * Looks up keywords and value names and brings a setting's value into the form in which it is
 * stored. NormaliseSetting picks the check by the keyword's kind, using CanonicalName for names
 * and the number helpers for figures, and returns either the stored text or an error number. It
 * changes nothing itself: the caller passes the previous value and stores the result.
 */
#include "sim_vocabulary.h"

#include "sim_values.h"

#include <algorithm>
#include <charconv>

namespace tq::sim {

// Matches exactly, including case, and returns the first hit. The pointer leads into the table, so
// it holds only while the table lives unchanged.
const Keyword* FindIn(const std::vector<Keyword>& table, std::string_view text) {
    auto it = std::find_if(table.begin(), table.end(), [&](const Keyword& k) {
        return k.shortForm == text || k.longForm == text;
    });
    return it == table.end() ? nullptr : &*it;
}

const std::string* CanonicalName(const NameTable& table, std::string_view text) {
    for (std::size_t i = 0; i < table.shortForms.size(); ++i) {
        if (table.shortForms[i] == text)
            return &table.shortForms[i];
        // The long list may be shorter or empty, hence the bound. The short form at the same index
        // is returned, so "YES" comes back as "Y".
        if (i < table.longForms.size() && table.longForms[i] == text)
            return &table.shortForms[i];
    }
    return nullptr;
}

const NameTable& OnOffNames() {
    static const NameTable table{{"O", "OF"}, {"ON", "OFF"}};
    return table;
}
const NameTable& HeaderNames() {
    static const NameTable table{{"OF", "S", "L"}, {"OFF", "SHORT", "LONG"}};
    return table;
}
// Pairs go by index across both lists: "V/PA" in the long list and "V/P" in the short one are both
// at index 9.
const NameTable& UnitNames() {
    static const NameTable table{
        {"C/M/S2", "C/G",    "C/N",   "V/M/S2", "V/M/S", "V/M",   "V/G",    "V/I/S",
         "V/I",    "V/P",    "V/P_S", "V/P_S2", "V/U",   "V/U_S", "V/U_S2", "V/V",
         "V/V_S",  "V/V_S2", "C/PA",  "C/U",    "V/N",   "V/N_S", "V/N_S2"},
        {"C/M/S2", "C/G",    "C/N",    "V/M/S2",  "V/M/S",  "V/M",      "V/G",       "V/IN/S",
         "V/IN",   "V/PA",   "V/PA_S", "V/PA_S2", "V/UNIT", "V/UNIT_S", "V/UNIT_S2", "V/V",
         "V/V_S",  "V/V_S2", "C/PA",   "C/UNIT",  "V/N",    "V/N_S",    "V/N_S2"}};
    return table;
}

SettingValue NormaliseSetting(const Keyword& k, std::string_view value,
                              const std::string& previous) {
    switch (k.kind) {
    case ValueKind::OnOff:
    case ValueKind::Names: {
        // Kinds that use names need a name table in the keyword, as the pointer is followed
        // without a test.
        const std::string* name = CanonicalName(*k.names, value);
        if (!name)
            return {{}, kRangeError};
        return {*name};
    }
    case ValueKind::Integer: {
        int number = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The whole text must be a number: "12A" is a syntax error, and so is one too large for an
        // int. A number that parses but lies outside min and max is a range error. Storing it
        // through to_string turns "007" into "7".
        if (ec != std::errc() || end != value.data() + value.size() || value.empty())
            return {{}, kSyntaxError};
        if (number < k.min || number > k.max)
            return {{}, kRangeError};
        return {std::to_string(number)};
    }
    case ValueKind::Real:
    case ValueKind::RealWithUnits: {
        std::size_t used = 0;
        // A plain real may have nothing behind the number, so no length is asked for and
        // ParseNumber refuses a remainder.
        auto number = ParseNumber(value, k.kind == ValueKind::Real ? nullptr : &used);
        if (!number)
            return {{}, kSyntaxError};
        if (*number < k.min || *number > k.max)
            return {{}, kRangeError};
        std::string stored = FormatNumber(*number);
        if (k.kind == ValueKind::RealWithUnits) {
            std::string_view units = value.substr(used);
            // Removes one separator at most, so "10.5V/PA", "10.5,V/PA" and "10.5 V/PA" are all
            // stored as "10.5,V/P".
            if (!units.empty() && (units[0] == ',' || units[0] == ' '))
                units.remove_prefix(1);
            // Without units the last part of the previous value is kept: "10.5" after "9.87,V/G"
            // becomes "10.5,V/G". unit may point to kept, so kept has to live until the text is
            // joined.
            std::string kept = Split(previous).back();
            const std::string* unit = units.empty() ? &kept : CanonicalName(*k.names, units);
            if (!unit)
                return {{}, kRangeError};
            stored += ',' + *unit;
        }
        return {stored};
    }
    case ValueKind::Text:
        // Quoted puts quotes around a value without escaping any inside, so a text containing one
        // is refused.
        if (value.empty() || value.find('"') != std::string_view::npos)
            return {{}, kRangeError};
        return {std::string(value)};
    case ValueKind::Special:
        break;
    }
    return {{}, kReadOnly};
}
} // namespace tq::sim
