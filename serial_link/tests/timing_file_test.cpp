/*
 * Tests how timing values get from a settings text or file to the code that waits. The text is
 * split into keys and values, and TimingValues matches them to the known keys. Three cases must be
 * kept apart: without a file each key has its shipped value, in a file that lacks the key it is 0,
 * and a refused value falls back to the shipped one. LoadTiming() reads the file of a given
 * folder, while ProcessTiming() does so once and keeps the result.
 */
#include "line/settings_file.h"
#include "zelka/zelka_timing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

namespace tq::zelka {
namespace {

struct TimingCase {
    friend void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string text;
    link::TimingKeyIndex key;
    std::int32_t expected;
};

class TimingTextTest : public testing::TestWithParam<TimingCase> {};

TEST_P(TimingTextTest, GivesTheValue) {
    // Goes through the parser without a file on disk. The result still counts as coming from a
    // file, so a missing key gives 0 and not the shipped value.
    const line::TimingValues timing(kTimingKeys, line::ParseSettingsText(GetParam().text));
    EXPECT_TRUE(timing.FromFile());
    EXPECT_EQ(timing.Raw(GetParam().key), GetParam().expected);
}

// The key ends at the first equals sign. In "zelka delay==3" the value is therefore "=3", which
// does not start with a number and gives 0, while "12=3" gives 12. The limits are not symmetric:
// 3600000 is the largest value taken, but negative ones are taken down to the 32-bit minimum.
INSTANTIATE_TEST_SUITE_P(
    Zelka, TimingTextTest,
    testing::Values(
        TimingCase{"BlanksAndTabsTrimmed", "  echotimeout =\t 150 ms\n", kEchoTimeout, 150},
        TimingCase{"KeysAreCaseSensitive", "Echotimeout=150\n", kEchoTimeout, 0},
        TimingCase{"InnerBlanksBelongToTheKey", "idle  delay=5\nidle delay=7\n", kIdleDelay, 7},
        TimingCase{"LastDuplicateWins", "querytimeout=100\nquerytimeout=900\n", kQueryTimeout, 900},
        TimingCase{"LineWithoutEqualsIgnored", "round delay\nround delay 40\n", kRoundDelay, 0},
        TimingCase{"EqualsInsideTheValue", "zelka delay=12=3\n", kZelkaDelay, 12},
        TimingCase{"EqualsLaterInTheLineBelongsToTheValue", "zelka delay==3\n", kZelkaDelay, 0},
        TimingCase{"NegativeValue", "wait after time out=-5\n", kWaitAfterTimeOut, -5},
        TimingCase{"TrailingText", "power on delay=250ms\n", kPowerOnDelay, 250},
        TimingCase{"PlusSign", "power on delay=+25\n", kPowerOnDelay, 25},
        TimingCase{"NoDigits", "character delay=fast\n", kCharacterDelay, 0},
        // Refused values keep the shipped value (address delay 10, idle delay 200).
        TimingCase{"OverflowRefused", "address delay=99999999999\n", kAddressDelay, 10},
        TimingCase{"NegativeOverflowRefused", "address delay=-99999999999\n", kAddressDelay, 10},
        TimingCase{"JustPast32BitsRefused", "address delay=2147483648\n", kAddressDelay, 10},
        TimingCase{"LongestWaitTaken", "idle delay=3600000\n", kIdleDelay, 3600000},
        TimingCase{"LongerThanAnHourRefused", "idle delay=3600001\n", kIdleDelay, 200},
        TimingCase{"SmallestNegativeTaken", "idle delay=-2147483648\n", kIdleDelay,
                   -2147483647 - 1},
        TimingCase{"CrLfLineEnds", "echotimeout=80\r\nquerytimeout=900\r\n", kEchoTimeout, 80},
        TimingCase{"CrLfLastLine", "echotimeout=80\r\nquerytimeout=900\r\n", kQueryTimeout, 900},
        TimingCase{"NoLineEndAtTheEnd", "wait after power off=300", kWaitAfterPowerOff, 300},
        TimingCase{"OtherWhiteSpaceNotTrimmedFromTheKey", "\vechotimeout=1\n", kEchoTimeout, 0},
        TimingCase{"KeyMissingGivesZero", "unknown=5\n", kWaitAfterPowerOn, 0},
        TimingCase{"CommentLinesIgnored", "A comment, no equals sign\nidle delay=50\n", kIdleDelay,
                   50}),
    [](const testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

// Gives each test a new, empty folder, so that no test sees the file of another.
class ZelkaTimingFolderTest : public testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp() writes the final name over
        // the six X.
        char pattern[] = "/tmp/zelka-timing-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void Write(const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the test loads it. A second call replaces the old content.
        std::ofstream(folder_ / std::string(kTimingFileName), std::ios::binary) << text;
    }

    std::filesystem::path folder_;
};

TEST_F(ZelkaTimingFolderTest, ReadsTheFileOfTheFolder) {
    Write("echotimeout=42\nidle delay=-3\n");
    const line::TimingValues timing = LoadTiming(folder_);
    EXPECT_TRUE(timing.FromFile());
    EXPECT_EQ(timing.Raw(kEchoTimeout), 42);
    EXPECT_EQ(timing.Raw(kQueryTimeout), 0); // a key the file lacks
    // A negative value never becomes an endless wait.
    EXPECT_EQ(timing.Raw(kIdleDelay), -3);
    // Raw() shows the number as written, -3, while Wait() raises a negative one to 0.
    EXPECT_EQ(timing.Wait(kIdleDelay).count(), 0);
}

// A refused value affects only its own key. The refusals do not come in the order of the file: the
// idle delay is reported first although its line is the second.
TEST_F(ZelkaTimingFolderTest, ARefusedValueIsNamedWithItsFileKeyAndReason) {
    Write("address delay=99999999999\nidle delay=7200000\nechotimeout=42\n");
    const line::TimingValues timing = LoadTiming(folder_);
    const std::string file = (folder_ / std::string(kTimingFileName)).string();
    ASSERT_EQ(timing.Refusals().size(), 2u);
    EXPECT_EQ(timing.Refusals()[0],
              file + ": \"idle delay=7200000\" refused: the value is above the largest value the "
                     "key can take, 3600000; the built-in value 200 is used");
    EXPECT_EQ(timing.Refusals()[1],
              file + ": \"address delay=99999999999\" refused: the value does not fit a 32-bit "
                     "number; the built-in value 10 is used");
    EXPECT_EQ(timing.Raw(kEchoTimeout), 42) << "the other keys are read";
    // A folder without the file is not an error and reports nothing.
    EXPECT_TRUE(LoadTiming(folder_ / "none").Refusals().empty());
}

TEST_F(ZelkaTimingFolderTest, MissingFileGivesTheShippedValues) {
    const line::TimingValues timing = LoadTiming(folder_);
    EXPECT_FALSE(timing.FromFile());
    for (std::size_t key = 0; key < kTimingKeys.size(); ++key) {
        EXPECT_EQ(timing.Raw(key), kTimingKeys[key].shippedValue) << kTimingKeys[key].name;
        // A shipped value of 0 could not be told from a key that is missing in the file.
        EXPECT_GT(timing.Raw(key), 0) << kTimingKeys[key].name;
    }
}

// An empty file is still a file, so its missing keys give 0 instead of the shipped values.
TEST_F(ZelkaTimingFolderTest, EmptyFileGivesZeros) {
    Write("");
    const line::TimingValues timing = LoadTiming(folder_);
    EXPECT_TRUE(timing.FromFile());
    EXPECT_EQ(timing.Raw(kEchoTimeout), 0);
}

TEST_F(ZelkaTimingFolderTest, ConfigFolderFollowsTheEnvironment) {
    const char* before = std::getenv("TQ_CONFIG_DIR");
    // A copy, because the pointer from getenv() may no longer be valid once the variable is
    // changed.
    const std::string saved = before == nullptr ? "" : before;
    setenv("TQ_CONFIG_DIR", folder_.c_str(), 1);
    EXPECT_EQ(line::ConfigFolder(), folder_);
    unsetenv("TQ_CONFIG_DIR");
    // Otherwise the folder of this test program.
    EXPECT_EQ(line::ConfigFolder(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
    if (before != nullptr) {
        setenv("TQ_CONFIG_DIR", saved.c_str(), 1);
    }
}

// The only test of this program that reads the process-wide values.
TEST_F(ZelkaTimingFolderTest, ProcessTimingIsReadOnce) {
    Write("echotimeout=77\n");
    setenv("TQ_CONFIG_DIR", folder_.c_str(), 1);
    const line::TimingValues& first = ProcessTiming();
    Write("echotimeout=88\n");
    const line::TimingValues& second = ProcessTiming();
    unsetenv("TQ_CONFIG_DIR");
    EXPECT_EQ(&first, &second);
    EXPECT_TRUE(first.FromFile());
    EXPECT_EQ(second.Raw(kEchoTimeout), 77);
}

// Keeps the shipped file and the built-in values equal, so that deleting the file does not change
// the timing.
TEST(ZelkaTimingFile, ShippedFileHoldsTheBuiltInValues) {
    const auto settings = line::ReadSettingsFile(TQ_SHIPPED_TIMING_FILE);
    ASSERT_TRUE(settings.has_value());
    // Together with the loop below this rules out unknown keys in the file: a missing key would
    // give 0, which differs from its shipped value.
    EXPECT_EQ(settings->size(), kTimingKeys.size()); // comments set nothing
    const line::TimingValues timing(kTimingKeys, *settings);
    for (std::size_t key = 0; key < kTimingKeys.size(); ++key) {
        EXPECT_EQ(timing.Raw(key), kTimingKeys[key].shippedValue) << kTimingKeys[key].name;
    }
}

TEST(ZelkaTimingFile, ShippedFileLiesBesideTheProgram) {
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_TRUE(std::filesystem::exists(exe.parent_path() / std::string(kTimingFileName)));
}

// The results agree with 3000 less twice the round delay: 1000 leaves 1000, and 2000 would give
// -1000 but is held at 0. A negative delay counts as 0, so the pause never grows beyond 3000.
TEST(ZelkaTimingFile, DiscoveryPauseNeverNegative) {
    const auto pause = [](const std::string& text) {
        return DiscoveryPause(line::TimingValues(kTimingKeys, line::ParseSettingsText(text)))
            .count();
    };
    EXPECT_EQ(pause("round delay=0"), 3000);
    EXPECT_EQ(pause("round delay=1000"), 1000);
    EXPECT_EQ(pause("round delay=2000"), 0);
    EXPECT_EQ(pause("round delay=-2000000000"), 3000);
}

} // namespace
} // namespace tq::zelka
