/*
 * Checks the readers that each understand one kind of answer, apart from the general parser.
 * Simple answers give a number, or -1 when the text is something else; the identification gives a
 * type name or a fixed text for unknown. The overload and configuration readers return whether
 * they succeeded and fill the caller's structure, and the tests preset it to see that a failure
 * leaves it alone. Configuration answers are assembled by helper functions from a list of channel
 * entries, so a test can spoil one part and keep the rest valid.
 */
#include "rv40/parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tq::rv40 {
namespace {

// Gives the parameterized suites here their test names. Any case type with a name member fits, as
// long as its names are unique and made of letters, digits and underscores.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

TEST(Rv40StatusReaders, ReadTheStatusByteDeviceStatusAndError) {
    EXPECT_EQ(ReadStatusByte(":S_B 48\n"), 48);
    EXPECT_EQ(ReadStatusByte(":STATUS_BYTE 4\n"), 4);
    // The status byte is read as decimal only, unlike the overload masks further down, which take
    // hexadecimal too.
    EXPECT_EQ(ReadStatusByte(":S_B 0x30\n"), -1);
    EXPECT_EQ(ReadStatusByte(":D_S 4\n"), -1);
    EXPECT_EQ(ReadDeviceStatus(":D_S 1\n"), 1);
    EXPECT_EQ(ReadDeviceStatus(":DEVICE_STATUS 3\n"), 3);
    // Without the line end the answer counts as incomplete and gives -1, although the digit is
    // there.
    EXPECT_EQ(ReadDeviceStatus(":D_S 1"), -1);
    std::string text;
    EXPECT_EQ(ReadErrorAnswer(":ERR 12,\"Gain out of range\"\n", &text), 12);
    EXPECT_EQ(text, "Gain out of range");
    // The quoted text may be missing; the number alone makes a readable error answer.
    EXPECT_EQ(ReadErrorAnswer(":ERROR 0\n", &text), 0);
    EXPECT_EQ(ReadErrorAnswer(":A_O 3\n", &text), -1);
}

// The header and the quotes may both be absent, but the type itself must match whole and in case:
// one more character or a capital V gives the unknown text.
TEST(Rv40IdentificationCheck, AcceptsTheThreeTypesQuotedOrNot) {
    struct Row {
        const char* answer;
        const char* text;
    };
    const Row rows[] = {
        {":ID TQRv40B\n", "TQRv40B"},
        {":ID TQRv40A\n", "TQRv40A"},
        {":IDENTIFY TQRv40C\n", "TQRv40C"},
        {":ID \"TQRv40B\"\n", "TQRv40B"},
        {"TQRv40C", "TQRv40C"},
        {":ID TQRv40D\n", "<Unknown>"},
        {":ID TQRV40A\n", "<Unknown>"}, // the type is case-sensitive
        {":ID TQRv40A1\n", "<Unknown>"},
        {":ID TQRv40A\nX", "TQRv40A"}, // cut at the first line end
        {"\n", "<Unknown>"},
        {"", "<Unknown>"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CheckIdentification(row.answer), row.text) << row.answer;
    }
}

struct OverloadCase {
    friend void PrintTo(const OverloadCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string answer;
    // Holds the first and second mask in that order; an empty optional means that the reader must
    // return false.
    std::optional<std::pair<std::int32_t, std::int32_t>> expected; // none: unreadable
};

class AllOverloadTest : public testing::TestWithParam<OverloadCase> {};
TEST_P(AllOverloadTest, Reads) {
    // No case expects -7, so finding it afterwards proves that a failed read wrote nothing.
    AllOverloadAnswer masks{-7, -7};
    const bool read = ReadAllOverload(GetParam().answer, &masks);
    // Ends the test on a mismatch, so the optional is known to hold a pair where it is
    // dereferenced below.
    ASSERT_EQ(read, GetParam().expected.has_value());
    if (read) {
        EXPECT_EQ(masks.first, GetParam().expected->first);
        EXPECT_EQ(masks.second, GetParam().expected->second);
    } else {
        EXPECT_EQ(masks.first, -7);
        EXPECT_EQ(masks.second, -7);
    }
}
// A lone number goes into the second mask and the first becomes 0, so "0x10" gives 0 and 16. The
// prefix chooses the base as in C: 0XFF is 255 and 010 is 8, while 08 stops after the 0 because 8
// is no octal digit. The comma must follow the first number directly; in "3 ,5" the blank ends the
// match and 3 counts as a lone number. An unreadable second number has the same effect. An
// unreadable first one, or one beyond 32 bits, fails the whole answer.
INSTANTIATE_TEST_SUITE_P(
    Rv40, AllOverloadTest,
    testing::Values(OverloadCase{"TwoNumbers", ":A_O 3, 5\n", std::pair{3, 5}},
                    OverloadCase{"TwoNumbersWithoutBlank", ":A_O 3,5\n", std::pair{3, 5}},
                    OverloadCase{"OneHexadecimalIsTheSecond", ":A_O 0x10\n", std::pair{0, 16}},
                    OverloadCase{"UpperCaseHexadecimal", ":A_O 0XFF, 0x8000\n",
                                 std::pair{255, 32768}},
                    OverloadCase{"OctalByLeadingZero", ":A_O 010, 017\n", std::pair{8, 15}},
                    OverloadCase{"Zero", ":A_O 0\n", std::pair{0, 0}},
                    OverloadCase{"LongForm", ":ALL_OVERLOAD 65535, 1\n", std::pair{65535, 1}},
                    OverloadCase{"BlankBeforeCommaEndsTheMatch", ":A_O 3 ,5\n", std::pair{0, 3}},
                    OverloadCase{"SecondUnreadableLeavesOne", ":A_O 3, X\n", std::pair{0, 3}},
                    OverloadCase{"OctalStopsAtEight", ":A_O 08, 1\n", std::pair{0, 0}},
                    OverloadCase{"NegativeNumbers", ":A_O -1, -2\n", std::pair{-1, -2}},
                    OverloadCase{"LeadingBlanksSkipped", ":A_O   7,\t9\n", std::pair{7, 9}},
                    OverloadCase{"NoNumber", ":A_O X\n", std::nullopt},
                    OverloadCase{"NothingAfterKeyword", ":A_O \n", std::nullopt},
                    OverloadCase{"KeywordWithoutBlank", ":A_O\n", std::nullopt},
                    OverloadCase{"OtherKeyword", ":S_B 3, 5\n", std::nullopt},
                    OverloadCase{"LowerCaseKeyword", ":a_o 3, 5\n", std::nullopt},
                    OverloadCase{"TooLargeForThirtyTwoBits", ":A_O 99999999999\n", std::nullopt},
                    OverloadCase{"SecondSignRefused", ":A_O --0\n", std::nullopt},
                    OverloadCase{"PlusThenMinusRefused", ":A_O +-5\n", std::nullopt},
                    OverloadCase{"SecondSignOnTheSecondLeavesOne", ":A_O 3,--4\n", std::pair{0, 3}},
                    OverloadCase{"Empty", "", std::nullopt}),
    CaseName<OverloadCase>);

// A configuration answer: serial, two versions, the number and sixteen entries.
std::string ConfigurationText(const std::vector<std::pair<std::string, std::string>>& entries,
                              std::string number = "1") {
    // The six numbers after the serial are two versions of three parts, which the reader joins to
    // "1.2.3" and "4.5.6".
    std::string text = ":CONF \"1234567\",1,2,3,4,5,6," + number + ",";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The last entry ends the line. With no entries at all the text would stop at a comma,
        // without a line end.
        text += entries[i].first + "," + entries[i].second + (i + 1 < entries.size() ? "," : "\n");
    }
    return text;
}

// Gives a full set of entries, the first ones fitted and the others empty. The remainder keeps
// names within AUX0 to AUX14, so the sixteenth entry is AUX0 again; AUX15 would be refused.
std::vector<std::pair<std::string, std::string>> Entries(std::size_t fitted) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t i = 0; i < kMaxChannels; ++i) {
        entries.emplace_back(i < fitted ? "\"CC1\"" : "\"\"",
                             i < fitted ? "AUX" + std::to_string(i % 15) : "N_A_F_M");
    }
    return entries;
}

