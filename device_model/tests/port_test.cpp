// The port object on a fake engine that the test drives as the engine's worker would:
// overlapping probes, a waiter overtaken by another probe, and a probe racing the port's
// close.
#include "error_text.h"
#include "port/port.h"
#include "root/root.h"

#include "com/bstr.h"
#include "com/object.h"
#include "com/taskmem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace tq::device_model {
namespace {

using namespace std::chrono_literals;
using testing::ErrorDescription;

// An engine whose chain and line the test sets; callbacks come when the test sends them.
class FakeEngine final : public zelka::CZelkaMgrIF {
public:
    HRESULT StartLog() override { return S_OK; }
    HRESULT StopLog() override { return S_OK; }
    // Keeps the bare pointer, which ReportProbe later calls through. After Unadvise it is null, so
    // a test may report only while the port is still advised.
    HRESULT Advise(zelka::CZelkaMgrIFEvents* sink) override {
        sink_ = sink;
        return S_OK;
    }
    HRESULT Unadvise() override {
        sink_ = nullptr;
        return S_OK;
    }
    HRESULT PowerOn(SHORT) override { return S_OK; }
    HRESULT PowerOff() override { return S_OK; }
    // Frees nothing: the engine is a member of the fixture and outlives whoever releases it.
    HRESULT Release() override { return S_OK; }
    // Parks the caller inside the open for as long as holdOpen_ is set, so a test can run
    // something else meanwhile. The wait gives up mutex_, which lets ClosePort, IsOpen and
    // HoldOpen in during that time.
    HRESULT OpenPort(SHORT, LONG, char, LONG, LONG) override {
        std::unique_lock lock(mutex_);
        // Counted before the wait, so a test that sees the new count knows the caller has arrived
        // here, even though the open has not finished.
        ++openCalls_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !holdOpen_; });
        // Read after the hold ends, so the setting at the moment of release decides the result,
        // not the one at the call.
        if (!lineWorks_) {
            return E_FAIL;
        }
        open_ = true;
        return S_OK;
    }
    HRESULT ClosePort() override {
        std::lock_guard lock(mutex_);
        open_ = false;
        return S_OK;
    }
    // Only counts the request. No completion follows by itself; the test sends it with
    // ReportProbe, as often and as late as it likes.
    HRESULT Probe() override {
        std::lock_guard lock(mutex_);
        ++probes_;
        changed_.notify_all();
        return S_OK;
    }
    HRESULT DownloadTedsTemplates(LONG) override { return S_OK; }
    HRESULT DisableMonitoring(LONG) override { return S_OK; }
    HRESULT EnableMonitoring(LONG) override { return S_OK; }
    HRESULT StartMonitoring() override { return S_OK; }
    HRESULT StopMonitoring() override { return S_OK; }
    HRESULT GetConfiguration(LONG, zelka::tConfiguration**) override { return E_FAIL; }
    // Builds a new array with new strings on each call and hands both to the caller, as COM out
    // parameters require. With chain_ at 2 the entries carry 1000000 and 1000001.
    HRESULT GetAmplifiers(LONG* count, zelka::tAmplifierInfo** out) override {
        auto* infos = static_cast<zelka::tAmplifierInfo*>(
            CoTaskMemAlloc(sizeof(zelka::tAmplifierInfo) * static_cast<std::size_t>(chain_)));
        for (LONG i = 0; i < chain_; ++i) {
            infos[i] = {1, 1000000 + i, SysAllocString(u"Zelka")};
        }
        *count = chain_;
        *out = infos;
        return S_OK;
    }
    HRESULT GetQueryAnswers(LONG, LONG* count, zelka::tQueryAnswer** out) override {
        *count = 0;
        *out = nullptr;
        return S_OK;
    }
    HRESULT GetAmplifierCount(LONG* count) override {
        *count = chain_;
        return S_OK;
    }
    HRESULT IsAmplifierOnline(LONG, LONG* online) override {
        *online = 1;
        return S_OK;
    }
    HRESULT SendQuery(LONG, LONG, BSTR) override { return S_OK; }
    HRESULT SendCommand(LONG, LONG, BSTR, VARIANT, BSTR) override { return S_OK; }

    // The worker's report of a finished discovery.
    HRESULT ReportProbe() { return sink_.load()->ProbeCompleted(); }
    // The counter comes by reference because it is read again at each wake-up, under mutex_; pass
    // only a field that is changed under that mutex. Returns false after 30 seconds, so a missing
    // call fails the test instead of hanging it.
    bool WaitFor(int& counter, int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return counter >= n; });
    }
    void HoldOpen(bool hold) {
        std::lock_guard lock(mutex_);
        holdOpen_ = hold;
        changed_.notify_all();
    }
    // Wakes nobody, since no wait depends on this flag.
    void SetLineWorks(bool works) {
        std::lock_guard lock(mutex_);
        lineWorks_ = works;
    }
    bool IsOpen() {
        std::lock_guard lock(mutex_);
        return open_;
    }

    LONG chain_ = 2;
    // The counters are public so that tests can hand them to WaitFor; they change only under
    // mutex_.
    int probes_ = 0;
    int openCalls_ = 0;

