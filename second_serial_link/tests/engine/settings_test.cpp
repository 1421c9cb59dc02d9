/*
 * Checks how timing settings reach the line options: settings text or a file is parsed, a
 * TimingValues is built from it with kTimingKeys, and the default attempts and line options are
 * read from that. The shipped file must agree with the built-in values. Refused values and a
 * missing file fall back to those built-in values.
 */
#include "rv40_timing.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tq::rv40 {
namespace {

TEST(Rv40Settings, ShippedFileHoldsEveryKeyWithTheBuiltInValue) {
    const auto settings = line::ReadSettingsFile(TQ_SHIPPED_RV40_SETTINGS);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->size(), 13u) << "the explanations set nothing";
    const line::TimingValues timing(kTimingKeys, *settings);
    // File and key table are compared entry by entry, so a changed built-in value needs the same
    // change in the shipped file. A zero fails even where both agree.
    for (std::size_t key = 0; key < kTimingKeys.size(); ++key) {
        EXPECT_EQ(timing.Raw(key), kTimingKeys[key].shippedValue) << kTimingKeys[key].name;
        EXPECT_GT(timing.Raw(key), 0) << kTimingKeys[key].name;
    }
    EXPECT_EQ(timing.Raw(kQueryTimeoutShort), 300);
    EXPECT_EQ(DefaultAttempts(timing), 2);
}

TEST(Rv40Settings, ShippedFileLiesBesideTheProgram) {
    // The link resolves to the running test binary, so the check does not depend on the working
    // directory.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_TRUE(std::filesystem::exists(exe.parent_path() / std::string(kTimingFileName)));
}

struct RetriesRow {
    const char* name;
    // GoogleTest finds this friend by argument-dependent lookup and prints the row's name instead
    // of its bytes.
    friend void PrintTo(const RetriesRow& row, std::ostream* os) { *os << row.name; }
    const char* text;
    int attempts;
};

class Retries : public testing::TestWithParam<RetriesRow> {};

// Every line sent with the default tries goes out once and "numberofretries" more times.
TEST_P(Retries, GiveTheAttemptsOfALine) {
    const line::TimingValues timing(kTimingKeys, line::ParseSettingsText(GetParam().text));
    EXPECT_EQ(DefaultAttempts(timing), GetParam().attempts);
    EXPECT_EQ(DefaultLineOptions(timing).tries, GetParam().attempts);
    EXPECT_TRUE(DefaultLineOptions(timing).echoCheck);
    EXPECT_EQ(DefaultLineOptions(timing).answerTimeout.count(), 0) << "querytimeout";
}

// Attempts are retries plus one: 2 gives 3, and the limit of 100 gives 101. A missing key or a
// negative number counts as no retry, whereas a number above the limit gives the built-in retry
// and so 2 attempts.
INSTANTIATE_TEST_SUITE_P(
    Table, Retries,
    testing::Values(RetriesRow{"Missing", "echotimeout=100\n", 1},
                    RetriesRow{"Zero", "numberofretries=0\n", 1},
                    RetriesRow{"Two", "numberofretries=2\n", 3},
                    RetriesRow{"Negative", "numberofretries=-4\n", 1},
                    RetriesRow{"Largest", "numberofretries=100\n", 101},
                    // Refused: the shipped single retry.
                    RetriesRow{"AboveTheLargest", "numberofretries=101\n", 2},
                    RetriesRow{"Largest32Bit", "numberofretries=2147483647\n", 2},
                    RetriesRow{"Past32Bits", "numberofretries=4294967297\n", 2}),
    [](const auto& info) { return info.param.name; });

TEST(Rv40Settings, ARefusedRetryCountIsNamedWithItsFileKeyAndReason) {
    const line::TimingValues timing(
        kTimingKeys, line::ParseSettingsText("numberofretries=2147483647\n"), "TQRv40Comm.cfg");
    ASSERT_EQ(timing.Refusals().size(), 1u);
    EXPECT_EQ(timing.Refusals()[0],
              "TQRv40Comm.cfg: \"numberofretries=2147483647\" refused: the value is above the "
              "largest value the key can take, 100; the built-in value 1 is used");
}

// With no file at all the built-in single retry applies, unlike settings text that merely lacks
// the key, which gives no retry.
TEST(Rv40Settings, AMissingFileGivesTheShippedValues) {
    const auto folder = std::filesystem::temp_directory_path() / "tq-rv40-no-settings-here";
    const line::TimingValues timing = LoadTiming(folder);
    EXPECT_FALSE(timing.FromFile());
    EXPECT_EQ(timing.Raw(kNumberOfRetries), 1);
    EXPECT_EQ(timing.Raw(kIdleDelay), 200);
}

} // namespace
} // namespace tq::rv40
