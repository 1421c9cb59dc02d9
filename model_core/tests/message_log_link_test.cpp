// The model's way to its message log: made once, outside the model's locks, and a failure
// kept instead of tried again for every row.
#include "model_core/message_log_link.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tq::model_core {
namespace {

// Checks that a MessageLogLink runs its creation callback at most once: one failure is kept, one
// success serves every thread, and a hooked log makes the callback unnecessary. The tests count
// its runs in attempts and compare that with the rows that arrived. RowLog stores rows under a
// mutex because several workers add at once. It counts references without ever deleting itself,
// since the tests keep it on the stack and read the count after Release.
class RowLog final : public IMessageLog {
public:
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; }
    HRESULT MakeVisible() override { return S_OK; }
    HRESULT AddEvent(LONG, LONG, LONG, LONG, BSTR text) override {
        std::lock_guard lock(mutex_);
        rows_.push_back(Utf8FromBstr(text));
        return S_OK;
    }
    std::size_t Rows() {
        std::lock_guard lock(mutex_);
        return rows_.size();
    }
    std::atomic<ULONG> refs_{0};

private:
    std::mutex mutex_;
    std::vector<std::string> rows_;
};

TEST(MessageLogLinkTest, AFailedCreationIsKeptAndNotTriedForEveryRow) {
    std::atomic<int> attempts{0};
    MessageLogLink link([&](ComPtr<IMessageLog>*) {
        ++attempts;
        return REGDB_E_CLASSNOTREG;
    });
    // Five rows and the later Get share one failed attempt, so attempts ends at 1 and Get still
    // returns the callback's own code.
    for (int i = 0; i < 5; ++i) {
        link.Add(1, 1, 0, 0, "row");
    }
    ComPtr<IMessageLog> log;
    EXPECT_EQ(link.Get(&log), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(log);
    EXPECT_EQ(attempts, 1);
}

// Many workers log their first rows at once: one log is made and every row reaches it.
TEST(MessageLogLinkTest, ManyThreadsAtOnceMakeOneLog) {
    // Declared before link, so it is destroyed after it and outlives the pointer the link is
    // given.
    RowLog made;
    std::atomic<int> attempts{0};
    MessageLogLink link([&](ComPtr<IMessageLog>* log) {
        ++attempts;
        // Keeps the creation under way long enough for other workers to log their first rows
        // meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        *log = &made;
        return S_OK;
    });
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i) {
        workers.emplace_back([&] {
            for (int row = 0; row < 10; ++row) {
                link.Add(1, 1, 0, 0, "row");
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(attempts, 1);
    // 8 workers times 10 rows; a row dropped during the creation would leave fewer.
    EXPECT_EQ(made.Rows(), 80u);
    link.Release();
    EXPECT_EQ(made.refs_, 0u);
}

TEST(MessageLogLinkTest, AHookedLogTakesTheRowsAndIsLetGo) {
    RowLog hooked;
    int attempts = 0;
    MessageLogLink link([&](ComPtr<IMessageLog>*) {
        ++attempts;
        return E_FAIL;
    });
    link.Hook(&hooked);
    link.Add(2, 1, 1, 910, "lost");
    EXPECT_EQ(hooked.Rows(), 1u);
    EXPECT_EQ(attempts, 0);
    link.Release();
    EXPECT_EQ(hooked.refs_, 0u);
}

} // namespace
} // namespace tq::model_core
