/*
 * Checks the functions that turn keywords, values and error numbers into the text sent to or
 * reported about the amplifiers. The tests call each function directly and compare the returned
 * text, number or HRESULT, so neither an engine nor a port is involved. Number formatting comes
 * first because the command lines embed its result: 3.16227766 becomes 3.162278 and then part of
 * "I_C_2:O_S 3.162278". Larger sets of cases are tables of named rows run through one
 * parameterised test, and the rest are plain tests.
 */
#include "command_text.h"
#include "link/error_texts.h"
#include "test_support/comma_locale.h"

#include "com/bstr.h"
#include "com/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace tq::zelka {
using namespace link;

namespace {

struct NumberRow {
    const char* name;
    // GoogleTest finds this by argument lookup and prints the row's name on a failure instead of
    // the raw bytes of the struct.
    friend void PrintTo(const NumberRow& row, std::ostream* os) { *os << row.name; }
    double value;
    const char* text;
};

class RealValueText : public testing::TestWithParam<NumberRow> {};

TEST_P(RealValueText, IsWrittenAsTheAmplifiersWereFedIt) {
    EXPECT_EQ(FormatGcvt(GetParam().value), GetParam().text);
}

// Seven significant digits; fixed form from 0.1 up to 9999999.5 (with a point even without
// a fraction), exponent form below and above, with a three-digit exponent.
INSTANTIATE_TEST_SUITE_P(
    Table, RealValueText,
    testing::Values(NumberRow{"Root10", 3.16227766, "3.162278"}, NumberRow{"Ten", 10, "10."},
                    NumberRow{"Half", 0.5, "0.5"}, NumberRow{"Tenth", 0.1, "0.1"},
                    NumberRow{"OneAndHalf", 1.5, "1.5"}, NumberRow{"MinusOne", -1, "-1."},
                    NumberRow{"Zero", 0.0, "0."}, NumberRow{"HundredThousand", 100000, "100000."},
                    NumberRow{"SevenDigits", 1234567, "1234567."},
                    NumberRow{"RoundsUpToEightDigits", 9999999.6, "10000000."},
                    NumberRow{"TenMillion", 1e7, "1.e+007"},
                    NumberRow{"LargeWithFraction", 12345678.9, "1.234568e+007"},
                    NumberRow{"NegativeSmall", -3.1415e-5, "-3.1415e-005"},
                    NumberRow{"NegativeLarge", -3.1415e5, "-314150."},
                    NumberRow{"FiveHundredths", 0.05, "5.e-002"},
                    NumberRow{"RoundsUpToATenth", 0.099999999, "1.e-001"},
                    NumberRow{"Fraction", 123.456789, "123.4568"},
                    NumberRow{"BelowOne", 0.12345678, "0.1234568"},
                    NumberRow{"HugeExponent", 1e100, "1.e+100"},
                    NumberRow{"TinyExponent", -2.5e-100, "-2.5e-100"}),
    [](const testing::TestParamInfo<NumberRow>& info) { return info.param.name; });

// A plain TEST may share the suite name here, because the parameterised rows are registered under
// Table/RealValueText.
TEST(RealValueText, TwelveDigitsAsTheRuntimeDocumentsThem) {
    EXPECT_EQ(FormatGcvt(-123456789012.3, 12), "-123456789012.");
    // Thirteen integral digits do not fit into twelve, so the exponent form takes over and the
    // last digit, 3, is rounded away. The line before has exactly twelve and keeps the fixed form
    // with its bare point.
    EXPECT_EQ(FormatGcvt(-1234567890123.0, 12), "-1.23456789012e+012");
    EXPECT_EQ(FormatGcvt(-0.0123456789012, 12), "-1.23456789012e-002");
    EXPECT_EQ(FormatGcvt(-0.123456789012, 12), "-0.123456789012");
}

TEST(RealValueText, IgnoresTheProcessLocale) {
    test_support::CommaLocale comma;
    // enter hands back a reason when the locale could not be entered. Skipping then keeps the test
    // from passing without having met a decimal comma.
    if (auto why = comma.enter()) {
        GTEST_SKIP() << *why;
    }
    EXPECT_EQ(FormatGcvt(3.16227766), "3.162278");
    EXPECT_EQ(FormatGcvt(-3.1415e-5), "-3.1415e-005");
}

struct LineRow {
    const char* name;
    friend void PrintTo(const LineRow& row, std::ostream* os) { *os << row.name; }
    LONG channel;
    Variant value;
    const char* extra; // null: no extra text
    HRESULT result;
    // Compared for successful rows only; refused rows carry an empty text that is not looked at.
    const char* line;
};

class CommandLine : public testing::TestWithParam<LineRow> {};

TEST_P(CommandLine, IsBuiltFromChannelKeywordValueAndExtra) {
    const LineRow& row = GetParam();
    Bstr keyword("O_S");
    // A BSTR is built even for a null extra, but the call below passes nullptr in that case, so
    // the absent argument itself is exercised and not an empty string.
    Bstr extra(row.extra == nullptr ? "" : row.extra);
    std::string line = "untouched";
    EXPECT_EQ(BuildCommandLine(row.channel, keyword.get(), row.value,
                               row.extra == nullptr ? nullptr : extra.get(), &line),
              row.result);
    if (SUCCEEDED(row.result)) {
        EXPECT_EQ(line, row.line);
    }
}

// Sets the type tag and no payload, which is enough for rows that are refused by type alone. A row
// meant to succeed would need a value as well.
VARIANT Typed(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

// Channel 0 means no channel prefix, 1 to 4 give I_C_n:, and 5 and -1 are refused. One blank
// follows the keyword even when the value is empty, and the extra text is joined without a
// separator, so 1.5 and C/N give 1.5C/N. Line ends are refused in value and extra alike, because
// the text after one would reach the chain as a command line of its own, such as the address reset
// in the row with IDRESET.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    testing::Values(
        LineRow{"Amplifier", 0, Variant(std::int16_t{3}), nullptr, S_OK, "O_S 3"},
        LineRow{"Channel1", 1, Variant(std::int16_t{3}), nullptr, S_OK, "I_C_1:O_S 3"},
        LineRow{"Channel2Real", 2, Variant(3.16227766), nullptr, S_OK, "I_C_2:O_S 3.162278"},
        LineRow{"Channel3", 3, Variant(std::int32_t{-12}), nullptr, S_OK, "I_C_3:O_S -12"},
        LineRow{"Channel4Text", 4, Variant("O_S_1M"), nullptr, S_OK, "I_C_4:O_S O_S_1M"},
        LineRow{"Channel5Refused", 5, Variant(std::int16_t{3}), nullptr, E_INVALIDARG, ""},
        LineRow{"NegativeChannelRefused", -1, Variant(std::int16_t{3}), nullptr, E_INVALIDARG, ""},
        LineRow{"EmptyEndsInBlank", 0, Variant(), nullptr, S_OK, "O_S "},
        LineRow{"LongIntegerWrittenWhole", 0, Variant(std::int32_t{1234567}), nullptr, S_OK,
                "O_S 1234567"},
        LineRow{"SmallestShort", 0, Variant(std::int16_t{-32768}), nullptr, S_OK, "O_S -32768"},
        LineRow{"IntegralReal", 1, Variant(10.0), nullptr, S_OK, "I_C_1:O_S 10."},
        LineRow{"ExtraWithoutSeparator", 1, Variant(1.5), "C/N", S_OK, "I_C_1:O_S 1.5C/N"},
        LineRow{"ExtraAfterEmpty", 0, Variant(), "X", S_OK, "O_S X"},
        LineRow{"SingleRefused", 0, Variant(Typed(VT_R4)), nullptr, E_INVALIDARG, ""},
        LineRow{"BooleanRefused", 0, Variant(true), nullptr, E_INVALIDARG, ""},
        LineRow{"ByteRefused", 0, Variant(Typed(VT_UI1)), nullptr, E_INVALIDARG, ""},
        LineRow{"NotANumberRefused", 0, Variant(std::numeric_limits<double>::quiet_NaN()), nullptr,
                E_INVALIDARG, ""},
        LineRow{"LineEndInTextRefused", 0, Variant("O\nZELKA00 IDRESET"), nullptr, E_INVALIDARG,
                ""},
        LineRow{"LineEndInExtraRefused", 0, Variant(1.5), "C/N\n", E_INVALIDARG, ""}),
    [](const testing::TestParamInfo<LineRow>& info) { return info.param.name; });

