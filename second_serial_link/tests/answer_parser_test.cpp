/*
 * Checks the general parser, which turns one answer line into records of channel, keyword and
 * typed value. A table of lines is run through a parameterized test that compares both the result
 * and the exact records, in order. Separate tests cover what a single line on a fresh block can't
 * show: the full channel range, a block that fills up, several lines into one block, a foreign
 * locale and parallel use. The small builder functions fix which variant type each kind of value
 * must arrive as.
 */
#include "answer_records.h"
#include "test_support/comma_locale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tq::rv40 {
namespace {

using line::LineResult;
using testing_support::Record;
using testing_support::RecordBlock;

// One line and what it must give. Test failures print the name through PrintTo, which googletest
// finds by argument-dependent lookup, instead of the raw bytes of the struct.
struct ParseCase {
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // just letters, digits and underscores.
    const char* name;
    std::string answer;
    LineResult result;
    // In order of appearance. A rejected line may still list records here, those made before the
    // fault.
    std::vector<Record> records;
};

// Names, units and serial numbers arrive as text. A serial number of digits, such as 12345, stays
// text too and isn't turned into a number.
Record Text(std::int32_t channel, std::string keyword, std::string text) {
    return {channel, std::move(keyword), VT_BSTR, std::move(text)};
}
// Expects VT_I2 with an empty text. The value is held as a double, so integer and real records
// compare through the same field.
Record Integer(std::int32_t channel, std::string keyword, double value) {
    return {channel, std::move(keyword), VT_I2, "", value};
}
Record Real(std::int32_t channel, std::string keyword, double value) {
    return {channel, std::move(keyword), VT_R8, "", value};
}
// Stands for a keyword without a usable value: the answer FAI, a bare keyword such as R_W, or a
// unit that isn't known. Text and number keep their defaults.
Record Empty(std::int32_t channel, std::string keyword) {
    return {channel, std::move(keyword), VT_EMPTY};
}

class Rv40ParserTest : public testing::TestWithParam<ParseCase> {};

// Records are compared after a rejection as well, since the parser doesn't take back what it made
// before the fault.
TEST_P(Rv40ParserTest, GivesTheRecords) {
    RecordBlock block;
    EXPECT_EQ(block.Parse(GetParam().answer), GetParam().result);
    EXPECT_EQ(block.Records(), GetParam().records);
}

// Channel 0 means the amplifier itself and -1 all channels. A selected channel holds for the
// following keywords until another selection or a new ":" resets it, so ":I_C_1:G G_1;:A_V 3"
// gives G on 1 and A_V on 0. Only the last two digits of a three-digit number count: 116 selects
// 16, whereas 17 is refused. T_S yields two records under one keyword, first the number, then the
// unit; an unknown unit leaves the number standing and makes the second record empty. Text is put
// in upper case and runs of blanks shrink to one.
INSTANTIATE_TEST_SUITE_P(
    Rv40, Rv40ParserTest,
    testing::Values(
        ParseCase{
            "ChannelTwelveGain", ":I_C_12:G G_10\n", LineResult::Accepted, {Text(12, "G", "G_10")}},
        ParseCase{"AllInternalChannels",
                  ":A_I_C:I_F ON\n",
                  LineResult::Accepted,
                  {Text(-1, "I_F", "ON")}},
        ParseCase{"ChannelSeventeenRejected", ":I_C_17:G G_10\n", LineResult::Rejected, {}},
        ParseCase{"ChannelZeroRejected", ":I_C_0:G G_10\n", LineResult::Rejected, {}},
        ParseCase{"ChannelWithoutNumberRejected", ":I_C_:G G_10\n", LineResult::Rejected, {}},
        ParseCase{"ChannelOfThreeDigitsReadsTheLastTwo",
                  ":I_C_116:G G_1\n",
                  LineResult::Accepted,
                  {Text(16, "G", "G_1")}},
        ParseCase{
            "ChannelWithLeadingZero", ":I_C_05:EN Y\n", LineResult::Accepted, {Text(5, "EN", "Y")}},
        ParseCase{"OtherHeaderRejected", ":CHANNEL_3:G G_10\n", LineResult::Rejected, {}},
        ParseCase{
            "FirstFamilyHeaderFormOnlyByPrefix", ":A_I_C_2:G G_10\n", LineResult::Rejected, {}},
        ParseCase{"SensitivityAndUnit",
                  ":I_C_3:T_S 10.5,V/N\n",
                  LineResult::Accepted,
                  {Real(3, "T_S", 10.5), Text(3, "T_S", "V/N")}},
        ParseCase{"SensitivityIsAChannelKeyword", ":T_S 10.5,V/N\n", LineResult::Rejected, {}},
        ParseCase{"SensitivityUnitLongForm",
                  ":I_C_1:TRANSDUCER_SENSITIVITY 1E2,V/UNIT_S2\n",
                  LineResult::Accepted,
                  {Real(1, "TRANSDUCER_SENSITIVITY", 100),
                   Text(1, "TRANSDUCER_SENSITIVITY", "V/UNIT_S2")}},
        ParseCase{"SerialNumberDigits",
                  ":I_C_4:T_S_N 12345\n",
                  LineResult::Accepted,
                  {Text(4, "T_S_N", "12345")}},
        ParseCase{
            "SerialNumberWithLetterGivesNone", ":I_C_4:T_S_N 12A45\n", LineResult::Rejected, {}},
        ParseCase{"SerialNumberNotAvailable",
                  ":I_C_4:T_S_N N_A\n",
                  LineResult::Accepted,
                  {Text(4, "T_S_N", "N_A")}},
        ParseCase{"SerialNumberNotAvailableLong",
                  ":I_C_4:TRANSDUCER_SERIAL_NUMBER NOT_AVAILABLE\n",
                  LineResult::Accepted,
                  {Text(4, "TRANSDUCER_SERIAL_NUMBER", "NOT_AVAILABLE")}},
        ParseCase{
            "LongFormsThroughout",
            ":INTERNAL_CHANNEL_16:GAIN GAIN_31_6;LOWER_FREQUENCY_LIMIT FREQUENCY_1HZ\n",
            LineResult::Accepted,
            {Text(16, "GAIN", "GAIN_31_6"), Text(16, "LOWER_FREQUENCY_LIMIT", "FREQUENCY_1HZ")}},
        ParseCase{"AllChannelsLongForm",
                  ":ALL_INTERNAL_CHANNELS:ENABLE NO\n",
                  LineResult::Accepted,
                  {Text(-1, "ENABLE", "NO")}},
        ParseCase{"AllAuxiliaryChannels",
                  ":A_A_C:A_F N_A_F_M\n",
                  LineResult::Accepted,
                  {Text(-1, "A_F", "N_A_F_M")}},
        ParseCase{"AllAuxiliaryChannelsLongForm",
                  ":ALL_AUXILIARY_CHANNELS:AUX_FILTER AUX_DOUBLENTEGRATION_10_HP_FILTER\n",
                  LineResult::Accepted,
                  {Text(-1, "AUX_FILTER", "AUX_DOUBLENTEGRATION_10_HP_FILTER")}},
        ParseCase{"LowerCaseReadAsUpper",
                  ":i_c_2:lu_c of;t_i \"ccs  x\"\n",
                  LineResult::Accepted,
                  {Text(2, "LU_C", "OF"), Text(2, "T_I", "CCS X")}},
        ParseCase{"ChannelStaysUntilTheNextSelection",
                  ":I_C_1:G G_1;EN Y;I_C_16:G G_316M;A_I_C:M_S_E 0\n",
                  LineResult::Accepted,
                  {Text(1, "G", "G_1"), Text(1, "EN", "Y"), Text(16, "G", "G_316M"),
                   Integer(-1, "M_S_E", 0)}},
        ParseCase{"ColonResetsTheChannel",
                  ":I_C_1:G G_1;:A_V 3\n",
                  LineResult::Accepted,
                  {Text(1, "G", "G_1"), Integer(0, "A_V", 3)}},
        ParseCase{"AmplifierIntegers",
                  ":S_B 36;MUX 2;J_S 1;D_S_E 0\n",
                  LineResult::Accepted,
                  {Integer(0, "S_B", 36), Integer(0, "MUX", 2), Integer(0, "J_S", 1),
                   Integer(0, "D_S_E", 0)}},
        ParseCase{"IdentificationAnyText",
                  ":ID \"TQRv40B\"\n",
                  LineResult::Accepted,
                  {Text(0, "ID", "TQRV40B")}},
        ParseCase{"HeaderAndTacho",
                  ":HEA SHORT;T_O ON\n",
                  LineResult::Accepted,
                  {Text(0, "HEA", "SHORT"), Text(0, "T_O", "ON")}},
        ParseCase{"FunctionNotImplemented",
                  ":M_P F_N_I\n",
                  LineResult::Accepted,
                  {Text(0, "M_P", "F_N_I")}},
        ParseCase{"ZudaPossibilityOtherTextGivesNone", ":M_P YES\n", LineResult::Rejected, {}},
        ParseCase{"AllOverloadIsSpecial", ":A_O 3,5\n", LineResult::Rejected, {}},
        ParseCase{"ErrorIsSpecial", ":ERR 5,\"Range error\"\n", LineResult::Rejected, {}},
        ParseCase{"ZudaStops", ":I_C_1:M 5,6\n", LineResult::Rejected, {}},
        ParseCase{"ConfigurationGivesNothing", ":CONF 1,2\n", LineResult::Rejected, {}},
        ParseCase{"ReadBackKeywordThenValues",
                  ":R_W;T_O OF;I_C_1:A_F A_O;T_S 2.5,C/N;A_I_C:I_F OFF\n",
                  LineResult::Accepted,
                  {Empty(0, "R_W"), Text(0, "T_O", "OF"), Text(1, "A_F", "A_O"),
                   Real(1, "T_S", 2.5), Text(1, "T_S", "C/N"), Text(-1, "I_F", "OFF")}},
        ParseCase{"FaiGivesEmpty", ":I_C_9:G FAI\n", LineResult::Accepted, {Empty(9, "G")}},
        ParseCase{"UnknownUnitAfterSensitivity",
                  ":I_C_1:T_S 2.5,X/Y\n",
                  LineResult::Accepted,
                  {Real(1, "T_S", 2.5), Empty(1, "T_S")}},
        ParseCase{
            "FirstFamilyChannelKeywordRejected", ":I_C_1:O_S O_S_1M\n", LineResult::Rejected, {}},
        ParseCase{"FirstFamilyAmplifierKeywordRejected", ":BAT O\n", LineResult::Rejected, {}},
        ParseCase{"FirstFamilyLowerLimitRejected", ":I_C_1:L_F_L F_10\n", LineResult::Rejected, {}},
        ParseCase{"RejectedLineKeepsEarlierRecords",
                  ":A_V 2;I_C_3:G G_1;I_C_17:G G_1\n",
                  LineResult::Rejected,
                  {Integer(0, "A_V", 2), Text(3, "G", "G_1")}},
        ParseCase{"BadCharacterKeepsEarlierRecords",
                  ":I_C_2:EN Y;G G_10;&\n",
                  LineResult::Rejected,
                  {Text(2, "EN", "Y"), Text(2, "G", "G_10")}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Covers 32 lines, each channel with the short and the long header; ":I_C_7:EN Y" must give one
// record on channel 7. The table above only samples the range.
TEST(Rv40GeneralParser, SelectsEveryChannelInBothForms) {
    for (int channel = 1; channel <= 16; ++channel) {
        for (const std::string header : {"I_C_", "INTERNAL_CHANNEL_"}) {
            RecordBlock block;
            const std::string answer = ":" + header + std::to_string(channel) + ":EN Y\n";
            EXPECT_EQ(block.Parse(answer), LineResult::Accepted) << answer;
            EXPECT_EQ(block.Records(), std::vector<Record>{Text(channel, "EN", "Y")}) << answer;
        }
    }
}

TEST(Rv40GeneralParser, BlockOfFourHundredIsNeverWrittenPast) {
    RecordBlock block;
    std::string answer = ":";
    // Makes ":A_V 0;A_V 1;...;A_V 400", one value more than the block holds, with no separator
    // before the first.
    for (int i = 0; i < 401; ++i) {
        answer += (i == 0 ? "" : ";") + std::string("A_V ") + std::to_string(i);
    }
    EXPECT_EQ(block.Parse(answer + "\n"), LineResult::BlockFull);
    // Stops the test on a wrong count, because back() on an empty list would be undefined.
    ASSERT_EQ(block.count(), kQueryAnswerBlockRecords);
    // Counting starts at 0, so the 400th and last record holds 399; the value 400 found no room
    // and must not have replaced it.
    EXPECT_EQ(block.Records().back(), Integer(0, "A_V", 399));
    // A block that is already full reports so again for a fresh line and keeps its count.
    EXPECT_EQ(block.Parse(":A_V 1\n"), LineResult::BlockFull);
    EXPECT_EQ(block.count(), kQueryAnswerBlockRecords);
}

// Parsing adds to the block and doesn't clear it. The middle line is refused because of its value
// G_2 and leaves no record, so the third line's record follows the first line's directly.
TEST(Rv40GeneralParser, LinesAppendAfterTheRecordsAlreadyMade) {
    RecordBlock block;
    EXPECT_EQ(block.Parse(":I_C_1:G G_1\n"), LineResult::Accepted);
    EXPECT_EQ(block.Parse(":I_C_2:G G_2\n"), LineResult::Rejected);
    EXPECT_EQ(block.Parse(":A_A_C:A_F A_S_8\n"), LineResult::Accepted);
    EXPECT_EQ(block.Records(),
              (std::vector<Record>{Text(1, "G", "G_1"), Text(-1, "A_F", "A_S_8")}));
}

// In a locale with a decimal comma, a locale-dependent conversion such as strtod would stop at the
// point and read 0.5 as 0. The comma must also go on separating number and unit.
TEST(Rv40GeneralParser, NumbersIgnoreTheProcessLocale) {
    tq::test_support::CommaLocale comma;
    // A returned text is the reason why the locale could not be entered; the test is then skipped,
    // not failed.
    if (auto why = comma.enter()) {
        GTEST_SKIP() << *why;
    }
    RecordBlock block;
    const LineResult result = block.Parse(":I_C_1:T_S 0.5,V/N\n");
    // The result is kept and the locale left first, so the checks and their messages run under the
    // usual one.
    comma.leave();
    EXPECT_EQ(result, LineResult::Accepted);
    EXPECT_EQ(block.Records(), (std::vector<Record>{Real(1, "T_S", 0.5), Text(1, "T_S", "V/N")}));
}

// Every thread parses into blocks of its own, so a wrong record would point to state that Parse
// shares between calls.
TEST(Rv40GeneralParser, ParsesOnSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> accepted{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&accepted, t] {
            for (int i = 0; i < 200; ++i) {
                // Three records are exactly what the line makes, one for M_S and two for T_S.
                // Filling the last place still counts as Accepted; BlockFull needs one record
                // more.
                RecordBlock block(3);
                // Threads 0 to 3 use channels 13 to 16 and a changing number, so a value that
                // slipped over from another thread would show.
                const std::string answer =
                    ":I_C_" + std::to_string(t + 13) + ":M_S " + std::to_string(i) + ";T_S 1,V/N\n";
                // The first test guards the second: front() is reached only after an accepted
                // line.
                if (block.Parse(answer) == LineResult::Accepted &&
                    block.Records().front() == Integer(t + 13, "M_S", i)) {
                    ++accepted;
                }
            }
        });
    }
    // The threads hold a reference to the counter, so all must end before it is read or goes out
    // of scope.
    for (auto& thread : threads) {
        thread.join();
    }
    // Four threads times 200 lines, each of which has to succeed.
    EXPECT_EQ(accepted.load(), 800);
}

} // namespace
} // namespace tq::rv40
