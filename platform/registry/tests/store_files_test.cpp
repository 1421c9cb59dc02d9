/*
 * Checks the files behind the store: their text format and permissions, and what happens when they
 * are edited, half written or unreadable. Tests write through the registry calls and then inspect
 * the folder, or plant a file there and look at how the next access treats it. A write must either
 * replace the hive file completely or leave the old one as it was, with no temporary left behind.
 * A file that cannot be parsed is moved aside with its bytes kept, and work continues with an
 * empty hive.
 */
#include "registry/registry.h"
#include "temp_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace tq::registry {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ReadFileText;
using ::testing::StartsWith;
using testing::TempStore;
using testing::WriteFileText;

// Matches part of the file name, not of the path, and does not enter subfolders. The order of the
// result is unspecified, so the callers look at its size or at a sole match.
std::vector<fs::path> FilesMatching(const fs::path& folder, const std::string& part) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(part) != std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

class RegistryFiles : public TempStore {};

TEST_F(RegistryFiles, HiveIsARegistryTextFileInAPrivateFolder) {
    ASSERT_EQ(WriteDword(Hive::CurrentUser, "Software\\T&Q\\Zelka VRP\\Zelka VRP\\Splitter",
                         "ColWidth", 160),
              Status::Success);
    ASSERT_EQ(WriteString(Hive::CurrentUser, "Software\\T&Q\\Zelka VRP\\Zelka VRP\\Window size",
                          "Rect", "0010 0010 0500 0400"),
              Status::Success);
    const std::string text = ReadFileText(HiveFile(Hive::CurrentUser));
    // The store writes plain LF line ends, though it also accepts CRLF, as the test of an edited
    // file shows.
    EXPECT_THAT(text, StartsWith("Windows Registry Editor Version 5.00\n\n"));
    // 160 is 0xa0, padded to eight hexadecimal digits. The value must directly follow its key's
    // line.
    EXPECT_THAT(text, HasSubstr("[HKEY_CURRENT_USER\\Software\\T&Q\\Zelka VRP\\Zelka VRP\\"
                                "Splitter]\n\"ColWidth\"=dword:000000a0\n"));
    EXPECT_THAT(text, HasSubstr("\"Rect\"=\"0010 0010 0500 0400\"\n"));
    // A hive that was never written gets no file.
    EXPECT_FALSE(fs::exists(HiveFile(Hive::LocalMachine)));

    // The word struct is required here because the function stat hides the type of the same name.
    struct stat info {};
    ASSERT_EQ(stat(store_.c_str(), &info), 0);
    // The mask drops the file type bits. Folder and file are for the owner alone: 0700 and 0600.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(HiveFile(Hive::CurrentUser).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(FilesMatching(store_, ".tmp-").empty());
}

TEST_F(RegistryFiles, EditedFileIsReadAgain) {
    ASSERT_EQ(WriteString(Hive::CurrentUser, "Software\\T&Q", "Name", "before"), Status::Success);
    // This read gives the process a chance to cache the hive, so the later one shows that an
    // outside edit is noticed.
    EXPECT_EQ(ReadString(Hive::CurrentUser, "Software\\T&Q", "Name"), "before");
    // A user's edit in place, with CRLF line ends and a comment.
    WriteFileText(HiveFile(Hive::CurrentUser),
                  "Windows Registry Editor Version 5.00\r\n\r\n; edited\r\n"
                  "[HKEY_CURRENT_USER\\Software\\T&Q]\r\n\"Name\"=\"after, longer\"\r\n");
    EXPECT_EQ(ReadString(Hive::CurrentUser, "Software\\T&Q", "Name"), "after, longer");
}

TEST_F(RegistryFiles, LeftoverTemporaryFromAnInterruptedWriteIsIgnoredAndCleared) {
    ASSERT_EQ(WriteString(Hive::CurrentUser, "Software\\T&Q", "Name", "kept"), Status::Success);
    const std::string before = ReadFileText(HiveFile(Hive::CurrentUser));
    // Named like a temporary of this hive, with the marker .tmp- and a random-looking tail; its
    // content breaks off inside a key name.
    const fs::path leftover = store_ / "HKEY_CURRENT_USER.reg.tmp-Ab12Cd";
    WriteFileText(leftover, "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Softw");

    UseFreshView();
    EXPECT_EQ(ReadString(Hive::CurrentUser, "Software\\T&Q", "Name"), "kept");
    // Reading must not rewrite the hive file. The leftover is cleared by the next write, as
    // checked below.
    EXPECT_EQ(ReadFileText(HiveFile(Hive::CurrentUser)), before);
    ASSERT_EQ(WriteString(Hive::CurrentUser, "Software\\T&Q", "Other", "new"), Status::Success);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(ReadString(Hive::CurrentUser, "Software\\T&Q", "Name"), "kept");
}