TEST(QueryLine, IsPrefixKeywordAndQuestionMark) {
    Bstr keyword("R_W");
    std::string line;
    ASSERT_EQ(BuildQueryLine(0, keyword.get(), &line), S_OK);
    EXPECT_EQ(line, "R_W?");
    ASSERT_EQ(BuildQueryLine(4, keyword.get(), &line), S_OK);
    EXPECT_EQ(line, "I_C_4:R_W?");
    // The channel limit is the same as for command lines, and a carriage return in the keyword is
    // refused just as a line feed is in a value.
    EXPECT_EQ(BuildQueryLine(5, keyword.get(), &line), E_INVALIDARG);
    Bstr split("R_W\r");
    EXPECT_EQ(BuildQueryLine(0, split.get(), &line), E_INVALIDARG);
}

// The whole keyword must match, including case: lu_v and A_F with a trailing blank get 0, the same
// as a keyword without a busy time.
TEST(BusyTime, FollowsTheKeywordExactly) {
    const std::pair<const char*, DWORD> rows[] = {
        {"LU_V", 100}, {"TRA:ID", 5000}, {"A_F", 1000}, {"R_S_U", 5000}, {"R_I_T_S", 5000},
        {"lu_v", 0},   {"A_F ", 0},      {"O_S", 0},    {"", 0},
    };
    for (const auto& [keyword, busy] : rows) {
        Bstr text(keyword);
        EXPECT_EQ(CommandBusyTime(text.get()), busy) << keyword;
    }
    EXPECT_EQ(CommandBusyTime(nullptr), 0u);
}