// Meant for counts up to kMaxChannels, as a larger one would append pairs of empty strings.
std::vector<std::pair<std::string, std::string>> FirstEntries(std::size_t count) {
    auto entries = Entries(kMaxChannels);
    entries.resize(count);
    return entries;
}

std::string Truncated(std::string text, std::size_t by) {
    // The cut must not be longer than the text, or the unsigned subtraction wraps to a huge size.
    text.resize(text.size() - by);
    return text;
}

TEST(Rv40ConfigurationReader, ReadsOneFittedChannel) {
    ConfigurationAnswer read;
    ASSERT_TRUE(ReadConfiguration(ConfigurationText(Entries(1)), &read));
    EXPECT_EQ(read.serialNumber, 1234567);
    EXPECT_EQ(read.version1, "1.2.3");
    EXPECT_EQ(read.version2, "4.5.6");
    EXPECT_EQ(read.number, 1);
    EXPECT_EQ(read.channels[0].channelType, "CC1");
    EXPECT_EQ(read.channels[0].auxFilter, "AUX0");
    for (std::size_t i = 1; i < kMaxChannels; ++i) {
        EXPECT_EQ(read.channels[i].channelType, "") << i;
        EXPECT_EQ(read.channels[i].auxFilter, "N_A_F_M") << i;
    }
}