TEST_F(RegistryFiles, FailingWriteLeavesTheOldFileIntact) {
    ASSERT_EQ(WriteString(Hive::CurrentUser, "Software\\T&Q", "Name", "old"), Status::Success);
    const std::string before = ReadFileText(HiveFile(Hive::CurrentUser));

    // A full disk, in a child: the file size limit stops the temporary half-way.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ would kill the child at the size limit. Ignored, it lets the write
        // fail with an error that the store can report.
        signal(SIGXFSZ, SIG_IGN);
        // The limit leaves room for the old content and 16 bytes more, far less than the 100000
        // characters to be added, so the new file cannot be completed.
        const rlimit limit{static_cast<rlim_t>(before.size() + 16),
                           static_cast<rlim_t>(before.size() + 16)};
        // Applies to the child alone, so the parent can still write its files afterwards.
        setrlimit(RLIMIT_FSIZE, &limit);
        const Status status =
            WriteString(Hive::CurrentUser, "Software\\T&Q", "Big", std::string(100000, 'x'));
        // Leaves without running the fixture's teardown, which would otherwise act on the store
        // that the parent still uses.
        _exit(status == Status::IoError ? 0 : 1);
    }
    int waitStatus = 0;
    ASSERT_EQ(waitpid(child, &waitStatus, 0), child);
    ASSERT_TRUE(WIFEXITED(waitStatus));
    EXPECT_EQ(WEXITSTATUS(waitStatus), 0) << "the write did not report IoError";

    EXPECT_EQ(ReadFileText(HiveFile(Hive::CurrentUser)), before);
    // The failed write removes its own temporary rather than leaving it for the next writer.
    EXPECT_TRUE(FilesMatching(store_, ".tmp-").empty());
    EXPECT_EQ(ReadString(Hive::CurrentUser, "Software\\T&Q", "Name"), "old");
    EXPECT_FALSE(ReadString(Hive::CurrentUser, "Software\\T&Q", "Big").has_value());
}

// A hive file that must be rejected, with the kind of access that meets it first.
struct CorruptCase {
    const char* what;
    const char* content;
    bool writeFirst; // the first access is a write rather than a read
};

void PrintTo(const CorruptCase& row, std::ostream* out) {
    *out << row.what;
}

class RegistryCorruptFile : public TempStore, public ::testing::WithParamInterface<CorruptCase> {};

// A read that meets a corrupt file fails with BadStore, while a write succeeds at once on a fresh
// hive. Both must print where the old file went.
TEST_P(RegistryCorruptFile, IsReportedAndKeptAside) {
    const CorruptCase& row = GetParam();
    WriteFileText(HiveFile(Hive::CurrentUser), row.content);

    ::testing::internal::CaptureStderr();
    Status first = Status::Success;
    if (row.writeFirst) {
        first = WriteString(Hive::CurrentUser, "Software\\T&Q", "Name", "fresh");
    } else {
        Key key;
        first = key.Open(Hive::CurrentUser, "Software\\T&Q");
    }
    // Capturing ends here, before the checks, so that it is stopped even when one of them leaves
    // the test early.
    const std::string message = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(first, row.writeFirst ? Status::Success : Status::BadStore);
    EXPECT_THAT(message, HasSubstr(HiveFile(Hive::CurrentUser).string()));
    EXPECT_THAT(message, HasSubstr("moved to"));
    const std::vector<fs::path> aside = FilesMatching(store_, "HKEY_CURRENT_USER.reg.bad-");
    ASSERT_EQ(aside.size(), 1u);
    // The content is kept byte for byte, so a user can still recover it by hand.
    EXPECT_EQ(ReadFileText(aside[0]), row.content);
    EXPECT_THAT(message, HasSubstr(aside[0].string()));

    // Work goes on with a fresh hive.
    ASSERT_EQ(WriteString(Hive::CurrentUser, "Software\\T&Q", "Name", "fresh"), Status::Success);
    EXPECT_EQ(ReadString(Hive::CurrentUser, "Software\\T&Q", "Name"), "fresh");
    // Still one file: the accesses after the first did not move the fresh hive aside as well.
    EXPECT_EQ(FilesMatching(store_, ".bad-").size(), 1u);
}

// The key of another hive is well-formed text, yet it counts as corrupt because a hive file may
// hold keys of its own root only. The last row ends before the closing bracket.
INSTANTIATE_TEST_SUITE_P(
    Registry, RegistryCorruptFile,
    ::testing::Values(
        CorruptCase{"garbage", "this is no registry file\n", false},
        CorruptCase{"garbage written to", "this is no registry file\n", true},
        CorruptCase{"a broken line",
                    "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dwor\n",
                    false},
        CorruptCase{"a key of another hive",
                    "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n", true},
        CorruptCase{"cut short", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A",
                    false}),
    [](const ::testing::TestParamInfo<CorruptCase>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            // Blanks become underscores, since test names may not contain them: "cut short" is run
            // as "cut_short".
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

} // namespace
} // namespace tq::registry
