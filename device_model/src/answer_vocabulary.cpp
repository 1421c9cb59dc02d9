/*
 * Reduces keywords and value texts to the forms the model stores, by looking them up in the one
 * CParserTables instance. The channel number picks the keyword level, and the index found there
 * leads to the table of names for a value. Indexes from these lookups start at 1, and 0 means not
 * found, which both functions turn into an empty optional.
 */
#include "answer_vocabulary.h"

#include "zelka/parser_tables.h"

namespace tq::device_model {
namespace {

using tq::zelka::CParserTables;
using tq::zelka::KeywordLevel;
using tq::zelka::Names;

KeywordLevel LevelOf(int channel) {
    return channel == 0 ? KeywordLevel::Amplifier : KeywordLevel::Channel;
}

} // namespace

std::optional<std::string> ShortKeyword(int channel, std::string_view keyword) {
    const CParserTables& tables = CParserTables::Instance();
    const int index = tables.FindKeyword(LevelOf(channel), keyword);
    if (index == 0) {
        return std::nullopt;
    }
    // Index 1 is entry 0, hence the subtraction.
    return std::string(tables.KeywordTable(LevelOf(channel)).entries()[index - 1]);
}

std::optional<std::string> ShortValue(int channel, std::string_view keyword, int valueNumber,
                                      std::string_view text) {
    const CParserTables& tables = CParserTables::Instance();
    const int index = tables.FindKeyword(LevelOf(channel), keyword);
    const Names names = tables.Value(LevelOf(channel), index, valueNumber).names;
    if (index == 0 || names == Names::None) {
        return std::nullopt;
    }
    const int found = tables.FindName(names, text);
    if (found == 0) {
        return std::nullopt;
    }
    // A table of odd length has one form of each name (and an empty entry).
    const auto entries = tables.Table(names).entries();
    if (entries.size() % 2 != 0) {
        // With a single form per name there is nothing to shorten, so the caller's own text goes
        // back.
        return std::string(text);
    }
    return std::string(entries[found - 1]);
}

} // namespace tq::device_model
