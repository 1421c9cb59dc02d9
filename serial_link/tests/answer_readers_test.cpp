/*
 * Checks the special readers, each of which takes one whole answer and gives either its value or a
 * failure. The number readers report failure as -1, the others as false, and what each leaves in
 * its output then is checked too. Every reader has a case struct, a parameterised fixture and a
 * table of named cases. The configuration reader also has tests of its own for the record filled
 * by ParseConfiguration, whose strings must be released with ClearConfiguration after a success.
 * The template line check comes last; it works through a text line by line.
 */
#include "zelka/parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tq::zelka {
namespace {

// The case name becomes part of the test name, so within a table it must be unique and hold only
// letters, digits or underscores.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// Shared by the status byte, device status and battery tests, where an expected -1 means that
// nothing was read.
struct NumberCase {
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string answer;
    std::int32_t expected;
};

class StatusByteTest : public testing::TestWithParam<NumberCase> {};
TEST_P(StatusByteTest, Reads) {
    EXPECT_EQ(ReadStatusByte(GetParam().answer), GetParam().expected);
}
// The whole answer must fit: digits only, one blank before them and exactly one line end after
// them. Unlike in the general parser, a lower-case keyword is not accepted. 99999999999 has only
// digits but does not fit 32 bits, so it fails instead of wrapping.
INSTANTIATE_TEST_SUITE_P(
    Zelka, StatusByteTest,
    testing::Values(
        NumberCase{"Short", ":S_B 36\n", 36}, NumberCase{"Long", ":STATUS_BYTE 0\n", 0},
        NumberCase{"TrailingLetter", ":S_B 3X\n", -1}, NumberCase{"NoLineEnd", ":S_B 36", -1},
        NumberCase{"TwoLineEnds", ":S_B 36\n\n", -1}, NumberCase{"NoDigits", ":S_B \n", -1},
        NumberCase{"CarriageReturn", ":S_B 36\r\n", -1}, NumberCase{"OtherKeyword", ":D_S 4\n", -1},
        NumberCase{"LowerCaseKeyword", ":s_b 4\n", -1}, NumberCase{"SecondBlank", ":S_B  4\n", -1},
        NumberCase{"Sign", ":S_B -4\n", -1}, NumberCase{"TooLarge", ":S_B 99999999999\n", -1},
        NumberCase{"Empty", "", -1}),
    CaseName<NumberCase>);

class DeviceStatusTest : public testing::TestWithParam<NumberCase> {};
TEST_P(DeviceStatusTest, Reads) {
    EXPECT_EQ(ReadDeviceStatus(GetParam().answer), GetParam().expected);
}
// The status byte and device status answers have the same shape, so the reader must tell them
// apart by keyword: ":S_B 6" gives -1 here.
INSTANTIATE_TEST_SUITE_P(Zelka, DeviceStatusTest,
                         testing::Values(NumberCase{"Short", ":D_S 6\n", 6},
                                         NumberCase{"Long", ":DEVICE_STATUS 4\n", 4},
                                         NumberCase{"StatusByteIsNot", ":S_B 6\n", -1},
                                         NumberCase{"Garbage", ":D_S x\n", -1}),
                         CaseName<NumberCase>);

// The channel asked for is separate from the one named in the answer, so that the two can
// disagree.
struct ChannelCase {
    friend void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string answer;
    std::int32_t channel;
    std::int32_t expected;
};

class MeasurementStatusTest : public testing::TestWithParam<ChannelCase> {};
TEST_P(MeasurementStatusTest, Reads) {
    EXPECT_EQ(ReadMeasurementStatus(GetParam().answer, GetParam().channel), GetParam().expected);
}
// A value counts only for the channel in its header: ":I_C_3:M_S 1" gives 1 for channel 3 and -1
// for channel 2. Short and long forms may be mixed between header and keyword. The keyword must
// match as a whole, so M_S_E is not taken for M_S.
INSTANTIATE_TEST_SUITE_P(
    Zelka, MeasurementStatusTest,
    testing::Values(ChannelCase{"OwnChannel", ":I_C_3:M_S 1\n", 3, 1},
                    ChannelCase{"OtherChannel", ":I_C_3:M_S 1\n", 2, -1},
                    ChannelCase{"LongForms", ":INTERNAL_CHANNEL_4:MEASUREMENT_STATUS 12\n", 4, 12},
                    ChannelCase{"MixedForms", ":I_C_1:MEASUREMENT_STATUS 2\n", 1, 2},
                    ChannelCase{"NoHeader", ":M_S 1\n", 1, -1},
                    ChannelCase{"HeaderOnly", ":I_C_1", 1, -1},
                    ChannelCase{"ChannelOutOfRange", ":I_C_1:M_S 1\n", 11, -1},
                    ChannelCase{"OtherKeyword", ":I_C_1:M_S_E 1\n", 1, -1}),
    CaseName<ChannelCase>);

struct ErrorCase {
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string answer;
    std::int32_t expected;
    // What the text holds after the call, which differs between an unreadable number and a missing
    // text.
    std::string text;
};

class ErrorReaderTest : public testing::TestWithParam<ErrorCase> {};
TEST_P(ErrorReaderTest, Reads) {
    // A starting value the reader would not write itself, which shows whether the text was written
    // at all.
    std::string text = "untouched";
    EXPECT_EQ(ReadError(GetParam().answer, &text), GetParam().expected);
    EXPECT_EQ(text, GetParam().text);
}
// The number decides. If it cannot be read, the result is -1 and the text stays as it was. If it
// can, a text without both quotes becomes "Unspecified error", while an empty pair of quotes gives
// an empty text. ":ERR 0" gives "Unspecified error" too, so a caller must judge by the number and
// not by the text.
INSTANTIATE_TEST_SUITE_P(
    Zelka, ErrorReaderTest,
    testing::Values(ErrorCase{"NumberAndText", ":ERR 5,\"Range error\"\n", 5, "Range error"},
                    ErrorCase{"LongForm", ":ERROR 12,\"Busy\"\n", 12, "Busy"},
                    ErrorCase{"NoError", ":ERR 0\n", 0, "Unspecified error"},
                    // Without a comma the number still counts: error 5 is not lost.
                    ErrorCase{"NumberWithoutComma", ":ERR 5\n", 5, "Unspecified error"},
                    ErrorCase{"NoQuotes", ":ERR 7,Range\n", 7, "Unspecified error"},
                    ErrorCase{"OneQuote", ":ERR 7,\"Range\n", 7, "Unspecified error"},
                    ErrorCase{"EmptyText", ":ERR 7,\"\"\n", 7, ""},
                    ErrorCase{"NotDigits", ":ERR 5X,\"x\"\n", -1, "untouched"},
                    ErrorCase{"EmptyNumber", ":ERR ,\"x\"\n", -1, "untouched"},
                    ErrorCase{"OtherKeyword", ":ERRX 5,\"x\"\n", -1, "untouched"},
                    ErrorCase{"NoBlank", ":ERR\n", -1, "untouched"}),
    CaseName<ErrorCase>);

class BatteryTest : public testing::TestWithParam<NumberCase> {};
TEST_P(BatteryTest, Reads) {
    EXPECT_EQ(ReadBattery(GetParam().answer), GetParam().expected);
}
// Three outcomes: 1 for O, 0 for OF and -1 for anything else. ON is not accepted, so a caller that
// tests for non-zero would take a failed read for a battery that is on.
INSTANTIATE_TEST_SUITE_P(Zelka, BatteryTest,
                         testing::Values(NumberCase{"On", ":BAT O\n", 1},
                                         NumberCase{"Off", ":BAT OF\n", 0},
                                         NumberCase{"LongOn", ":BATTERY O\n", 1},
                                         NumberCase{"LongWordOn", ":BAT ON\n", -1},
                                         NumberCase{"NoLineEnd", ":BAT O", -1},
                                         NumberCase{"Other", ":BAT X\n", -1}),
                         CaseName<NumberCase>);

// The levels are compared even when ok is false, because a failed read can leave values behind.
struct PeakCase {
    friend void PrintTo(const PeakCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string answer;
    bool ok;
    std::array<std::int16_t, 4> levels;
};

class PeakHoldTest : public testing::TestWithParam<PeakCase> {};
TEST_P(PeakHoldTest, Reads) {
    // Starting from 9 shows that the reader clears all four levels, even for a keyword that is not
    // its own; otherwise a 9 would remain.
    std::array<std::int16_t, 4> levels = {9, 9, 9, 9};
    EXPECT_EQ(ReadPeakHold(GetParam().answer, &levels), GetParam().ok);
    EXPECT_EQ(levels, GetParam().levels);
}
// A level is stored once the character after it proves right. In "7,8X" the comma ends the 7,
// which is kept, but the X spoils the 8, so the result is 7,0,0,0 and false. A missing line end
// does the same. Levels keep 16 bits: 70000 becomes 4464. A fifth value is ignored without making
// the read fail.
INSTANTIATE_TEST_SUITE_P(
    Zelka, PeakHoldTest,
    testing::Values(PeakCase{"TwoValues", ":P_H_R -3,-12\n", true, {-3, -12, 0, 0}},
                    PeakCase{"FourValues", ":PEAK_HOLD_RESET 1,2,3,4\n", true, {1, 2, 3, 4}},
                    PeakCase{"FifthValueNotRead", ":P_H_R 1,2,3,4,5\n", true, {1, 2, 3, 4}},
                    PeakCase{
                        "BadCharacterKeepsEarlierValues", ":P_H_R 7,8X\n", false, {7, 0, 0, 0}},
                    PeakCase{"NoLineEnd", ":P_H_R 7,8", false, {7, 0, 0, 0}},
                    PeakCase{"KeptTo16Bits", ":P_H_R 70000\n", true, {4464, 0, 0, 0}},
                    PeakCase{"OtherKeyword", ":P_H 1\n", false, {0, 0, 0, 0}}),
    CaseName<PeakCase>);

// The order is the quoted serial number, three numbers for each of two versions, the channel
// count, then four quoted fields per channel: type, auxiliary filter, number and calibration date.
// The second channel has an empty date on purpose.
const std::string kTwoChannels = ":CONF \"1234567\",1,2,3,4,5,6,2,\"CC1\",\"NO AUX MOUNTED\",\"3\","
                                 "\"20230115\",\"P1_L\",\"AUX14\",\"45\",\"\"\n";

struct ConfigurationCase {
    friend void PrintTo(const ConfigurationCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string answer;
    bool ok;
    std::int32_t channelCount;
};

class ConfigurationReaderTest : public testing::TestWithParam<ConfigurationCase> {};
TEST_P(ConfigurationReaderTest, Reads) {
    ConfigurationAnswer read;
    EXPECT_EQ(ReadConfiguration(GetParam().answer, &read), GetParam().ok);
    // The count is checked on failure too, where it must be 0 even if the answer named a valid
    // one.
    EXPECT_EQ(read.channelCount, GetParam().channelCount);
}

// Builds a valid answer for the given number of channels, with the long keyword. For 1 the part
// after the versions is 1,"C1","AUX1","1","2001" and the line end.
std::string Channels(int count) {
    std::string text = ":CONFIGURATION \"77\",1,0,0,2,1,5," + std::to_string(count) + ",";
    for (int c = 1; c <= count; ++c) {
        text += "\"C1\",\"AUX" + std::to_string(c) + "\",\"" + std::to_string(c) + "\",\"2001\"";
        // Only the last channel is followed by the line end; the others need a comma to lead on to
        // the next.
        text += c == count ? "\n" : ",";
    }
    return text;
}

// Reading is all or nothing: an answer that counts two channels but describes one fails with a
// count of 0. Counts of 0 and 5 fail, 1 to 4 are read. Names are raised to upper case before they
// are looked up, but a double blank is not collapsed as the general parser does in quoted text. An
// empty channel type counts as found, an unknown one does not. The serial number must be quoted,
// and 16 digits are too many.
INSTANTIATE_TEST_SUITE_P(
    Zelka, ConfigurationReaderTest,
    testing::Values(
        ConfigurationCase{"OneChannel", Channels(1), true, 1},
        ConfigurationCase{"TwoChannels", kTwoChannels, true, 2},
        ConfigurationCase{"ThreeChannels", Channels(3), true, 3},
        ConfigurationCase{"FourChannels", Channels(4), true, 4},
        ConfigurationCase{"FewerChannelsThanCounted",
                          ":CONF \"1\",1,2,3,4,5,6,2,\"C1\",\"AUX0\",\"1\",\"2\"\n", false, 0},
        ConfigurationCase{"CountFive", ":CONF \"1\",1,2,3,4,5,6,5,\n", false, 0},
        ConfigurationCase{"CountZero", ":CONF \"1\",1,2,3,4,5,6,0,\n", false, 0},
        ConfigurationCase{"UnknownChannelType",
                          ":CONF \"1\",1,2,3,4,5,6,1,\"X1\",\"AUX0\",\"1\",\"2\"\n", false, 0},
        ConfigurationCase{"EmptyChannelTypeFound",
                          ":CONF \"1\",1,2,3,4,5,6,1,\"\",\"\",\"1\",\"2\"\n", true, 1},
        ConfigurationCase{"LowerCaseNamesUpperCased",
                          ":CONF \"1\",1,2,3,4,5,6,1,\"cc1\",\"no aux mounted\",\"1\",\"2\"\n",
                          true, 1},
        ConfigurationCase{"DoubleBlankInName",
                          ":CONF \"1\",1,2,3,4,5,6,1,\"C1\",\"NO  AUX MOUNTED\",\"1\",\"2\"\n",
                          false, 0},
        ConfigurationCase{"SerialWithBlanks",
                          ":CONF \"12  \",1,2,3,4,5,6,1,\"C1\",\"AUX0\",\"1\",\"2\"\n", true, 1},
        ConfigurationCase{"SerialSixteenDigits",
                          ":CONF \"1234567890123456\",1,2,3,4,5,6,1,\"C1\",\"AUX0\",\"1\",\"2\"\n",
                          false, 0},
        ConfigurationCase{"VersionWithPoint",
                          ":CONF \"1\",1.2,3,4,5,6,1,\"C1\",\"AUX0\",\"1\",\"2\"\n", false, 0},
        ConfigurationCase{"UnquotedSerial", ":CONF 1,1,2,3,4,5,6,1,\"C1\",\"AUX0\",\"1\",\"2\"\n",
                          false, 0},
        ConfigurationCase{"OtherKeyword", ":CON \"1\",1,2,3,4,5,6,1,\n", false, 0},
        ConfigurationCase{"CutShort", ":CONF \"1\",1,2,3,4,5,6,1,\"C1\",\"AU", false, 0},
        ConfigurationCase{"Empty", "", false, 0}),
    CaseName<ConfigurationCase>);

TEST(ZelkaConfigurationReader, FillsTheRecord) {
    tConfiguration record;
    // ASSERT, because the strings compared below are set only when the parse succeeds.
    ASSERT_TRUE(ParseConfiguration(kTwoChannels, &record));
    EXPECT_EQ(record.serialNumber, 1234567);
    // The six version numbers 1 to 6 become two strings, three numbers each, joined with points.
    EXPECT_EQ(Utf8FromBstr(record.version1), "1.2.3");
    EXPECT_EQ(Utf8FromBstr(record.version2), "4.5.6");
    EXPECT_EQ(record.channelCount, 2);
    EXPECT_EQ(Utf8FromBstr(record.channels[0].channelType), "CC1");
    EXPECT_EQ(Utf8FromBstr(record.channels[0].auxFilter), "NO AUX MOUNTED");
    EXPECT_EQ(record.channels[0].number, 3);
    EXPECT_EQ(Utf8FromBstr(record.channels[0].calibrationDate), "20230115");
    EXPECT_EQ(Utf8FromBstr(record.channels[1].channelType), "P1_L");
    EXPECT_EQ(Utf8FromBstr(record.channels[1].auxFilter), "AUX14");
    EXPECT_EQ(record.channels[1].number, 45);
    // An empty date in the answer is replaced by this text, so the field cannot be compared with
    // an empty string to find a missing date.
    EXPECT_EQ(Utf8FromBstr(record.channels[1].calibrationDate), "No Calibration Date");
    // Entries the answer did not fill stay zero.
    EXPECT_EQ(record.channels[2].channelType, nullptr);
    EXPECT_EQ(record.channels[3].number, 0);
    // Releases the strings held by the record; the caller must do this after each successful
    // parse.
    ClearConfiguration(&record);
}

// The answer announces two channels and ends after the first, so the failure comes when part of it
// has already been read. None of that part may reach the record, which is why no
// ClearConfiguration is needed here.
TEST(ZelkaConfigurationReader, FailureLeavesTheRecordZeroed) {
    tConfiguration record;
    EXPECT_FALSE(
        ParseConfiguration(":CONF \"1\",1,2,3,4,5,6,2,\"C1\",\"AUX0\",\"1\",\"2\"\n", &record));
    EXPECT_EQ(record.channelCount, 0);
    EXPECT_EQ(record.version1, nullptr);
}

TEST(ZelkaConfigurationReader, EmptySerialIsZero) {
    tConfiguration record;
    // The three empty fields after 0,0,0 are the second version; joined with points they give
    // "..". Empty quotes for the serial and channel numbers read as 0 instead of failing.
    ASSERT_TRUE(ParseConfiguration(":CONF \"\",0,0,0,,,,1,\"I1\",\"AUX3\",\"\",\"\"\n", &record));
    EXPECT_EQ(record.serialNumber, 0);
    EXPECT_EQ(Utf8FromBstr(record.version2), "..");
    EXPECT_EQ(record.channels[0].number, 0);
    ClearConfiguration(&record);
}

// Holds the text given, the line expected back with its validity, and what must be left for the
// next call.
struct TemplateCase {
    friend void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string text;
    std::string line;
    bool valid;
    std::string remaining;
};

class TemplateLineTest : public testing::TestWithParam<TemplateCase> {};
TEST_P(TemplateLineTest, Checks) {
    // A view into the parameter's own string, which outlives the test body; the check moves it
    // past what it has consumed.
    std::string_view remaining = GetParam().text;
    const line::TemplateLine line = CheckTemplateLine(&remaining);
    EXPECT_EQ(line.line, GetParam().line);
    EXPECT_EQ(line.valid, GetParam().valid);
    EXPECT_EQ(remaining, GetParam().remaining);
}
// Text before the first quote is dropped and letters are raised to upper case, so the line given
// back can differ from the input. An invalid line is still returned and consumed, which lets a
// caller report it and go on. Without a quote or a line end there is no line to return: it comes
// back empty and invalid, and the whole rest is consumed, so a loop over the text ends. Signs are
// allowed in a number such as -2e+3 but not after the unit.
INSTANTIATE_TEST_SUITE_P(
    Zelka, TemplateLineTest,
    testing::Values(
        TemplateCase{"Valid", "\"1,2\"1.5E-3,2ACC/G\n\"3\"x\n", "\"1,2\"1.5E-3,2ACC/G\n", true,
                     "\"3\"x\n"},
        TemplateCase{"TextBeforeQuoteDropped", "junk \"12\"3V/N\n", "\"12\"3V/N\n", true, ""},
        TemplateCase{"LowerCaseUpperCased", "\"1\"-2e+3v/pa\n", "\"1\"-2E+3V/PA\n", true, ""},
        TemplateCase{"BadCharacter", "\"1\"2 V\n", "\"1\"2 V\n", false, ""},
        TemplateCase{"SignAfterLetters", "\"1\"2V-\n", "\"1\"2V-\n", false, ""},
        TemplateCase{"LetterInQuotedPart", "\"1A\"2V\n", "\"1A\"2V\n", false, ""},
        TemplateCase{"CarriageReturn", "\"1\"2V\r\n", "\"1\"2V\r\n", false, ""},
        TemplateCase{"NoLineEnd", "\"1\"2V", "", false, ""},
        TemplateCase{"NoQuote", "12V\n", "", false, ""}),
    CaseName<TemplateCase>);

} // namespace
} // namespace tq::zelka
