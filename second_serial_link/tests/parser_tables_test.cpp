/*
 * Pins the lookups that turn protocol text into numbers: keywords by level, the type of each value
 * a keyword takes, names within a table, and the channel a header selects. Found entries are
 * numbered from 1 and 0 means not found. A keyword's index is then the key for asking the type of
 * its values. Short and long forms share one table and one index, so code that stores an index
 * need not know which form was read.
 */
#include "rv40/parser_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq::rv40 {
namespace {

const CParserTables& Tables() {
    return CParserTables::Instance();
}

TEST(Rv40ParserTables, KeywordIndicesByLevel) {
    struct Row {
        const char* name;
        KeywordLevel level;
        const char* text;
        int index;
    };
    // An index counts positions within one form, not within the whole table: TACHO_OUTPUT is last
    // with 14 although the amplifier table holds 28 entries. Lookup is exact, so another level,
    // another spelling or lower case gives 0.
    const std::vector<Row> rows = {
        {"all overload, short", KeywordLevel::Amplifier, "A_O", 1},
        {"all overload, long", KeywordLevel::Amplifier, "ALL_OVERLOAD", 1},
        {"identify", KeywordLevel::Amplifier, "IDENTIFY", 8},
        {"zuda possibility", KeywordLevel::Amplifier, "ZUDA_POSSIBILITY", 10},
        {"mux, the same in both forms", KeywordLevel::Amplifier, "MUX", 11},
        {"tacho output, the last", KeywordLevel::Amplifier, "TACHO_OUTPUT", 14},
        {"aux filter, the first", KeywordLevel::Channel, "AUX_FILTER", 1},
        {"lumivo current", KeywordLevel::Channel, "LU_C", 2},
        {"zuda at channel level", KeywordLevel::Channel, "ZUDA", 9},
        {"serial number, the last", KeywordLevel::Channel, "TRANSDUCER_SERIAL_NUMBER", 12},
        {"channel keyword at amplifier level", KeywordLevel::Amplifier, "G", 0},
        {"amplifier keyword at channel level", KeywordLevel::Channel, "S_B", 0},
        {"first family's identify", KeywordLevel::Amplifier, "IDEN", 0},
        {"first family's lumivo voltage", KeywordLevel::Channel, "LU_V", 0},
        {"lower case", KeywordLevel::Channel, "g", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Tables().FindKeyword(row.level, row.text), row.index) << row.name;
    }
}

TEST(Rv40ParserTables, EveryShortAndLongKeywordGiveTheSameIndex) {
    for (const KeywordLevel level : {KeywordLevel::Amplifier, KeywordLevel::Channel}) {
        const auto entries = Tables().KeywordTable(level).entries();
        // The short forms fill the first half and the long forms the second, in the same order. At
        // amplifier level half is 14, so entries 0 and 14 both give index 1. A new keyword
        // therefore needs an entry at the same place in both halves; adding it to one half shifts
        // the pairs.
        const std::size_t half = entries.size() / 2;
        for (std::size_t i = 0; i < half; ++i) {
            EXPECT_EQ(Tables().FindKeyword(level, entries[i]), static_cast<int>(i) + 1);
            EXPECT_EQ(Tables().FindKeyword(level, entries[half + i]), static_cast<int>(i) + 1);
        }
    }
    // The sizes are checked separately because the loop above would pass on an empty table.
    EXPECT_EQ(Tables().KeywordTable(KeywordLevel::Amplifier).size(), 28u);
    EXPECT_EQ(Tables().KeywordTable(KeywordLevel::Channel).size(), 24u);
}

TEST(Rv40ParserTables, ValueTypesOfTheKeywords) {
    // Goes through the keyword's index as a caller would; number is the position of the value
    // after the keyword, counted from 1.
    auto value = [](KeywordLevel level, const char* keyword, int number) {
        return Tables().Value(level, Tables().FindKeyword(level, keyword), number);
    };
    const ValueSpec tsFirst = value(KeywordLevel::Channel, "T_S", 1);
    const ValueSpec tsSecond = value(KeywordLevel::Channel, "T_S", 2);
    EXPECT_EQ(tsFirst.type, ValueType::Real);
    EXPECT_EQ(tsSecond.type, ValueType::Name);
    EXPECT_EQ(tsSecond.names, Names::Units);
    // T_S takes two values, so asking for a third gives None. G and S_B end after their first
    // value in the same way.
    EXPECT_EQ(value(KeywordLevel::Channel, "T_S", 3).type, ValueType::None);
    EXPECT_EQ(value(KeywordLevel::Channel, "G", 2).type, ValueType::None);
    EXPECT_EQ(value(KeywordLevel::Channel, "T_S_N", 1).type, ValueType::NameOrDigits);
    EXPECT_EQ(value(KeywordLevel::Channel, "M", 1).type, ValueType::Special);
    EXPECT_EQ(value(KeywordLevel::Channel, "T_I", 1).type, ValueType::AnyText);
    EXPECT_EQ(value(KeywordLevel::Amplifier, "ID", 1).type, ValueType::AnyText);
    EXPECT_EQ(value(KeywordLevel::Amplifier, "A_O", 1).type, ValueType::Special);
    EXPECT_EQ(value(KeywordLevel::Amplifier, "ERR", 1).type, ValueType::Error);
    EXPECT_EQ(value(KeywordLevel::Amplifier, "R_W", 1).type, ValueType::Configuration);
    EXPECT_EQ(value(KeywordLevel::Amplifier, "CONFIGURATION", 1).type, ValueType::Configuration);
    EXPECT_EQ(value(KeywordLevel::Amplifier, "HEADER", 1).names, Names::HeaderLength);
    EXPECT_EQ(value(KeywordLevel::Amplifier, "S_B", 2).type, ValueType::None);
}

// The same text can stand in several tables with different meanings: A_O is aux filter type 2 here
// but the overload keyword in the keyword test, and N_A_F_M is first in two tables. The table must
// therefore be chosen before the text is looked up.
TEST(Rv40ParserTables, NameIndices) {
    struct Row {
        const char* name;
        Names table;
        const char* text;
        int index;
    };
    const std::vector<Row> rows = {
        {"no aux filter mounted comes first", Names::AuxFilterTypes, "N_A_F_M", 1},
        {"aux off is second", Names::AuxFilterTypes, "A_O", 2},
        {"aux off, long form", Names::AuxFilterTypes, "AUX_OFF", 2},
        {"no aux filter mounted, long form", Names::AuxFilterTypes, "NO_AUX_FILTER_MOUNTED", 1},
        {"last aux filter type one higher", Names::AuxFilterTypes,
         "AUX_DOUBLENTEGRATION_10_HP_FILTER", 29},
        {"first gain", Names::Gains, "GAIN_316M", 1},
        {"last gain", Names::Gains, "G_100", 6},
        {"yes", Names::YesNo, "Y", 2},
        {"no, long form", Names::YesNo, "NO", 1},
        {"lower limit, long form", Names::LowerFrequencyLimits, "FREQUENCY_1HZ", 2},
        {"first family's lower limit", Names::LowerFrequencyLimits, "F_10", 0},
        {"shared units", Names::Units, "V/UNIT_S2", 15},
        {"aux module none", Names::AuxModules, "N_A_F_M", 1},
        {"aux module none, long form", Names::AuxModules, "NO_AUX_FILTER_MOUNTED", 1},
        {"aux module fourteen", Names::AuxModules, "AUX14", 16},
        {"aux module fifteen", Names::AuxModules, "AUX15", 0},
        {"empty aux module", Names::AuxModules, "", 0},
        {"first family's aux module", Names::AuxModules, "NO AUX MOUNTED", 0},
        {"channel type", Names::ChannelTypes, "CC1", 1},
        {"empty channel type", Names::ChannelTypes, "", 1},
        {"first family's channel type", Names::ChannelTypes, "C1", 0},
        {"no table", Names::None, "", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Tables().Table(row.table).Find(row.text), row.index) << row.name;
    }
    // Each size is twice the highest index, one entry per form: 29 aux filter types make 58, 6
    // gains make 12 and 16 aux modules make 32. That is why AUX14, at index 16, is the last module
    // found.
    EXPECT_EQ(Tables().Table(Names::AuxFilterTypes).size(), 58u);
    EXPECT_EQ(Tables().Table(Names::Units).size(), 46u);
    EXPECT_EQ(Tables().Table(Names::Gains).size(), 12u);
    EXPECT_EQ(Tables().Table(Names::AuxModules).size(), 32u);
    EXPECT_EQ(Tables().Table(Names::ChannelTypes).size(), 2u);
}

// Three kinds of result: 1 to 16 is a single channel, -1 is all channels and 0 is no valid
// selection. Internal and auxiliary "all" headers both give -1, so the result alone does not tell
// them apart.
TEST(Rv40ParserTables, ChannelSelection) {
    struct Row {
        const char* header;
        std::int32_t channel;
    };
    // The number is read from the digits among the last two characters and then checked against
    // the range: I_C_101 leaves 01, so 1, while I_C_17 gives 17, above 16, so 0. I_C_ has no digit
    // there and gives 0. The prefix must fit too: A_I_C_1 ends in a digit but selects nothing.
    const std::vector<Row> rows = {
        {"I_C_1", 1},
        {"I_C_16", 16},
        {"INTERNAL_CHANNEL_16", 16},
        {"I_C_17", 0},
        {"I_C_0", 0},
        {"I_C_", 0},
        {"I_C_09", 9},
        {"I_C_101", 1}, // only the last two characters count
        {"I_C_X7", 7},  // other characters among them are skipped
        {"A_I_C", -1},
        {"A_A_C", -1},
        {"ALL_INTERNAL_CHANNELS", -1},
        {"ALL_AUXILIARY_CHANNELS", -1},
        {"A_I_C_1", 0},
        {"CHANNEL_1", 0},
        {"", 0},
        {"I", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SelectedChannel(row.header), row.channel) << row.header;
    }
}

} // namespace
} // namespace tq::rv40
