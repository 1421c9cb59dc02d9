/*
 * Checks that one registry store keeps its data when several processes or threads use it at once.
 * Work for another process runs in a forked child, which reports one success bit through its exit
 * code, while the parent makes the detailed checks on what it can then read. The tests cover a key
 * handle held open across foreign changes, overlapping writers to separate and shared keys, and
 * threads that write and read back in one process. Children must be reaped and threads joined
 * before the final counts are taken, since those counts assume that the writers are done.
 */
#include "registry/registry.h"
#include "temp_store.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

namespace tq::registry {
namespace {

using testing::TempStore;

// Runs fn in a child process; its result is the child's exit code (0 for success).
pid_t StartChild(const std::function<bool()>& fn) {
    // The child starts with a copy of the parent's memory, including whatever the registry code
    // has cached so far.
    const pid_t child = fork();
    if (child == 0) {
        // _exit skips exit handlers and stdio flushing, and the child never returns into the test
        // body, so fixture teardown and test reporting stay with the parent.
        _exit(fn() ? 0 : 1);
    }
    return child;
}

// Waits for the child, so call it once per pid. A crash or signal counts as failure because
// WIFEXITED is then false.
bool ChildSucceeded(pid_t child) {
    int status = 0;
    // The check for a positive pid must come first: after a failed fork the value is -1, and
    // waitpid(-1) would wait for any child instead.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

class RegistryProcesses : public TempStore {};

TEST_F(RegistryProcesses, ChangeOfOneProcessIsSeenByAnother) {
    ASSERT_EQ(WriteString(Hive::CurrentUser, "Software\\T&Q\\Hovlek\\Settings", "Mode", "one"),
              Status::Success);
    Key open;
    ASSERT_EQ(open.Open(Hive::CurrentUser, "Software\\T&Q\\Hovlek\\Settings"), Status::Success);
    std::string text;
    ASSERT_EQ(open.QueryString("Mode", text), Status::Success);
    EXPECT_EQ(text, "one");

    // The handle opened above stays open while the child writes, so the next query must return
    // "two" rather than the text it read before.
    ASSERT_TRUE(ChildSucceeded(StartChild([] {
        return WriteString(Hive::CurrentUser, "Software\\T&Q\\Hovlek\\Settings", "Mode", "two") ==
                   Status::Success &&
               WriteDword(Hive::CurrentUser, "Software\\T&Q\\Hovlek\\Settings", "Max amps per port",
                          9) == Status::Success;
    })));
    ASSERT_EQ(open.QueryString("Mode", text), Status::Success);
    EXPECT_EQ(text, "two");
    EXPECT_EQ(ReadDword(Hive::CurrentUser, "Software\\T&Q\\Hovlek\\Settings", "Max amps per port"),
              9u);

    ASSERT_TRUE(ChildSucceeded(StartChild(
        [] { return DeleteTree(Hive::CurrentUser, "Software\\T&Q") == Status::Success; })));
    // The open handle outlives its key and reports KeyDeleted, even though the deletion was made
    // two levels higher and in another process.
    EXPECT_EQ(open.QueryString("Mode", text), Status::KeyDeleted);
}

TEST_F(RegistryProcesses, WritersOfDifferentKeysBothKeepTheirs) {
    constexpr int kChildren = 3;
    constexpr int kWrites = 60;
    // The parent has read the hive before: its cached copy must not hide the children's work.
    ASSERT_EQ(WriteString(Hive::CurrentUser, "Software\\Shared", "parent", "x"), Status::Success);
    // The children are started before the parent's own loop, so the writers can overlap. Each has
    // a private key, and the children also share one under distinct names such as "2-v59".
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        children.push_back(StartChild([c] {
            const std::string own = "Software\\Child " + std::to_string(c);
            for (int i = 0; i < kWrites; ++i) {
                const std::string name = "v" + std::to_string(i);
                if (WriteDword(Hive::CurrentUser, own, name, static_cast<std::uint32_t>(i)) !=
                        Status::Success ||
                    WriteDword(Hive::CurrentUser, "Software\\Shared",
                               std::to_string(c) + "-" + name, 1) != Status::Success) {
                    return false;
                }
            }
            return true;
        }));
    }
    for (int i = 0; i < kWrites; ++i) {
        ASSERT_EQ(WriteDword(Hive::CurrentUser, "Software\\Parent", "v" + std::to_string(i), 1),
                  Status::Success);
    }
    // EXPECT rather than ASSERT keeps the loop going after a failure, so the remaining children
    // are still reaped.
    for (const pid_t child : children) {
        EXPECT_TRUE(ChildSucceeded(child));
    }
    for (int c = 0; c < kChildren; ++c) {
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = "v" + std::to_string(i);
            EXPECT_EQ(ReadDword(Hive::CurrentUser, "Software\\Child " + std::to_string(c), name),
                      static_cast<std::uint32_t>(i));
            EXPECT_EQ(
                ReadDword(Hive::CurrentUser, "Software\\Shared", std::to_string(c) + "-" + name),
                1u);
        }
    }
    Key shared;
    ASSERT_EQ(shared.Open(Hive::CurrentUser, "Software\\Shared"), Status::Success);
    KeyInfo info;
    ASSERT_EQ(shared.QueryInfo(info), Status::Success);
    // 3 children times 60 values plus the parent's own "parent" gives 181. A lower count means
    // that one writer overwrote another's update.
    EXPECT_EQ(info.values, static_cast<std::size_t>(kChildren * kWrites + 1));
    Key parent;
    ASSERT_EQ(parent.Open(Hive::CurrentUser, "Software\\Parent"), Status::Success);
    ASSERT_EQ(parent.QueryInfo(info), Status::Success);
    EXPECT_EQ(info.values, static_cast<std::size_t>(kWrites));
}

TEST_F(RegistryProcesses, ThreadsOfOneProcessShareTheStore) {
    constexpr int kThreads = 4;
    constexpr int kWrites = 25;
    std::vector<std::thread> threads;
    // Sized before the threads start, so the vector never reallocates under them. Each thread
    // changes just its own element, which needs no lock.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            const std::string own = "Software\\T&Q\\Hovlek\\Transducers\\" + std::to_string(t);
            for (int i = 0; i < kWrites; ++i) {
                const std::string serial = std::to_string(i);
                if (WriteString(Hive::CurrentUser, own + "\\" + serial, "Position", serial) !=
                        Status::Success ||
                    ReadString(Hive::CurrentUser, own + "\\" + serial, "Position") != serial) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        // Joining makes the failure counts visible here and ends the use of the captured
        // reference.
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
        Key key;
        ASSERT_EQ(
            key.Open(Hive::CurrentUser, "Software\\T&Q\\Hovlek\\Transducers\\" + std::to_string(t)),
            Status::Success);
        KeyInfo info;
        ASSERT_EQ(key.QueryInfo(info), Status::Success);
        // Each serial from 0 to 24 made its own subkey, so 25 are expected below each thread's
        // key.
        EXPECT_EQ(info.subkeys, static_cast<std::size_t>(kWrites));
    }
}

} // namespace
} // namespace tq::registry
