// The port's hold on the real engine over a pseudo-terminal: callbacks pass through while
// it holds the engine and none after it let go.
#include "chain_fixture.h"
#include "port/zelka_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tq::device_model::test {
namespace {

using zelka::CZelkaMgrIFEvents;
using zelka::tPeakLevel;

// Drives an EngineBinding through Create, Attach, Open and Detach and watches what reaches the
// attached target. CountingTarget sorts the engine's callbacks into three counters, and Count
// wakes the test thread that sleeps in WaitFor. The first test compares the totals before and
// after Detach, and the second detaches after an Open that failed.
class CountingTarget : public CZelkaMgrIFEvents {
public:
    HRESULT ProbeCompleted() override { return Count(probes_); }
    HRESULT CommandCompleted(LONG, LONG, BSTR, BOOL) override { return Count(other_); }
    HRESULT QueryCompleted(LONG, LONG, BSTR, BOOL) override { return Count(other_); }
    HRESULT ErrorReported(LONG, LONG, BSTR) override { return Count(other_); }
    HRESULT MeasurementStatus(LONG, LONG, LONG) override { return Count(other_); }
    HRESULT DeviceStatus(LONG, LONG) override { return Count(other_); }
    HRESULT PeakLevels(LONG, tPeakLevel* records) override {
        // The records are handed over with the call, so the receiver frees them.
        CoTaskMemFree(records);
        std::this_thread::sleep_for(5ms); // a callback still running when the port lets go
        return Count(peaks_);
    }

    // Returns at once if the count is already reached, and false after 30 seconds without it.
    bool WaitFor(std::atomic<int>& counter, int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return counter >= n; });
    }
    int Total() const { return probes_ + other_ + peaks_; }

    std::atomic<int> probes_{0};
    std::atomic<int> other_{0};
    std::atomic<int> peaks_{0};

private:
    HRESULT Count(std::atomic<int>& counter) {
        {
            // The counter is atomic, yet it is raised under the mutex: otherwise a waiter between
            // testing its condition and falling asleep would miss the notification.
            std::lock_guard lock(mutex_);
            ++counter;
        }
        changed_.notify_all();
        return S_OK;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
};

TEST(EngineBindingTest, NoCallbackReachesThePortAfterItLetGo) {
    PrivateHome home;
    SimulatedChain chain(sim::ZelkaChainOptions::Uniform(2, {"CC1", "P1"}));
    chain.Chain().SetPeakLevel(1, 1, 120);
    CountingTarget target;
    EngineBinding binding(&CreateZelkaPort);
    ASSERT_EQ(binding.Create(), S_OK);
    ASSERT_EQ(binding.Attach(&target), S_OK);
    ASSERT_EQ(binding.Open(static_cast<SHORT>(chain.PortNumber())), S_OK);
    EXPECT_TRUE(binding.IsOpen());
    // Kept as a plain pointer because it is used once more after Detach.
    zelka::CZelkaMgrIF* engine = binding.Engine();
    engine->PowerOn(1);
    ASSERT_EQ(engine->Probe(), S_OK);
    ASSERT_TRUE(target.WaitFor(target.probes_, 1));
    ASSERT_EQ(engine->EnableMonitoring(0), S_OK);
    ASSERT_EQ(engine->StartMonitoring(), S_OK);
    // Several peak callbacks must have arrived first, so that Detach meets an engine that is
    // really polling.
    ASSERT_TRUE(target.WaitFor(target.peaks_, 3));

    binding.Detach();
    EXPECT_EQ(engine->SendQuery(1, 0, Bstr("R_W").get()), E_UNEXPECTED) << "closed, not freed";
    // Read after Detach has returned: a callback still in its 5 ms sleep would raise the total
    // during the 300 ms pause and fail the test.
    const int seen = target.Total();
    const std::size_t lines = chain.LogSize();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(target.Total(), seen);
    EXPECT_EQ(chain.LogSize(), lines) << "the worker went on polling after ClosePort";
    binding.Detach(); // a second time does nothing
}

TEST(EngineBindingTest, ALineThatCannotOpenIsKnownAndStillLetGoCleanly) {
    PrivateHome home;
    CountingTarget target;
    EngineBinding binding(&CreateZelkaPort);
    ASSERT_EQ(binding.Create(), S_OK);
    ASSERT_EQ(binding.Attach(&target), S_OK);
    EXPECT_NE(binding.Open(250), S_OK); // no such port in the private serial-port list
    EXPECT_FALSE(binding.IsOpen());
    // The target was attached before Open failed, so there is still something to let go.
    binding.Detach();
}

} // namespace
} // namespace tq::device_model::test