// Covers the record with BSTR fields, which are converted to UTF-8 for comparing. A successful
// ParseConfiguration is followed by ClearConfiguration once the strings are no longer needed.
TEST(Rv40ConfigurationReader, FillsTheRecordForSixteenChannels) {
    tConfiguration record;
    ASSERT_TRUE(ParseConfiguration(ConfigurationText(Entries(16), "9"), &record));
    EXPECT_EQ(record.serialNumber, 1234567);
    EXPECT_EQ(Utf8FromBstr(record.version1), "1.2.3");
    EXPECT_EQ(Utf8FromBstr(record.version2), "4.5.6");
    EXPECT_EQ(record.number, 9);
    for (std::size_t i = 0; i < kMaxChannels; ++i) {
        EXPECT_EQ(Utf8FromBstr(record.channels[i].channelType), "CC1") << i;
        EXPECT_EQ(Utf8FromBstr(record.channels[i].auxFilter), "AUX" + std::to_string(i % 15)) << i;
    }
    ClearConfiguration(&record);
}

// Lower case is raised to upper, quoted or not, but a long name stays long: NO_AUX_FILTER_MOUNTED
// isn't shortened to N_A_F_M.
TEST(Rv40ConfigurationReader, AcceptsQuotedAndBareNamesAndTheLongForms) {
    auto entries = Entries(0);
    entries[0] = {"\"cc1\"", "\"aux14\""};
    entries[1] = {"\"\"", "NO_AUX_FILTER_MOUNTED"};
    entries[2] = {"\"CC1\"", "\"N_A_F_M\""};
    entries[15] = {"\"CC1\"", "aux7"};
    ConfigurationAnswer read;
    // Dropping five characters removes ":CONF" and keeps the blank after it, so the long keyword
    // fits in front.
    ASSERT_TRUE(ReadConfiguration(":CONFIGURATION" + ConfigurationText(entries).substr(5), &read));
    EXPECT_EQ(read.channels[0].channelType, "CC1");
    EXPECT_EQ(read.channels[0].auxFilter, "AUX14");
    EXPECT_EQ(read.channels[1].auxFilter, "NO_AUX_FILTER_MOUNTED");
    EXPECT_EQ(read.channels[2].auxFilter, "N_A_F_M");
    EXPECT_EQ(read.channels[15].auxFilter, "AUX7");
}

TEST(Rv40ConfigurationReader, TextAfterTheSixteenthEntryIsNotRead) {
    std::string text = ConfigurationText(Entries(2));
    // Turns the line end into a comma so that a seventeenth entry can follow; reading is complete
    // after sixteen.
    text.back() = ',';
    ConfigurationAnswer read;
    EXPECT_TRUE(ReadConfiguration(text + "\"CC1\",AUX1\n", &read));
}

