/*
 * Pins down which records CParser::ParseAnswer makes from an answer line and which result it
 * returns. Most behaviour sits in one table of ParseCase entries, each parsed into a fresh
 * AnswerBlock and compared by ExpectRecords. The tests after the table cover what a single line
 * cannot show: a full block, several lines appended to one block, a process locale with a decimal
 * comma, and parsing on several threads. Result and records are checked separately, because a
 * rejected line can still leave records behind.
 */
#include "answer_block.h"
#include "test_support/comma_locale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tq::zelka {
namespace {

using line::LineResult;
using testing_support::AnswerBlock;

// One record the parser should produce. Channel 0 stands for a keyword at amplifier level, outside
// any channel header. Only the member that fits vt is compared, so a VT_EMPTY entry leaves both
// text and number at their defaults.
struct Expected {
    std::int32_t channel;
    std::string keyword;
    VARTYPE vt;
    std::string text = {};
    double number = 0.0; // VT_I2 and VT_R8
};

struct ParseCase {
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    // A std::string, not a C string, so that a case can hold a NUL byte inside the answer.
    std::string answer;
    LineResult result;
    std::vector<Expected> records;
};

// Compares the block with the expected records in order. Its ASSERTs return from this helper only,
// so a caller's later statements still run.
void ExpectRecords(const AnswerBlock& block, const std::vector<Expected>& expected) {
    // Must stop here on a mismatch: entries past count() were never written, and the loop below
    // would read them.
    ASSERT_EQ(block.count(), static_cast<std::int32_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const tQueryAnswer& record = block[static_cast<std::int32_t>(i)];
        // Adds the record index to a failure message, since the expectations below are the same
        // for every record.
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(record.channel, expected[i].channel);
        EXPECT_EQ(Utf8FromBstr(record.keyword), expected[i].keyword);
        // Checked with ASSERT because the value is a union: reading bstrVal from a record that
        // holds a number would follow a bad pointer.
        ASSERT_EQ(record.value.vt, expected[i].vt);
        if (record.value.vt == VT_BSTR) {
            EXPECT_EQ(Utf8FromBstr(record.value.bstrVal), expected[i].text);
        } else if (record.value.vt == VT_I2) {
            // The table keeps both kinds of number as double, so the integer is narrowed back to
            // the width of the VARIANT member.
            EXPECT_EQ(record.value.iVal, static_cast<SHORT>(expected[i].number));
        } else if (record.value.vt == VT_R8) {
            EXPECT_DOUBLE_EQ(record.value.dblVal, expected[i].number);
        }
    }
}

class GeneralParserTest : public testing::TestWithParam<ParseCase> {};

TEST_P(GeneralParserTest, GivesTheRecords) {
    AnswerBlock block;
    // Parsed into a new block per case, so no case sees the records of another.
    EXPECT_EQ(block.Parse(GetParam().answer), GetParam().result);
    ExpectRecords(block, GetParam().records);
}

// The last keyword decides the result: "D_B_L MAYBE;D_C 4" is accepted, while "D_C 4;D_B_L MAYBE"
// is rejected, yet both keep the D_C record. A name that is not found gives nothing when it comes
// first, but an empty record once its keyword has made one: "O_S_7M,V/N" gives V/N alone,
// "O_S_1M,X/Y" gives O_S_1M and VT_EMPTY. Integers keep their low 16 bits, so 70000 becomes 70000
// - 65536 = 4464. The NUL case passes its length, 9, because the literal would otherwise end at
// the NUL.
INSTANTIATE_TEST_SUITE_P(
    Zelka, GeneralParserTest,
    testing::Values(
        ParseCase{"ChannelOutputSensitivityAndUnit",
                  ":I_C_2:O_S O_S_1M,V/M/S2\n",
                  LineResult::Accepted,
                  {{2, "O_S", VT_BSTR, "O_S_1M"}, {2, "O_S", VT_BSTR, "V/M/S2"}}},
        ParseCase{"TwoAmplifierIntegers",
                  ":A_C_N 3;D_C 12\n",
                  LineResult::Accepted,
                  {{0, "A_C_N", VT_I2, "", 3}, {0, "D_C", VT_I2, "", 12}}},
        ParseCase{"NameFound", ":D_B_L ON\n", LineResult::Accepted, {{0, "D_B_L", VT_BSTR, "ON"}}},
        ParseCase{"NameNotFound", ":D_B_L MAYBE\n", LineResult::Rejected, {}},
        ParseCase{"UnknownHeader", ":I_C_5:O_S O_S_1\n", LineResult::Rejected, {}},
        ParseCase{"KeywordBeforeLineEnd", ":R_W\n", LineResult::Rejected, {}},
        ParseCase{"KeywordWithSemicolonGivesEmptyRecord",
                  ":R_W;\n",
                  LineResult::Accepted,
                  {{0, "R_W", VT_EMPTY}}},
        ParseCase{"QuotedBlanksCollapse",
                  ":I_C_1:T_I \"A  B\"\n",
                  LineResult::Accepted,
                  {{1, "T_I", VT_BSTR, "A B"}}},
        ParseCase{"LowerCaseReadAsUpper",
                  ":i_c_3:o_s o_s_10k,v/n\n",
                  LineResult::Accepted,
                  {{3, "O_S", VT_BSTR, "O_S_10K"}, {3, "O_S", VT_BSTR, "V/N"}}},
        ParseCase{"LongForms",
                  ":INTERNAL_CHANNEL_4:OUTPUT_SENSITIVITY OUTPUT_SENS_316MA,V/UNIT\n",
                  LineResult::Accepted,
                  {{4, "OUTPUT_SENSITIVITY", VT_BSTR, "OUTPUT_SENS_316MA"},
                   {4, "OUTPUT_SENSITIVITY", VT_BSTR, "V/UNIT"}}},
        ParseCase{
            "FaiGivesEmpty", ":I_C_1:A_C FAI\n", LineResult::Accepted, {{1, "A_C", VT_EMPTY}}},
        ParseCase{"RealValue",
                  ":I_C_1:T_S 1.5E-3,C/N\n",
                  LineResult::Accepted,
                  {{1, "T_S", VT_R8, "", 0.0015}, {1, "T_S", VT_BSTR, "C/N"}}},
        ParseCase{"NegativeReal",
                  ":I_C_2:A_C -0.25\n",
                  LineResult::Accepted,
                  {{2, "A_C", VT_R8, "", -0.25}}},
        // One sign only, as the runtime's atof reads: a second one gives no number.
        ParseCase{"RealWithASecondSignIsZero",
                  ":I_C_2:A_C --0.25\n",
                  LineResult::Accepted,
                  {{2, "A_C", VT_R8, "", 0.0}}},
        ParseCase{"IntegerKeptTo16Bits",
                  ":D_C 70000\n",
                  LineResult::Accepted,
                  {{0, "D_C", VT_I2, "", 4464}}},
        ParseCase{"IntegerTrailingTextIgnored",
                  ":I_C_1:C_L 12M\n",
                  LineResult::Accepted,
                  {{1, "C_L", VT_I2, "", 12}}},
        ParseCase{"ChannelStaysAfterSemicolon",
                  ":I_C_1:A_F A_O;L_F_L F_1;I_C_2:U_F_L F_3K\n",
                  LineResult::Accepted,
                  {{1, "A_F", VT_BSTR, "A_O"},
                   {1, "L_F_L", VT_BSTR, "F_1"},
                   {2, "U_F_L", VT_BSTR, "F_3K"}}},
        ParseCase{"ColonResetsTheChannel",
                  ":I_C_1:A_C 1.5;:D_C 3\n",
                  LineResult::Accepted,
                  {{1, "A_C", VT_R8, "", 1.5}, {0, "D_C", VT_I2, "", 3}}},
        ParseCase{"UnconvertedSecondGivesEmptyAfterARecord",
                  ":I_C_1:M_I_F 1200.5,HZ\n",
                  LineResult::Accepted,
                  {{1, "M_I_F", VT_R8, "", 1200.5}, {1, "M_I_F", VT_EMPTY}}},
        ParseCase{"UnfoundUnitAfterRecord",
                  ":I_C_1:O_S O_S_1M,X/Y\n",
                  LineResult::Accepted,
                  {{1, "O_S", VT_BSTR, "O_S_1M"}, {1, "O_S", VT_EMPTY}}},
        ParseCase{"UnfoundFirstThenFoundSecond",
                  ":I_C_1:O_S O_S_7M,V/N\n",
                  LineResult::Accepted,
                  {{1, "O_S", VT_BSTR, "V/N"}}},
        ParseCase{
            "ThirdValueStops",
            ":I_C_1:O_S O_S_1M,V/N,O_S_1M,V/N\n",
            LineResult::Accepted,
            {{1, "O_S", VT_BSTR, "O_S_1M"}, {1, "O_S", VT_BSTR, "V/N"}, {1, "O_S", VT_EMPTY}}},
        ParseCase{"SpecialGivesNothing", ":P_H_R -3,-12\n", LineResult::Rejected, {}},
        ParseCase{"ConfigurationGivesNothing", ":CONF 1,2\n", LineResult::Rejected, {}},
        ParseCase{"IdentifyNeverConverted", ":IDEN \"Type Kp52\"\n", LineResult::Rejected, {}},
        ParseCase{"TransducerIdentifyAnyText",
                  ":I_C_3:T_I XYZ_12\n",
                  LineResult::Accepted,
                  {{3, "T_I", VT_BSTR, "XYZ_12"}}},
        ParseCase{"FailedKeywordThenGoodOneAccepted",
                  ":D_B_L MAYBE;D_C 4\n",
                  LineResult::Accepted,
                  {{0, "D_C", VT_I2, "", 4}}},
        ParseCase{"GoodKeywordThenFailedOne",
                  ":D_C 4;D_B_L MAYBE\n",
                  LineResult::Rejected,
                  {{0, "D_C", VT_I2, "", 4}}},
        ParseCase{"RejectionKeepsEarlierRecords",
                  ":D_C 4;D_B_L O;&\n",
                  LineResult::Rejected,
                  {{0, "D_C", VT_I2, "", 4}, {0, "D_B_L", VT_BSTR, "O"}}},
        ParseCase{"ChannelKeywordAtAmplifierLevel", ":O_S O_S_1M\n", LineResult::Rejected, {}},
        ParseCase{"SecondBlankRejects", ":D_C  4\n", LineResult::Rejected, {}},
        ParseCase{"ValueStartingWithPointRejects", ":I_C_1:A_C .5\n", LineResult::Rejected, {}},
        ParseCase{"EmptyQuotesReject", ":I_C_1:T_I \"\"\n", LineResult::Rejected, {}},
        ParseCase{"StrayQuoteRejects", ":D_B_L O\"\n", LineResult::Rejected, {}},
        ParseCase{"CarriageReturnRejects", ":D_C 4\r\n", LineResult::Rejected, {}},
        ParseCase{"NoLeadingColon", "D_C 4\n", LineResult::Accepted, {{0, "D_C", VT_I2, "", 4}}},
        ParseCase{"KeywordStartingWithUnderscoreRejects", ":_D_C 4\n", LineResult::Rejected, {}},
        ParseCase{"EmptyLineRejects", "\n", LineResult::Rejected, {}},
        ParseCase{"ColonOnlyRejects", ":\n", LineResult::Rejected, {}},
        ParseCase{"MissingLineEndMidValueRejects", ":D_C 4", LineResult::Rejected, {}},
        ParseCase{"TextAfterLineEndIgnored",
                  ":D_C 4\n&&&",
                  LineResult::Accepted,
                  {{0, "D_C", VT_I2, "", 4}}},
        ParseCase{"EmbeddedNulRejects", std::string(":D_C 4\0;\n", 9), LineResult::Rejected, {}},
        ParseCase{"HighByteRejects", ":D_B_L O\xFF\n", LineResult::Rejected, {}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Two records go in first, leaving one place. The next line needs two, so O_S_1M takes the last
// place and V/N finds none. A block that is already full gives BlockFull again and its count stays
// at 3.
TEST(ZelkaGeneralParser, BlockIsNeverWrittenPastItsCapacity) {
    AnswerBlock block(3);
    EXPECT_EQ(block.Parse(":D_C 1;D_C 2\n"), LineResult::Accepted);
    EXPECT_EQ(block.Parse(":I_C_1:O_S O_S_1M,V/N\n"), LineResult::BlockFull);
    EXPECT_EQ(block.count(), 3);
    EXPECT_EQ(block.Parse(":D_C 5\n"), LineResult::BlockFull);
    EXPECT_EQ(block.count(), 3);
    // The record that fitted before the block ran out is complete and stays.
    EXPECT_EQ(Utf8FromBstr(block[2].value.bstrVal), "O_S_1M");
}

// The rejected line in the middle neither adds a record nor drops the one before it, and the
// channel of the third line does not touch the first record.
TEST(ZelkaGeneralParser, LinesAppendAfterTheRecordsAlreadyMade) {
    AnswerBlock block;
    EXPECT_EQ(block.Parse(":D_C 1\n"), LineResult::Accepted);
    EXPECT_EQ(block.Parse(":D_B_L MAYBE\n"), LineResult::Rejected);
    EXPECT_EQ(block.Parse(":I_C_4:C_L 20\n"), LineResult::Accepted);
    ExpectRecords(block, {{0, "D_C", VT_I2, "", 1}, {4, "C_L", VT_I2, "", 20}});
}

TEST(ZelkaGeneralParser, NumbersIgnoreTheProcessLocale) {
    tq::test_support::CommaLocale comma;
    // enter() gives a reason when it cannot set such a locale; the test is then skipped, as it
    // would prove nothing.
    if (auto why = comma.enter()) {
        GTEST_SKIP() << *why;
    }
    AnswerBlock block;
    // A conversion that followed the comma locale would stop at the point and read 0 instead of
    // 0.5.
    const LineResult result = block.Parse(":I_C_1:A_C 0.5\n");
    // Leaves the locale before any check, so that only the parse runs under it and a failed check
    // cannot leave it set.
    comma.leave();
    EXPECT_EQ(result, LineResult::Accepted);
    ExpectRecords(block, {{1, "A_C", VT_R8, "", 0.5}});
}

// Four threads parse 200 answers each into blocks of their own, so the parser is the only thing
// they share apart from the atomic counter. Any state kept between calls could mix up the channels
// or numbers and lower the total below 800.
TEST(ZelkaGeneralParser, ParsesOnSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> accepted{0};
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the thread runs; accepted may
        // be captured by reference because the threads are joined before it goes away.
        threads.emplace_back([&accepted, t] {
            for (int i = 0; i < 200; ++i) {
                // Each answer makes three records, C_L, O_S_1M and V/N, so a capacity of 4 leaves
                // one place spare.
                AnswerBlock block(4);
                const std::string answer = ":I_C_" + std::to_string(t + 1) + ":C_L " +
                                           std::to_string(i) + ";O_S O_S_1M,V/N\n";
                // The channel differs by thread and the value by round, so a record from another
                // thread's answer would not match.
                if (block.Parse(answer) == LineResult::Accepted && block.count() == 3 &&
                    block[0].channel == t + 1 && block[0].value.iVal == i) {
                    ++accepted;
                }
            }
        });
    }
    // A std::thread destroyed while still joinable ends the program, and the total is final only
    // after the last join.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(accepted.load(), 800);
}

// A long answer with many settings in one line. Its 14 keywords give 16 records, since O_S and T_S
// carry a number or name and a unit, two records each. R_W has no value but still takes the first
// place, as an empty record.
TEST(ZelkaGeneralParser, ReadBackAnswer) {
    AnswerBlock block;
    EXPECT_EQ(block.Parse(":R_W;D_B_L O;POL_SUP P0V;I_C_1:A_F A_O;L_F_L F_1;U_F_L F_100K;O_S "
                          "O_S_316MA,C/PA;A_C 1.0;C_L 10;SUP S_4MA;T_S 10.5,V/N;I_C_2:C_I_C "
                          "EXITATION;C_I_F F1KH;M_R_FI F_50K_OF\n"),
              LineResult::Accepted);
    // ASSERT, because the checks below index up to record 15.
    ASSERT_EQ(block.count(), 16);
    EXPECT_EQ(block[0].value.vt, VT_EMPTY);
    EXPECT_EQ(block[15].channel, 2);
    EXPECT_EQ(Utf8FromBstr(block[15].keyword), "M_R_FI");
}

} // namespace
} // namespace tq::zelka
