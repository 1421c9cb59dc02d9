/*
 * Checks how an event becomes the text cells of a row: the clock time, the numbers with their
 * "all" form, and the description reduced to one line. The number cases run through a
 * parameterized test, the others through plain tables or single values. Apart from the test that
 * reads the local clock, the inputs are fixed, so the results do not depend on when the tests run.
 */
#include "log_row.h"

#include <gtest/gtest.h>

#include <regex>

namespace tq::msglog {
namespace {

// One event's numbers and the four cells expected for them, in column order from port to error
// code.
struct RowCase {
    const char* name;
    std::int32_t port, amp, chan, errorCode;
    std::array<const char*, 4> cells;
};

// Found by googletest through argument lookup; failures then show the case name instead of raw
// bytes.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

class MakeLogRowTest : public testing::TestWithParam<RowCase> {};

TEST_P(MakeLogRowTest, NumberCells) {
    const RowCase& c = GetParam();
    // Zeroed first, as only the three clock fields are set afterwards.
    std::tm at{};
    at.tm_hour = 14;
    at.tm_min = 3;
    at.tm_sec = 7;
    const LogRow row = MakeLogRow(at, c.port, c.amp, c.chan, c.errorCode, "the text");
    EXPECT_EQ(row.cells[0], "14:03:07");
    // Cell 0 is the time, so expected cell i belongs to column i + 1.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(row.cells[i + 1], c.cells[i]) << "column " << i + 1;
    EXPECT_EQ(row.cells[5], "the text");
}

// Only -1 for the amplifier or channel turns into "all". Channel 0 stays "0", and other negative
// values, such as amplifier -2, are printed as numbers.
INSTANTIATE_TEST_SUITE_P(
    Forms, MakeLogRowTest,
    testing::Values(RowCase{"AllAmplifiersAllChannels", 3, -1, -1, 910, {"3", "all", "all", "910"}},
                    RowCase{"OneChannel", 1, 2, 4, 0, {"1", "2", "4", "0"}},
                    RowCase{"WholeAmplifier", 12, 7, 0, 903, {"12", "7", "0", "903"}},
                    RowCase{"OtherNegatives", -3, -2, -7, -5, {"-3", "-2", "-7", "-5"}}),
    [](const testing::TestParamInfo<RowCase>& info) { return info.param.name; });

TEST(TimeTextTest, TwoDigitsOnTheDayClock) {
    std::tm at{};
    EXPECT_EQ(TimeText(at), "00:00:00");
    at.tm_hour = 7;
    at.tm_min = 5;
    at.tm_sec = 9;
    EXPECT_EQ(TimeText(at), "07:05:09");
    at.tm_hour = 23;
    at.tm_min = 59;
    at.tm_sec = 59;
    EXPECT_EQ(TimeText(at), "23:59:59");
}

// The clock moves between the calls, so the test checks the form of the text and, where it can,
// the hour, but not the exact time.
TEST(TimeTextTest, NowIsTheLocalTime) {
    const std::tm before = LocalTimeNow();
    const std::string text = TimeText(LocalTimeNow());
    EXPECT_TRUE(std::regex_match(text, std::regex("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]")))
        << text;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Unless the hour turned over in between, it is the hour of the local clock.
    if (before.tm_hour == local.tm_hour) {
        EXPECT_EQ(text.substr(0, 2), TimeText(local).substr(0, 2));
    }
}

// A line end at the end of the text is dropped, while one inside becomes a space, with CR LF
// counted once. In the quoted answer the CR stands before the closing quote, so it turns into a
// space and just the final LF goes.
TEST(SingleLineTextTest, TabsAndLineEnds) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"Timeout\n", "Timeout"},
        {"Timeout\r\n", "Timeout"},
        {"Bad answer: \"A_C 1\r\"\n", "Bad answer: \"A_C 1 \""},
        {"a\tb", "a b"},
        {"first\r\nsecond\nthird\rfourth", "first second third fourth"},
        {"\n\n", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SingleLineText(in), out) << testing::PrintToString(std::string(in));
}

} // namespace
} // namespace tq::msglog