TEST(AddressPrefix, HasTwoDigitsABlankAndTheChannel) {
    EXPECT_EQ(AddressPrefix(1), "ZELKA01 ");
    EXPECT_EQ(AddressPrefix(12), "ZELKA12 ");
    // 99 is the largest address that fits the two digits. The channel part follows the blank, so a
    // line built by BuildCommandLine without an address differs only by the leading ZELKAnn.
    EXPECT_EQ(AddressPrefix(99, 4), "ZELKA99 I_C_4:");
    EXPECT_EQ(AddressPrefix(1, 1), "ZELKA01 I_C_1:");
}

// Two marks at the end do not count as a query, nor does a mark further forward: in the last case
// the final two characters are B and the line feed.
TEST(QueryRule, OneQuestionMarkInTheLastTwoCharacters) {
    EXPECT_TRUE(IsQueryLine("R_W?\n"));
    EXPECT_TRUE(IsQueryLine("?\n"));
    EXPECT_FALSE(IsQueryLine("O_S 3\n"));
    EXPECT_FALSE(IsQueryLine("??"));
    EXPECT_FALSE(IsQueryLine("A?B\n"));
}

TEST(ErrorTexts, OwnTextDetailAndLineEnd) {
    // The function adds its own line end without looking at the detail, so a detail that already
    // ends in one yields two.
    EXPECT_EQ(ErrorText(903, std::string("S_B?\n")), "Transmission Error: S_B?\n\n");
    EXPECT_EQ(ErrorText(910, std::nullopt), "Conditioning Amplifier gone Offline\n");
    // An empty detail is not the same as none: the colon and blank are still written.
    EXPECT_EQ(ErrorText(906, std::string()), "Assign address failed: \n");
    EXPECT_EQ(ErrorText(901, std::nullopt), "Too many amplifiers on one port\n");
    EXPECT_EQ(ErrorText(912, std::string("x")), "Parse String failed: x\n");
    EXPECT_EQ(ErrorText(913, std::nullopt), "Error description not found\n");
    // A number without a text of its own falls back to the text of 913 and still carries the
    // detail.
    EXPECT_EQ(ErrorText(900, std::string("d")), "Error description not found: d\n");
}

} // namespace
} // namespace tq::zelka

namespace tq::zelka {
namespace {

TEST(Keyword, IsLettersDigitsAndUnderscoresWithAColonBetweenParts) {
    for (const char* good : {"O_S", "OUTPUT_SENSITIVITY", "TRA:ID", "M_R_FI", "d_b_l", "A_S_10"}) {
        SCOPED_TRACE(good);
        Bstr keyword(good);
        std::string line;
        EXPECT_EQ(BuildQueryLine(1, keyword.get(), &line), S_OK);
        EXPECT_EQ(line, std::string("I_C_1:") + good + "?");
        // The empty value leaves the keyword as the only thing that could be refused.
        EXPECT_EQ(BuildCommandLine(0, keyword.get(), Variant(), nullptr, &line), S_OK);
    }
    // Channels 0 and 2 and the value OF are valid, so each refusal below comes from the keyword.
    // The list covers an empty keyword, foreign separators, colons with an empty part beside them,
    // and a letter outside ASCII.
    for (const char* bad :
         {"", "G;LU_C", "O S", " O_S", "O_S?", "O_S,1", "C/N", ":O_S", "TRA:", "A::B", "\u00c4"}) {
        SCOPED_TRACE(bad);
        Bstr keyword(bad);
        std::string line = "untouched";
        EXPECT_EQ(BuildQueryLine(0, keyword.get(), &line), E_INVALIDARG);
        EXPECT_EQ(BuildCommandLine(2, keyword.get(), Variant("OF"), nullptr, &line), E_INVALIDARG);
        // Neither builder may write to its output when it refuses, so a caller's earlier text
        // survives.
        EXPECT_EQ(line, "untouched");
    }
    std::string line;
    EXPECT_EQ(BuildQueryLine(0, nullptr, &line), E_INVALIDARG) << "a null keyword is empty";
}

} // namespace
} // namespace tq::zelka
