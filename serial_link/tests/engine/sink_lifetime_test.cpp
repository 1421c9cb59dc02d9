#include "engine_harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace tq::zelka::test {
namespace {

class SinkLifetime : public testing::Test, public EngineFixture {};

// Every kind of callback, on the worker and on the calling thread, calls the engine back;
// none of them may find an engine lock held.
TEST_F(SinkLifetime, EveryCallbackMayCallTheEngine) {
    StartChain(sim::ZelkaChainOptions::Uniform(1, {"CC1", "CC1"}));
    std::mutex seenMutex;
    std::set<Event::Kind> seen;
    Sink().OnEvent([&](const Event& event) {
        LONG count = 0;
        LONG online = 0;
        Engine().GetAmplifierCount(&count);
        Engine().IsAmplifierOnline(1, &online);
        EXPECT_EQ(Engine().ClosePort(), E_UNEXPECTED) << "not open, or from the worker";
        Engine().StopLog();
        std::lock_guard lock(seenMutex);
        seen.insert(event.kind);
    });
    ASSERT_EQ(CreateZelkaPort(&engine_), S_OK);
    Engine().Advise(&Sink());
    // A failing OpenPort raises its 908 on this thread.
    EXPECT_EQ(Engine().OpenPort(250, 9600, 'n', 8, 1), E_FAIL);
    ASSERT_TRUE(Sink().WaitFor(Event::Error));
    ASSERT_EQ(Engine().OpenPort(static_cast<SHORT>(Pty().PortNumber()), 9600, 'n', 8, 1), S_OK);
    Engine().PowerOn(1);
    ASSERT_EQ(Engine().Probe(), S_OK);
    ASSERT_TRUE(Sink().WaitFor(Event::Probe, 1, 60s));
    Bstr query("BAT");
    ASSERT_EQ(Engine().SendQuery(1, 0, query.get()), S_OK);
    Bstr command("D_B_L");
    ASSERT_EQ(Engine().SendCommand(1, 0, command.get(), Variant("O"), nullptr), S_OK);
    Chain().QueueError(1, 150, "Command not allowed");
    Chain().AddMeasurementStatus(1, 1, 2);
    Chain().AddDeviceStatus(1, 2);
    ASSERT_EQ(Engine().EnableMonitoring(0), S_OK);
    ASSERT_EQ(Engine().StartMonitoring(), S_OK);
    Chain().SetPeakLevel(1, 1, -3);
    const std::set<Event::Kind> every = {Event::Probe,      Event::Command, Event::Query,
                                         Event::Error,      Event::Device,  Event::Peaks,
                                         Event::Measurement};
    EXPECT_TRUE(Sink().WaitUntil([&](const std::vector<Event>&) {
        std::lock_guard lock(seenMutex);
        return seen == every;
    }));
    // The hook's state lives in this body: the worker ends before it goes.
    CloseEngine();
    Sink().OnEvent(nullptr);
}

// A sink that keeps the worker inside its callbacks as long as it can.
class SlowSink : public RecordingSink {
public:
    explicit SlowSink(CZelkaMgrIF& engine) : engine_(engine) {}
    HRESULT QueryCompleted(LONG amp, LONG, BSTR, BOOL) override {
        calls_.fetch_add(1);
        std::this_thread::sleep_for(2ms);
        // Touched after the pause: a sink freed meanwhile is a use after free.
        lastAmp_ = amp;
        Bstr keyword("BAT");
        engine_.SendQuery(amp, 0, keyword.get());
        return S_OK;
    }
    int Calls() const { return calls_.load(); }

private:
    CZelkaMgrIF& engine_;
    std::atomic<int> calls_{0};
    std::atomic<LONG> lastAmp_{0};
};

TEST_F(SinkLifetime, ASinkMayBeFreedRightAfterUnadviseReturns) {
    StartChain(sim::ZelkaChainOptions::Uniform(1));
    OpenAndProbe();
    for (int round = 0; round < 5; ++round) {
        auto* sink = new SlowSink(Engine());
        ASSERT_EQ(Engine().Advise(sink), S_OK);
        Bstr keyword("BAT");
        ASSERT_EQ(Engine().SendQuery(1, 0, keyword.get()), S_OK);
        for (int i = 0; i < 2000 && sink->Calls() < 3; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_GE(sink->Calls(), 3);
        ASSERT_EQ(Engine().Unadvise(), S_OK);
        delete sink;
        // A callback still running would now touch the freed sink.
        std::this_thread::sleep_for(20ms);
    }
}

} // namespace
} // namespace tq::zelka::test