private:
    // Atomic because Advise and Unadvise set it without taking mutex_, possibly on another thread
    // than the one reporting.
    std::atomic<zelka::CZelkaMgrIFEvents*> sink_{nullptr};
    std::mutex mutex_;
    // Shared by waits on the counters and on the hold, hence notify_all: a single wake-up could go
    // to a waiter whose condition has not changed.
    std::condition_variable changed_;
    bool holdOpen_ = false;
    bool lineWorks_ = true;
    bool open_ = false;
};

// The factory is a plain function with no context argument, so it finds the fixture's engine
// through this global.
FakeEngine* g_engine = nullptr;

HRESULT CreateFakeEngine(zelka::CZelkaMgrIF** out) {
    *out = g_engine;
    return S_OK;
}

// A message log that forgets its rows (the root would look for the registered one).
class NoLog final : public IMessageLog {
public:
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = this;
        return S_OK;
    }
    // Fixed counts: the log lives in the fixture and is never deleted by a release.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT MakeVisible() override { return S_OK; }
    HRESULT AddEvent(LONG, LONG, LONG, LONG, BSTR) override { return S_OK; }
};

class PortTest : public ::testing::Test {
protected:
    static constexpr LONG kNumber = 7;

    // The log and the factory are hooked before any test adds a port, so each port gets the fake
    // engine.
    void SetUp() override {
        g_engine = &engine_;
        tq::com::ComObject<CTQCondAmpRC>* root = nullptr;
        ASSERT_EQ(tq::com::ComObject<CTQCondAmpRC>::CreateInstance(&root), S_OK)
            << ErrorDescription();
        root_.attach(root);
        root_->HookMessageLog(&log_);
        root_->UseEngineFactory(&CreateFakeEngine);
    }
    // The root goes first, while the engine and the log it was given still exist.
    void TearDown() override {
        root_ = nullptr;
        g_engine = nullptr;
    }

    // Uses EXPECT because the ASSERT macros need a function returning void; after a failure the
    // returned pointer may be null.
    ComPtr<IPort> AddPort() {
        EXPECT_EQ(root_->AddPort(kNumber), S_OK) << ErrorDescription();
        ComPtr<IPort> port;
        EXPECT_EQ(root_->get_Port(kNumber, port.put()), S_OK);
        return port;
    }
    static ComPtr<IAmplifier> AmplifierOf(IPort* port, LONG amp) {
        ComPtr<IAmplifier> amplifier;
        EXPECT_EQ(port->get_Amplifier(amp, amplifier.put()), S_OK);
        return amplifier;
    }
    static bool Online(IAmplifier* amplifier) {
        VARIANT_BOOL online = VARIANT_FALSE;
        EXPECT_EQ(amplifier->get_IsOnline(&online), S_OK);
        return online != VARIANT_FALSE;
    }

