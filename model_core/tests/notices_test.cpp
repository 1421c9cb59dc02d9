// Notices gathered under a lock fire after it, in order, also after a failed body.
#include "model_core/notices.h"

#include "com/unknown.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace tq::model_core {
namespace {

// Checks that notices added inside a RunLocked body reach their sink in the order added, after the
// lock is let go, and which result the caller gets. Sink shares the test's mutex and probes it on
// each call, so its seen list records both the order and the state of the lock. Its reference
// counts are fixed numbers, because the tests keep it on the stack.
class Sink : public IUnknown {
public:
    explicit Sink(std::mutex& lock) : lock_(lock) {}
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Changed(LONG id) {
        // Would fail if the lock were still held by the firing thread.
        const bool free = lock_.try_lock();
        if (free) {
            lock_.unlock();
        }
        // A taken lock shows as a negated id, such as -503 for 503. The id is recorded before the
        // result is chosen, so a failing notice appears in the list too.
        seen.push_back(free ? id : -id);
        return id == failing ? E_FAIL : S_OK;
    }
    std::vector<LONG> seen;
    LONG failing = 0;

private:
    std::mutex& lock_;
};

using TestNotices = Notices<Sink, &Sink::Changed>;

TEST(NoticesTest, FiredInOrderAfterTheLockWasLetGo) {
    std::mutex lock;
    Sink sink(lock);
    EXPECT_EQ(RunLocked<TestNotices>(lock,
                                     [&](TestNotices& notices) {
                                         notices.Add(&sink, 503);
                                         notices.Add(&sink, 401);
                                         return S_OK;
                                     }),
              S_OK);
    // 503 comes before 401, so delivery sorted by ascending id would fail here as well.
    EXPECT_EQ(sink.seen, (std::vector<LONG>{503, 401}));
}

TEST(NoticesTest, AFailedBodyStillFiresAndItsFailureWins) {
    std::mutex lock;
    Sink sink(lock);
    sink.failing = 401;
    EXPECT_EQ(RunLocked<TestNotices>(lock,
                                     [&](TestNotices& notices) -> HRESULT {
                                         notices.Add(&sink, 503);
                                         // The lambda names its return type because a body that
                                         // only throws would otherwise deduce void.
                                         throw ComError(E_INVALIDARG);
                                     }),
              E_INVALIDARG);
    EXPECT_EQ(sink.seen, (std::vector<LONG>{503}));
    // The first failing notice ends the firing and is the result.
    EXPECT_EQ(RunLocked<TestNotices>(lock,
                                     [&](TestNotices& notices) {
                                         notices.Add(&sink, 401);
                                         notices.Add(&sink, 500);
                                         return S_OK;
                                     }),
              E_FAIL);
    // The list still holds 503 from the first run; 401 is added although it fails, and 500 is not
    // delivered.
    EXPECT_EQ(sink.seen, (std::vector<LONG>{503, 401}));
}

} // namespace
} // namespace tq::model_core