struct ConfigurationFault {
    friend void PrintTo(const ConfigurationFault& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::size_t entry; // 0-based channel entry that is spoilt
    std::pair<std::string, std::string> spoilt;
};

class ConfigurationEntryFaultTest : public testing::TestWithParam<ConfigurationFault> {};
// Replaces one entry of sixteen good ones, so the failure comes from that entry. However late it
// lies, nothing may be filled in before it: the preset number stays and the record's string
// pointers are still null, which leaves nothing to clear.
TEST_P(ConfigurationEntryFaultTest, FailsAndFillsNothing) {
    auto entries = Entries(16);
    entries[GetParam().entry] = GetParam().spoilt;
    ConfigurationAnswer read;
    read.number = -3;
    EXPECT_FALSE(ReadConfiguration(ConfigurationText(entries), &read));
    EXPECT_EQ(read.number, -3);
    tConfiguration record;
    EXPECT_FALSE(ParseConfiguration(ConfigurationText(entries), &record));
    EXPECT_EQ(record.version1, nullptr);
    EXPECT_EQ(record.channels[0].channelType, nullptr);
}
// Bare names must begin with A or N, so CC1 is accepted only in quotes. The faults are spread from
// entry 0 to entry 15 to show that every position is checked and not just the first.
INSTANTIATE_TEST_SUITE_P(
    Rv40, ConfigurationEntryFaultTest,
    testing::Values(ConfigurationFault{"FirstUnknownType", 0, {"\"C1\"", "AUX1"}},
                    ConfigurationFault{"SeventhUnknownAux", 6, {"\"CC1\"", "AUX15"}},
                    ConfigurationFault{
                        "SixteenthUnknownAux", 15, {"\"CC1\"", "\"NO AUX MOUNTED\""}},
                    ConfigurationFault{"BareTypeMustBeginWithAOrN", 3, {"CC1", "AUX1"}},
                    ConfigurationFault{"BareAuxMustBeginWithAOrN", 9, {"\"CC1\"", "XAUX1"}},
                    ConfigurationFault{"UnclosedQuote", 12, {"\"CC1", "AUX1"}},
                    ConfigurationFault{"TwoBlanksInAName", 5, {"\"CC1\"", "\"AUX  1\""}},
                    ConfigurationFault{"StrayCharacter", 8, {"\"CC1\"", "AUX1;"}},
                    ConfigurationFault{"MissingAux", 15, {"\"CC1\"", ""}}),
    CaseName<ConfigurationFault>);

struct ConfigurationHeadCase {
    friend void PrintTo(const ConfigurationHeadCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string answer;
};

class ConfigurationHeadFaultTest : public testing::TestWithParam<ConfigurationHeadCase> {};
TEST_P(ConfigurationHeadFaultTest, Fails) {
    ConfigurationAnswer read;
    EXPECT_FALSE(ReadConfiguration(GetParam().answer, &read));
}
// The number is a single digit, so "12" and an empty field fail although all sixteen entries are
// good. Its comma has to come within fifteen characters. Cutting three characters off the full
// answer leaves the last name as "AU", which is no known name.
INSTANTIATE_TEST_SUITE_P(
    Rv40, ConfigurationHeadFaultTest,
    testing::Values(ConfigurationHeadCase{"TwoDigitNumber", ConfigurationText(Entries(16), "12")},
                    ConfigurationHeadCase{"EmptyNumber", ConfigurationText(Entries(16), "")},
                    ConfigurationHeadCase{"NoCommaWithinFifteen",
                                          ":CONF \"1\",1,2,3,4,5,6,1234567890123456"},
                    ConfigurationHeadCase{"OtherKeyword", ":CON \"1\",1,2,3,4,5,6,1,\n"},
                    ConfigurationHeadCase{"BadSerial", ":CONF 1234567,1,2,3,4,5,6,1,\n"},
                    ConfigurationHeadCase{"ShortVersion", ":CONF \"1\",1,2,4,5,6,1,\n"},
                    ConfigurationHeadCase{"FifteenEntries", ConfigurationText(FirstEntries(15))},
                    ConfigurationHeadCase{"TruncatedInTheLastEntry",
                                          Truncated(ConfigurationText(Entries(16)), 3)},
                    ConfigurationHeadCase{"Empty", ""}),
    CaseName<ConfigurationHeadCase>);

} // namespace
} // namespace tq::rv40