    FakeEngine engine_;
    NoLog log_;
    // Declared last so that it is destroyed before log_ and engine_.
    ComPtr<tq::com::ComObject<CTQCondAmpRC>> root_;
};

// Two probes asked for at once: the engine reports twice with no client probe between;
// the amplifiers of the first report let go of the port.
TEST_F(PortTest, OverlappingProbesLeaveNoOldAmplifierOnTheChain) {
    ComPtr<IPort> port = AddPort();
    ASSERT_EQ(port->Probe(VARIANT_FALSE), S_OK);
    ASSERT_EQ(port->Probe(VARIANT_FALSE), S_OK);
    ASSERT_EQ(engine_.ReportProbe(), S_OK);
    ComPtr<IAmplifier> first = AmplifierOf(port.get(), 2);
    ASSERT_TRUE(first);
    EXPECT_TRUE(Online(first.get()));

    ASSERT_EQ(engine_.ReportProbe(), S_OK);
    ComPtr<IAmplifier> second = AmplifierOf(port.get(), 2);
    ASSERT_TRUE(second);
    // Holding the first amplifier keeps its address from being reused, so different pointers
    // really mean different objects.
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(Online(second.get()));
    EXPECT_FALSE(Online(first.get())) << "the replaced amplifier still holds chain number 2";
    ComPtr<IPort> held;
    EXPECT_EQ(first->get_Port(held.put()), S_FALSE) << "the replaced amplifier still has the port";
}

TEST_F(PortTest, AWaiterOvertakenByAnotherProbeIsNotToldItCompleted) {
    ComPtr<IPort> port = AddPort();
    auto waiting = std::async(std::launch::async, [&] {
        const HRESULT hr = port->Probe(VARIANT_TRUE);
        // Fetched on the thread that made the call, since COM keeps error information per thread.
        return std::make_pair(hr, ErrorDescription());
    });
    // Without this the second probe could begin first, and the waiter would then be the one
    // overtaking. The engine never reports here, so being overtaken is what should end the wait.
    ASSERT_TRUE(engine_.WaitFor(engine_.probes_, 1));
    ASSERT_EQ(port->Probe(VARIANT_FALSE), S_OK);
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    const auto [hr, description] = waiting.get();
    EXPECT_EQ(hr, E_ABORT);
    EXPECT_NE(description.find("another probe began"), std::string::npos) << description;
}

// A probe opens a line that never opened while the port is being removed: the line is
// closed when both are done, not left open until the engine goes.
TEST_F(PortTest, AProbeRacingTheCloseLeavesTheLineClosed) {
    // The open made while adding the port fails, which leaves the line for the later probe to
    // open.
    engine_.SetLineWorks(false);
    ComPtr<IPort> port = AddPort();
    ASSERT_FALSE(engine_.IsOpen());
    engine_.SetLineWorks(true);
    engine_.HoldOpen(true);
    auto probing = std::async(std::launch::async, [&] { return port->Probe(VARIANT_FALSE); });
    // The first open came from adding the port; the second shows that the probe is now parked
    // inside OpenPort.
    ASSERT_TRUE(engine_.WaitFor(engine_.openCalls_, 2));
    auto removing = std::async(std::launch::async, [&] { return root_->RemovePort(kNumber); });
    // Either order of the two is right; this gives the removal time to get ahead.
    removing.wait_for(200ms);
    engine_.HoldOpen(false);
    // The result is ignored, because the probe may succeed or fail depending on which side got
    // ahead.
    probing.get();
    EXPECT_EQ(removing.get(), S_OK);
    EXPECT_FALSE(engine_.IsOpen()) << "the probe reopened the line of a closed port";
}

} // namespace
} // namespace tq::device_model
