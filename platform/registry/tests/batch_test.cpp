/*
 * Tests that a batch of registry changes reaches the hive file in one write or not at all. The
 * fixture stores an old column layout and an unrelated key; a test then queues changes in a Batch,
 * commits it, and checks the status, the keys and the file. HiveRewrites counts file replacements
 * through inotify. It sees only what happens after its construction, so it must exist before the
 * writes it should count.
 */
#include "registry/registry.h"
#include "temp_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>

namespace tq::registry {
namespace {

using namespace std::string_literals;
using testing::ReadFileText;
using testing::TempStore;

const std::string kColumns = "Software\\T&Q\\Zelka VRP\\Grid\\AmpSetupGrid\\Columns";

// Counts the times a hive file is replaced: every write of the store renames a new file over it.
// The creations of the new files are watched too, so that the kernel never merges two renames
// in a row into one event.
class HiveRewrites {
public:
    // The name has to match the hive's file exactly, for example "HKEY_CURRENT_USER.reg", because
    // events for other files in the folder arrive here too.
    HiveRewrites(const std::filesystem::path& folder, Hive hive)
        : file_(std::string(HiveName(hive)) + ".reg") {
        // Without IN_NONBLOCK the read in Take would wait for an event once the queue is empty.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CREATE), 0);
    }
    ~HiveRewrites() { close(fd_); }
    // A copy would close the same descriptor twice.
    HiveRewrites(const HiveRewrites&) = delete;
    HiveRewrites& operator=(const HiveRewrites&) = delete;

    // The rewrites since the last call.
    int Take() {
        int count = 0;
        // The buffer is read as inotify_event structures, so it needs their alignment.
        alignas(inotify_event) char buffer[4096];
        // One read returns whole events only, and the loop ends when the empty queue makes read
        // return -1.
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && file_ == event->name) {
                    ++count;
                }
                // len counts the name with its padding, so this step lands on the next event.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    std::string file_;
    int fd_ = -1;
};

class RegistryBatch : public TempStore {
protected:
    void SetUp() override {
        TempStore::SetUp();
        // The old column is there to be deleted, the other key to show that nothing outside the
        // columns is touched.
        ASSERT_EQ(WriteDword(Hive::CurrentUser, kColumns + "\\Old column", "Width", 10),
                  Status::Success);
        ASSERT_EQ(WriteString(Hive::CurrentUser, "Software\\T&Q\\Other", "Kept", "yes"),
                  Status::Success);
    }
};

// Replaces the layout with 80 columns of five values each plus the count, 401 values in one
// commit.
TEST_F(RegistryBatch, AColumnLayoutIsWrittenWithOneRewriteOfTheHive) {
    HiveRewrites rewrites(store_, Hive::CurrentUser);
    // Single writes each rewrite the hive.
    ASSERT_EQ(WriteDword(Hive::CurrentUser, kColumns, "Count", 0), Status::Success);
    ASSERT_EQ(WriteDword(Hive::CurrentUser, kColumns, "Count", 1), Status::Success);
    // Taking the count also empties the queue, so the next Take sees the commit alone.
    EXPECT_EQ(rewrites.Take(), 2);

    constexpr std::uint32_t kColumnCount = 80;
    Batch layout(Hive::CurrentUser);
    // Queued first: changes apply in order, and a deletion after the sets would remove the new
    // columns.
    layout.DeleteTree(kColumns);
    for (std::uint32_t column = 0; column < kColumnCount; ++column) {
        const std::string path = kColumns + "\\Column " + std::to_string(column);
        layout.SetString(path, "Name", "Column " + std::to_string(column));
        layout.SetDword(path, "Width", 40 + column);
        layout.SetDword(path, "Alignment", column % 3);
        // Runs from 79 down to 0 and never equals the column number, so mixing up the two would
        // show.
        layout.SetDword(path, "Order", kColumnCount - 1 - column);
        layout.SetDword(path, "GridIncl", column % 2);
    }
    layout.SetDword(kColumns, "Count", kColumnCount);
    ASSERT_EQ(layout.Commit(), Status::Success);
    EXPECT_EQ(rewrites.Take(), 1);

    // Another process sees the whole layout, and nothing of the old one.
    UseFreshView();
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, kColumns + "\\Old column"));
    EXPECT_EQ(ReadDword(Hive::CurrentUser, kColumns, "Count"), kColumnCount);
    Key columns;
    ASSERT_EQ(columns.Open(Hive::CurrentUser, kColumns, Access::Read), Status::Success);
    std::vector<std::string> names;
    ASSERT_EQ(columns.SubKeyNames(names), Status::Success);
    EXPECT_EQ(names.size(), kColumnCount);
    for (std::uint32_t column = 0; column < kColumnCount; ++column) {
        SCOPED_TRACE(column);
        const std::string path = kColumns + "\\Column " + std::to_string(column);
        EXPECT_EQ(ReadString(Hive::CurrentUser, path, "Name"), "Column " + std::to_string(column));
        EXPECT_EQ(ReadDword(Hive::CurrentUser, path, "Width"), 40 + column);
        EXPECT_EQ(ReadDword(Hive::CurrentUser, path, "Alignment"), column % 3);
        EXPECT_EQ(ReadDword(Hive::CurrentUser, path, "Order"), kColumnCount - 1 - column);
        EXPECT_EQ(ReadDword(Hive::CurrentUser, path, "GridIncl"), column % 2);
    }
    EXPECT_EQ(ReadString(Hive::CurrentUser, "Software\\T&Q\\Other", "Kept"), "yes");
}

