/*
 * Checks how the parser tables turn texts into numbers that start at 1, with 0 for a text that is
 * not found. A keyword is looked up within one level; its number then goes with a value number to
 * Value(), which gives the type of that value and, for some names, the table to search with
 * FindName(). The keyword tables hold the short forms first and then the long forms in the same
 * order, so both forms share a number. The tests read one instance through a const reference, so
 * they do not depend on each other's order.
 */
#include "zelka/parser_tables.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tq::zelka {
namespace {

const CParserTables& Tables() {
    return CParserTables::Instance();
}

// One lookup and its expected result. The name becomes the last part of the test name, so
// GoogleTest needs it to be unique within the suite and free of blanks and punctuation.
struct KeywordCase {
    // GoogleTest finds this friend through the type of its argument. Without it a failure would
    // show the raw bytes of the struct instead of the case name.
    friend void PrintTo(const KeywordCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    KeywordLevel level;
    std::string text;
    // The position counted from 1 and shared by the short and the long form, or 0 when this level
    // does not know the text.
    int expected;
};

class KeywordLookupTest : public testing::TestWithParam<KeywordCase> {};

TEST_P(KeywordLookupTest, GivesTheIndex) {
    EXPECT_EQ(Tables().FindKeyword(GetParam().level, GetParam().text), GetParam().expected);
}

// The level matters as much as the text: ZUDA is 31 for the amplifier but 22 for a channel, and
// O_S is 14 for a channel but 0 at both other levels. Letter case counts too, so "o_s" gives 0.
// The highest number of a level is half its table size: M_P and ZUDA_POSSIBILITY give 32 with 64
// entries.
INSTANTIATE_TEST_SUITE_P(
    Zelka, KeywordLookupTest,
    testing::Values(
        KeywordCase{"ChannelShort", KeywordLevel::Channel, "O_S", 14},
        KeywordCase{"ChannelLong", KeywordLevel::Channel, "OUTPUT_SENSITIVITY", 14},
        KeywordCase{"ChannelKeywordNotAtAmplifierLevel", KeywordLevel::Amplifier, "O_S", 0},
        KeywordCase{"AmplifierKeywordNotAtChannelLevel", KeywordLevel::Channel, "A_C_N", 0},
        KeywordCase{"HeaderNotAKeyword", KeywordLevel::Amplifier, "I_C_1", 0},
        KeywordCase{"KeywordNotAHeader", KeywordLevel::Header, "O_S", 0},
        KeywordCase{"HeaderShort", KeywordLevel::Header, "I_C_3", 3},
        KeywordCase{"HeaderLong", KeywordLevel::Header, "INTERNAL_CHANNEL_3", 3},
        KeywordCase{"HeaderFiveUnknown", KeywordLevel::Header, "I_C_5", 0},
        KeywordCase{"AmplifierFirst", KeywordLevel::Amplifier, "ASSIGN_CHANNEL_NUMBERS", 1},
        KeywordCase{"AmplifierLastShort", KeywordLevel::Amplifier, "M_P", 32},
        KeywordCase{"AmplifierLastLong", KeywordLevel::Amplifier, "ZUDA_POSSIBILITY", 32},
        KeywordCase{"ZudaAtAmplifierLevel", KeywordLevel::Amplifier, "ZUDA", 31},
        KeywordCase{"MlaAtAmplifierLevel", KeywordLevel::Amplifier, "MLA", 31},
        KeywordCase{"ZudaAtChannelLevel", KeywordLevel::Channel, "ZUDA", 22},
        KeywordCase{"MAtChannelLevel", KeywordLevel::Channel, "M", 22},
        KeywordCase{"KeySameInBothForms", KeywordLevel::Amplifier, "KEY", 18},
        KeywordCase{"RecallWork", KeywordLevel::Amplifier, "RECALL_WORK", 25},
        KeywordCase{"RecallIncludingTransSetup", KeywordLevel::Amplifier,
                    "RECALL_INCLUDING_TRANS_SETUP", 28},
        KeywordCase{"ChannelFirst", KeywordLevel::Channel, "APPLICATION_CORRECTION", 1},
        KeywordCase{"MountedResonanceFilter", KeywordLevel::Channel, "M_R_FI", 21},
        KeywordCase{"ChannelLastLong", KeywordLevel::Channel, "TRANSDUCER_IDENTIFY", 23},
        KeywordCase{"CcsVoltage", KeywordLevel::Channel, "CCS_VOLTAGE", 20},
        KeywordCase{"LowerCaseNotFound", KeywordLevel::Channel, "o_s", 0},
        KeywordCase{"EmptyNotFound", KeywordLevel::Channel, "", 0}),
    [](const testing::TestParamInfo<KeywordCase>& info) { return std::string(info.param.name); });

// Walks the tables themselves, so a keyword added later is covered without a new case above; the
// sizes at the end then have to be raised with it.
TEST(ZelkaParserTables, EveryShortAndLongKeywordGiveTheSameIndex) {
    for (const KeywordLevel level :
         {KeywordLevel::Header, KeywordLevel::Amplifier, KeywordLevel::Channel}) {
        const auto entries = Tables().KeywordTable(level).entries();
        // Keyword number i + 1 has its short form at entries[i] and its long form at entries[half
        // + i]. With 64 entries half is 32, so keyword 32 stands at 31 and 63.
        const std::size_t half = entries.size() / 2;
        // With an odd count the last entry would fall outside both halves, so the test ends here
        // rather than compare wrong pairs.
        ASSERT_EQ(entries.size() % 2, 0u);
        for (std::size_t i = 0; i < half; ++i) {
            // This also shows that no text stands under two numbers of one level, since a single
            // lookup could not return both. The same text in both halves under one number, like
            // KEY, is fine.
            EXPECT_EQ(Tables().FindKeyword(level, entries[i]), static_cast<int>(i) + 1)
                << entries[i];
            EXPECT_EQ(Tables().FindKeyword(level, entries[half + i]), static_cast<int>(i) + 1)
                << entries[half + i];
        }
    }
    // The loop would still pass if a keyword were lost in both forms. The sizes catch that: 4
    // headers, 32 amplifier keywords and 23 channel keywords, two entries each.
    EXPECT_EQ(Tables().KeywordTable(KeywordLevel::Header).size(), 8u);
    EXPECT_EQ(Tables().KeywordTable(KeywordLevel::Amplifier).size(), 64u);
    EXPECT_EQ(Tables().KeywordTable(KeywordLevel::Channel).size(), 46u);
}

// Names one value of one keyword and the type and name table it must have.
struct ValueTypeCase {
    friend void PrintTo(const ValueTypeCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    KeywordLevel level;
    std::string keyword;
    // Counts from 1, like the keyword numbers. A number past the last value of a keyword is
    // allowed and gives ValueType::None, as the third value of O_S shows.
    int valueNumber;
    ValueType type;
    // Names the table only where the type is Name. In the cases below every other type comes with
    // Names::None.
    Names names;
};

class ValueTypeTest : public testing::TestWithParam<ValueTypeCase> {};

TEST_P(ValueTypeTest, GivesTheType) {
    const ValueTypeCase& c = GetParam();
    // Two steps as in a real lookup: the text gives the keyword number, and that number with the
    // level and the value number gives the spec. A keyword the level does not know would pass 0 on
    // to Value().
    const ValueSpec spec =
        Tables().Value(c.level, Tables().FindKeyword(c.level, c.keyword), c.valueNumber);
    EXPECT_EQ(spec.type, c.type);
    EXPECT_EQ(spec.names, c.names);
}

// A Name value may come without a table, as the second value of M_I_F and the first of IDEN do;
// FindName() with Names::None then finds nothing. The same keyword can differ by level: the first
// value of M is Special for a channel, while that of MLA is None for the amplifier.
INSTANTIATE_TEST_SUITE_P(
    Zelka, ValueTypeTest,
    testing::Values(
        ValueTypeCase{"OsFirst", KeywordLevel::Channel, "O_S", 1, ValueType::Name,
                      Names::OutputSensitivities},
        ValueTypeCase{"OsSecond", KeywordLevel::Channel, "O_S", 2, ValueType::Name, Names::Units},
        ValueTypeCase{"OsThird", KeywordLevel::Channel, "O_S", 3, ValueType::None, Names::None},
        ValueTypeCase{"TsFirst", KeywordLevel::Channel, "T_S", 1, ValueType::Real, Names::None},
        ValueTypeCase{"TsSecond", KeywordLevel::Channel, "T_S", 2, ValueType::Name, Names::Units},
        ValueTypeCase{"MifSecondHasNoTable", KeywordLevel::Channel, "M_I_F", 2, ValueType::Name,
                      Names::None},
        ValueTypeCase{"TiAnyText", KeywordLevel::Channel, "T_I", 1, ValueType::AnyText,
                      Names::None},
        ValueTypeCase{"AuxFilter", KeywordLevel::Channel, "AUX_FILTER", 1, ValueType::Name,
                      Names::AuxFilterTypes},
        ValueTypeCase{"ZudaChannelSpecial", KeywordLevel::Channel, "M", 1, ValueType::Special,
                      Names::None},
        ValueTypeCase{"CableLength", KeywordLevel::Channel, "C_L", 1, ValueType::Integer,
                      Names::None},
        ValueTypeCase{"Supply", KeywordLevel::Channel, "SUP", 1, ValueType::Name, Names::Supplies},
        ValueTypeCase{"Conf", KeywordLevel::Amplifier, "CONF", 1, ValueType::Configuration,
                      Names::None},
        ValueTypeCase{"RecallWork", KeywordLevel::Amplifier, "R_W", 1, ValueType::Configuration,
                      Names::None},
        ValueTypeCase{"Error", KeywordLevel::Amplifier, "ERROR", 1, ValueType::Error, Names::None},
        ValueTypeCase{"Header", KeywordLevel::Amplifier, "HEA", 1, ValueType::Name,
                      Names::HeaderLength},
        ValueTypeCase{"IdentifyNeverConverted", KeywordLevel::Amplifier, "IDEN", 1, ValueType::Name,
                      Names::None},
        ValueTypeCase{"PolSupply", KeywordLevel::Amplifier, "POL_SUP", 1, ValueType::Name,
                      Names::PolarisedSupply},
        ValueTypeCase{"ChargeTimeLeftSpecial", KeywordLevel::Amplifier, "B_C_T_L", 1,
                      ValueType::Special, Names::None},
        ValueTypeCase{"RecallSetUpInteger", KeywordLevel::Amplifier, "R_S_U", 1, ValueType::Integer,
                      Names::None},
        ValueTypeCase{"ZudaAmplifierNone", KeywordLevel::Amplifier, "MLA", 1, ValueType::None,
                      Names::None},
        ValueTypeCase{"SecondValueNone", KeywordLevel::Amplifier, "D_C", 2, ValueType::None,
                      Names::None}),
    [](const testing::TestParamInfo<ValueTypeCase>& info) { return std::string(info.param.name); });

// One text looked up in one name table; the result follows the same rule as for keywords, a number
// from 1 or 0 for unknown.
struct NameCase {
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    Names table;
    std::string text;
    int expected;
};

class NameLookupTest : public testing::TestWithParam<NameCase> {};

TEST_P(NameLookupTest, GivesTheIndex) {
    EXPECT_EQ(Tables().FindName(GetParam().table, GetParam().text), GetParam().expected);
}

// Some long forms are spelled in an unusual way, and only that spelling is found:
// AUX_DOUBLENTEGRATION_10_HP_FILTER gives 28, the regular spelling gives 0. Correcting the table
// text would therefore break the lookup. A unit such as V/N_S2 has one text for both forms and
// still gets one number, 23.
INSTANTIATE_TEST_SUITE_P(
    Zelka, NameLookupTest,
    testing::Values(
        NameCase{"OnShort", Names::OnOff, "O", 1}, NameCase{"OnLong", Names::OnOff, "ON", 1},
        NameCase{"OffLong", Names::OnOff, "OFF", 2},
        NameCase{"MixedCaseNotFound", Names::OnOff, "On", 0},
        NameCase{"HeaderLong", Names::HeaderLength, "LONG", 3},
        NameCase{"ChargeInjectionMisspelled", Names::ChargeInjection, "EXITATION", 3},
        NameCase{"ChargeInjectionFrequency", Names::ChargeInjectionFrequency, "F1KHZ", 2},
        NameCase{"LowerIntensity", Names::LowerFrequencyLimits, "FREQUENCY_INTENSITY_FILTER", 6},
        NameCase{"LowerShort", Names::LowerFrequencyLimits, "F_I_F", 6},
        NameCase{"Upper22k4", Names::UpperFrequencyLimits, "FREQUENCY_22_4KHZ", 5},
        NameCase{"Upper100k", Names::UpperFrequencyLimits, "F_100K", 7},
        NameCase{"Resonance", Names::ResonanceFilter, "FREQUENCY_50KHZ_OFF", 2},
        NameCase{"SupplyAutos", Names::Supplies, "SUPPLY_AUTOS", 5},
        NameCase{"SupplyShort", Names::Supplies, "S_A", 5},
        NameCase{"AuxFilterOff", Names::AuxFilterTypes, "AUX_OFF", 1},
        NameCase{"AuxFilterHumanVibration", Names::AuxFilterTypes, "A_H_V_F", 8},
        NameCase{"AuxFilterSpecial8", Names::AuxFilterTypes, "AUX_SPECIAL_8", 24},
        NameCase{"AuxFilterMisspelledLong", Names::AuxFilterTypes,
                 "AUX_DOUBLENTEGRATION_10_HP_FILTER", 28},
        NameCase{"AuxFilterProperSpellingUnknown", Names::AuxFilterTypes,
                 "AUX_DOUBLE_INTEGRATION_10_HP_FILTER", 0},
        NameCase{"AuxFilterSingle1Hp", Names::AuxFilterTypes, "A_S_1_HP_F", 25},
        NameCase{"UnitsShort", Names::Units, "V/U_S2", 15},
        NameCase{"UnitsLong", Names::Units, "V/UNIT_S2", 15},
        NameCase{"UnitsSameBothForms", Names::Units, "V/N_S2", 23},
        NameCase{"UnitsPascal", Names::Units, "V/PA", 10},
        NameCase{"UnitsCoulombPascal", Names::Units, "C/PA", 19},
        NameCase{"NoTableFindsNothing", Names::None, "O", 0}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// These tables hold 3, 17 and 9 entries, so they cannot consist of two equal halves of short and
// long forms. They are tested with Contains() and not for a number.
TEST(ZelkaParserTables, OddTablesFindTheEmptyText) {
    for (const Names table : {Names::PolarisedSupply, Names::AuxModules, Names::ChannelTypes}) {
        EXPECT_EQ(Tables().Table(table).size() % 2, 1u);
        // The enum has no text of its own here, so its number tells which table failed.
        EXPECT_TRUE(Tables().Table(table).Contains("")) << static_cast<int>(table);
    }
    EXPECT_FALSE(Tables().Table(Names::OnOff).Contains(""));
    EXPECT_TRUE(Tables().Table(Names::AuxModules).Contains("NO AUX MOUNTED"));
    EXPECT_TRUE(Tables().Table(Names::AuxModules).Contains("AUX14"));
    EXPECT_FALSE(Tables().Table(Names::AuxModules).Contains("AUX15"));
    EXPECT_TRUE(Tables().Table(Names::ChannelTypes).Contains("CC1_L"));
    EXPECT_TRUE(Tables().Table(Names::PolarisedSupply).Contains("P200V"));
    EXPECT_EQ(Tables().Table(Names::AuxModules).size(), 17u);
    EXPECT_EQ(Tables().Table(Names::ChannelTypes).size(), 9u);
    EXPECT_EQ(Tables().Table(Names::PolarisedSupply).size(), 3u);
}

// Order is part of the contract, because the position is what FindName() returns. An entry put in
// the middle would shift the number of all that follow.
TEST(ZelkaParserTables, OutputSensitivitiesHaveTheirFiftyEntriesInOrder) {
    // The list climbs from 1F to 3_16G, with M and MA as separate steps: 1M is number 25 and 1MA
    // is number 43. The plain "1" is number 31, although "1F" begins with the same character, so
    // the lookup has to compare whole texts and not beginnings.
    const std::vector<std::string> mantissaPrefix = {
        "1F",   "3_16F", "10F",  "31_6F",  "100F", "316F",   "1P",    "3_16P", "10P",  "31_6P",
        "100P", "316P",  "1N",   "3_16N",  "10N",  "31_6N",  "100N",  "316N",  "1U",   "3_16U",
        "10U",  "31_6U", "100U", "316U",   "1M",   "3_16M",  "10M",   "31_6M", "100M", "316M",
        "1",    "3_16",  "10",   "31_6",   "100",  "316",    "1K",    "3_16K", "10K",  "31_6K",
        "100K", "316K",  "1MA",  "3_16MA", "10MA", "31_6MA", "100MA", "316MA", "1G",   "3_16G"};
    // Guards the list above: with fewer texts the loop would read past its end.
    ASSERT_EQ(mantissaPrefix.size(), 50u);
    const auto entries = Tables().Table(Names::OutputSensitivities).entries();
    ASSERT_EQ(entries.size(), 100u);
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(entries[i], "O_S_" + mantissaPrefix[i]);
        EXPECT_EQ(entries[50 + i], "OUTPUT_SENS_" + mantissaPrefix[i]);
        // Looks up the short form of each entry; the long forms are compared by position, and the
        // last of them is looked up below.
        EXPECT_EQ(Tables().FindName(Names::OutputSensitivities, "O_S_" + mantissaPrefix[i]),
                  static_cast<int>(i) + 1);
    }
    EXPECT_EQ(Tables().FindName(Names::OutputSensitivities, "O_S_1F"), 1);
    EXPECT_EQ(Tables().FindName(Names::OutputSensitivities, "OUTPUT_SENS_3_16G"), 50);
    // The table ends at 3_16G, so the next step up is unknown and not rounded to the last entry.
    EXPECT_EQ(Tables().FindName(Names::OutputSensitivities, "O_S_10G"), 0);
}

// Half of each size is the highest number found in the lookups above: 28 for the auxiliary
// filters, 23 for the units, 7 and 6 for the upper and lower limits and 5 for the supplies.
TEST(ZelkaParserTables, TableSizes) {
    EXPECT_EQ(Tables().Table(Names::AuxFilterTypes).size(), 56u);
    EXPECT_EQ(Tables().Table(Names::Units).size(), 46u);
    EXPECT_EQ(Tables().Table(Names::UpperFrequencyLimits).size(), 14u);
    EXPECT_EQ(Tables().Table(Names::LowerFrequencyLimits).size(), 12u);
    EXPECT_EQ(Tables().Table(Names::Supplies).size(), 10u);
}

} // namespace
} // namespace tq::zelka
