/*
 * Checks how log rows become the bytes of a saved file: cutting text to a number of characters,
 * formatting rows as tab-separated lines, and writing them to disk. One set of awkward rows and
 * its expected text serve both the formatting and the writing tests, so a change of format has to
 * be made in both constants together. Failures are expected as a non-empty reason string, success
 * as an empty one.
 */
#include "log_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tq::msglog {
namespace {

// Fills the four middle cells with fixed values, so that a test varies just the time and the
// description.
LogRow Row(std::string time, std::string text) {
    return LogRow{{std::move(time), "3", "all", "all", "910", std::move(text)}};
}

// The limit counts UTF-8 characters: three two-byte characters cut to 2 leave four bytes, not two.
TEST(CutToCharsTest, CountsCharactersNotBytes) {
    EXPECT_EQ(CutToChars("abc", 5), "abc");
    EXPECT_EQ(CutToChars("abcdef", 3), "abc");
    EXPECT_EQ(CutToChars("", 0), "");
    // Two-, three- and four-byte characters stay whole.
    EXPECT_EQ(CutToChars("\xc3\xa9\xc3\xa9\xc3\xa9", 2), "\xc3\xa9\xc3\xa9");
    EXPECT_EQ(CutToChars("a\xe2\x82\xac"
                         "b",
                         2),
              "a\xe2\x82\xac");
    EXPECT_EQ(CutToChars("\xf0\x9f\x94\x8c"
                         "x",
                         1),
              "\xf0\x9f\x94\x8c");
}

// The rows cover a trailing line end, a tab and a line break inside the text, a text over the
// limit, and a limit that falls between two-byte characters.
std::vector<LogRow> Fixture() {
    return {Row("09:15:02", "Time-out\n"),
            LogRow{{"09:15:03", "1", "2", "4", "903", "Bad answer\t\"I_C_1:T_S?\"\r\nfrom amp"}},
            Row("23:00:59", std::string(100, 'x')),
            Row("23:01:00", std::string(78, 'y') + "\xc3\xa9\xc3\xa9" + "\n")};
}

// Descriptions end at 79 characters. The 100 x's shrink to 79, and the 78 y's keep one of the two
// accented letters, which makes 79 characters in 80 bytes. The inner tab and the CR LF pair each
// become one space, so a line keeps exactly six cells.
const std::string kFixtureFile = "09:15:02\t3\tall\tall\t910\tTime-out\r\n"
                                 "09:15:03\t1\t2\t4\t903\tBad answer \"I_C_1:T_S?\" from amp\r\n"
                                 "23:00:59\t3\tall\tall\t910\t" +
                                 std::string(79, 'x') +
                                 "\r\n"
                                 "23:01:00\t3\tall\tall\t910\t" +
                                 std::string(78, 'y') + "\xc3\xa9" + "\r\n";

TEST(FormatLogFileTest, OneLinePerRowSixCells) {
    EXPECT_EQ(FormatLogFile({}), "");
    EXPECT_EQ(FormatLogFile(Fixture()), kFixtureFile);
}

class WriteLogFileTest : public testing::Test {
protected:
    // A file that cannot be opened fails the test but does not stop it; the comparison then runs
    // on empty bytes.
    QByteArray read(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }
    QTemporaryDir dir_;
};

// Bytes are compared, so the CR LF line ends count too.
TEST_F(WriteLogFileTest, WritesTheExactBytes) {
    ASSERT_TRUE(dir_.isValid());
    const QString path = dir_.filePath("events.log");
    EXPECT_EQ(WriteLogFile(path, Fixture()), QString());
    EXPECT_EQ(read(path).toStdString(), kFixtureFile);
    // Saving again replaces the file whole.
    EXPECT_EQ(WriteLogFile(path, {Row("10:00:00", "only")}), QString());
    // The second content is much shorter than the first, so leftovers of the old file would show
    // here.
    EXPECT_EQ(read(path).toStdString(), "10:00:00\t3\tall\tall\t910\tonly\r\n");
    // Nothing is left beside it.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"events.log"});
}

TEST_F(WriteLogFileTest, UnwritablePathGivesTheReason) {
    ASSERT_TRUE(dir_.isValid());
    // A plain file standing where the path needs a folder makes the first case fail.
    const QString blocker = dir_.filePath("plain-file");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    // A folder that is a file, and a folder that does not exist.
    for (const QString& path : {blocker + "/events.log", dir_.filePath("missing/events.log")}) {
        const QString reason = WriteLogFile(path, Fixture());
        EXPECT_FALSE(reason.isEmpty()) << path.toStdString();
        EXPECT_FALSE(QFile::exists(path));
    }
    // The failed save must leave the blocking file as it was.
    EXPECT_EQ(read(blocker), "keep");
}

} // namespace
} // namespace tq::msglog