// "A" and "a" name one key, and "Name" and "NAME" one value, so the second text replaces the
// first. Deleting what is not there does not fail the batch.
TEST_F(RegistryBatch, ChangesApplyInTheirOrder) {
    Batch batch(Hive::CurrentUser);
    batch.SetString(kColumns + "\\A", "Name", "first");
    batch.SetString(kColumns + "\\a", "NAME", "second");
    batch.SetDword(kColumns + "\\A", "Gone", 1);
    batch.DeleteValue(kColumns + "\\A", "gone");
    batch.DeleteValue(kColumns + "\\A", "never there");
    batch.DeleteTree(kColumns + "\\Old column");
    batch.DeleteTree(kColumns + "\\Never there");
    batch.CreateKey(kColumns + "\\Empty");
    ASSERT_EQ(batch.Commit(), Status::Success);
    EXPECT_EQ(ReadString(Hive::CurrentUser, kColumns + "\\A", "Name"), "second");
    EXPECT_EQ(ReadDword(Hive::CurrentUser, kColumns + "\\A", "Gone"), std::nullopt);
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, kColumns + "\\Old column"));
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, kColumns + "\\Empty"));
    // An empty batch writes nothing.
    HiveRewrites rewrites(store_, Hive::CurrentUser);
    EXPECT_EQ(Batch(Hive::CurrentUser).Commit(), Status::Success);
    EXPECT_EQ(rewrites.Take(), 0);
}

// Each row adds one bad change between good ones. The commit must refuse the batch as a whole,
// even the changes queued before the bad one.
TEST_F(RegistryBatch, AChangeTheStoreRefusesWritesNothing) {
    struct Row {
        const char* what;
        void (*add)(Batch&);
    };
    // The s suffix keeps the text after the NUL; a plain literal would end there. The doubled
    // backslash makes an empty key name.
    const Row rows[] = {
        {"a NUL in a text", [](Batch& b) { b.SetString(kColumns + "\\B", "Name", "a\0b"s); }},
        {"a line end in a value name", [](Batch& b) { b.SetDword(kColumns + "\\B", "a\nb", 1); }},
        {"an empty key name", [](Batch& b) { b.SetDword(kColumns + "\\\\B", "Width", 1); }},
        {"text that is not UTF-8", [](Batch& b) { b.SetString(kColumns, "Name", "\xFF"); }},
        {"the hive's root deleted", [](Batch& b) { b.DeleteTree(""); }},
        {"a deletion on a bad path", [](Batch& b) { b.DeleteValue("a\\\\b", "x"); }},
    };
    const std::string before = ReadFileText(HiveFile(Hive::CurrentUser));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new counter for each row starts with an empty queue.
        HiveRewrites rewrites(store_, Hive::CurrentUser);
        Batch batch(Hive::CurrentUser);
        batch.SetDword(kColumns + "\\Good", "Width", 1);
        batch.DeleteTree(kColumns + "\\Old column");
        row.add(batch);
        batch.SetDword(kColumns + "\\Good", "Order", 2);
        EXPECT_EQ(batch.Commit(), Status::InvalidParameter);
        EXPECT_EQ(rewrites.Take(), 0);
        EXPECT_EQ(ReadFileText(HiveFile(Hive::CurrentUser)), before);
        EXPECT_TRUE(KeyExists(Hive::CurrentUser, kColumns + "\\Old column"));
        EXPECT_FALSE(KeyExists(Hive::CurrentUser, kColumns + "\\Good"));
    }
}

TEST_F(RegistryBatch, AStoreThatCannotBeLockedWritesNothing) {
    const std::string before = ReadFileText(HiveFile(Hive::CurrentUser));
    // A folder where the lock file should be: it cannot be opened, whoever runs the test.
    std::filesystem::remove(store_ / ".lock");
    // The file has to go first, since a folder cannot take the name of an existing file.
    std::filesystem::create_directory(store_ / ".lock");
    Batch batch(Hive::CurrentUser);
    batch.SetDword(kColumns + "\\Good", "Width", 1);
    EXPECT_EQ(batch.Commit(), Status::IoError);
    EXPECT_EQ(ReadFileText(HiveFile(Hive::CurrentUser)), before);
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, kColumns + "\\Good"));
}

} // namespace
} // namespace tq::registry
