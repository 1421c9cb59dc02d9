/*
 * Tests how an engine stops, reopens and ends while its worker thread is busy, blocked or cut off
 * from the line. Apart from the log test, the tests start a simulated chain and open the engine on
 * its port, then drive it through Engine() and watch it through the events that Sink() records.
 * Handlers set with OnEvent run on the engine's worker, so a call they make into the engine must
 * not wait for that same thread. Where a test ends the engine itself, it empties engine_ so that
 * nothing later uses the dead pointer.
 */
#include "engine_harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <ostream>
#include <sys/stat.h>
#include <thread>
#include <type_traits>

namespace tq::zelka::test {
namespace {

class Lifecycle : public testing::Test, public EngineFixture {};

// Each Query completion fetches the answers, perhaps queues another query, and tries to close the
// port, all on the worker. As asked goes 1, 2, 3, only the first two completions send again, so
// together with the query from the test body exactly three complete.
TEST_F(Lifecycle, CallbacksMayCallBackIntoTheEngine) {
    StartChain(sim::ZelkaChainOptions::Uniform(1));
    OpenAndProbe();
    std::atomic<int> answered{0};
    std::atomic<int> asked{0};
    Sink().OnEvent([&](const Event& event) {
        if (event.kind != Event::Query) {
            return;
        }
        LONG count = 0;
        tQueryAnswer* answers = nullptr;
        // SUCCEEDED accepts S_FALSE as well as S_OK. The returned block belongs to the caller, who
        // frees it with the count it came with.
        if (SUCCEEDED(Engine().GetQueryAnswers(event.amp, &count, &answers))) {
            FreeQueryAnswers(answers, count);
            ++answered;
        }
        if (++asked < 3) {
            Bstr keyword("BAT");
            Engine().SendQuery(event.amp, 0, keyword.get());
        }
        EXPECT_EQ(Engine().ClosePort(), E_UNEXPECTED) << "a worker cannot wait for itself";
    });
    Bstr keyword("BAT");
    ASSERT_EQ(Engine().SendQuery(1, 0, keyword.get()), S_OK);
    ASSERT_TRUE(Sink().WaitFor(Event::Query, 3));
    // WaitFor may see the third event before its handler has raised answered, so this polls for
    // it, at most 400 times 50 ms, or 20 s.
    for (int i = 0; i < 400 && answered < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(answered.load(), 3);
    // The handler captures locals by reference and has to be gone before they go out of scope.
    Sink().OnEvent(nullptr);
}

// ClosePort ends the worker in every state, without the long stop bound.
struct CloseRow {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its
    // raw bytes.
    friend void PrintTo(const CloseRow& row, std::ostream* os) { *os << row.name; }
    // Runs between opening the port and the first ClosePort, and takes the fixture so that a row
    // can use the engine, the sink and the chain.
    std::function<void(Lifecycle&)> reach;
};

class CloseInState : public Lifecycle, public testing::WithParamInterface<CloseRow> {};

// S_OK means that the worker really ended; an abandoned one gives S_FALSE. The second close finds
// nothing open, and the reopening on the same engine shows that the port was given back.
TEST_P(CloseInState, ReturnsOkAndTheEngineOpensAgain) {
    StartChain(sim::ZelkaChainOptions::Uniform(2));
    OpenEngine();
    GetParam().reach(*this);
    EXPECT_EQ(Engine().ClosePort(), S_OK);
    EXPECT_EQ(Engine().ClosePort(), E_UNEXPECTED);
    ASSERT_EQ(Engine().OpenPort(static_cast<SHORT>(Pty().PortNumber()), 9600, 'n', 8, 1), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Table, CloseInState,
                         testing::Values(CloseRow{"Idle", [](Lifecycle&) {}},
                                         CloseRow{"ProbeRequested",
                                                  [](Lifecycle& f) {
                                                      f.Engine().PowerOn(1);
                                                      f.Engine().Probe();
                                                  }},
                                         CloseRow{"Discovering",
                                                  [](Lifecycle& f) {
                                                      f.Engine().PowerOn(1);
                                                      f.Engine().Probe();
                                                      // Waits for an address query on the wire, so the
                                                      // close falls into the discovery itself; the row
                                                      // before closes straight after Probe was requested.
                                                      f.WaitForLine("ZELKA00 IDNUMTE01");
                                                  }},
                                         CloseRow{"Running",
                                                  [](Lifecycle& f) {
                                                      f.Engine().PowerOn(1);
                                                      f.Engine().Probe();
                                                      f.Sink().WaitFor(Event::Probe);
                                                  }},
                                         CloseRow{"Monitoring",
                                                  [](Lifecycle& f) {
                                                      f.Engine().PowerOn(1);
                                                      f.Engine().Probe();
                                                      f.Sink().WaitFor(Event::Probe);
                                                      f.Engine().StartMonitoring();
                                                      f.WaitForLine("ZELKA02 I_C_1:M_S_E 31");
                                                  }},
                                         CloseRow{"TemplateDownload",
                                                  [](Lifecycle& f) {
                                                      f.Engine().PowerOn(1);
                                                      f.Engine().Probe();
                                                      f.Sink().WaitFor(Event::Probe);
                                                      f.Engine().DownloadTedsTemplates(0);
                                                  }},
                                         CloseRow{"SilentChain",
                                                  [](Lifecycle& f) {
                                                      // Both amplifiers are muted before Probe, so the
                                                      // close comes while the worker deals with a chain
                                                      // that does not answer.
                                                      f.Chain().SetSilent(1, true);
                                                      f.Chain().SetSilent(2, true);
                                                      f.Engine().Probe();
                                                      f.WaitForLine("ZELKA00 IDRESET");
                                                  }}),
                         [](const auto& info) { return info.param.name; });

static_assert(!std::is_destructible_v<CZelkaMgrIF>, "clients end an engine by Release only");

// Holds the worker in a callback for longer than the stop bound, lowered here to 300 ms before the
// engine opens. ClosePort then gives up with S_FALSE, Unadvise still waits for the callback, and
// the worker ends by itself after the gate opens.
TEST_F(Lifecycle, ACallbackBlockedPastTheStopBoundIsAbandoned) {
    ::setenv("TQ_ZELKA_STOP_BOUND_MS", "300", 1);
    StartChain(sim::ZelkaChainOptions::Uniform(1));
    OpenAndProbe();
    // The mutex guards open, which the wait predicate tests, so a notify that comes before the
    // wait is not lost. The test reads left without the lock, hence the atomic.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        std::atomic<bool> left{false};
    };
    Gate gate;
    std::atomic<bool> blocked{false};
    Sink().OnEvent([&](const Event& event) {
        // exchange returns the previous value, so only the first Command event blocks and later
        // ones pass.
        if (event.kind == Event::Command && !blocked.exchange(true)) {
            std::unique_lock lock(gate.mutex);
            gate.opened.wait(lock, [&] { return gate.open; });
            gate.left = true;
        }
    });
    Bstr keyword("D_B_L");
    ASSERT_EQ(Engine().SendCommand(1, 0, keyword.get(), Variant("O"), nullptr), S_OK);
    ASSERT_TRUE(Sink().WaitFor(Event::Command));
    EXPECT_EQ(Engine().ClosePort(), S_FALSE);
    // The sink is still in use: Unadvise returns only once the callback left it.
    auto unadvised = std::async(std::launch::async, [this] { return Engine().Unadvise(); });
    // A timeout is the expected result here. Unadvise runs on a thread of its own because this one
    // must stay free to open the gate.
    EXPECT_EQ(unadvised.wait_for(300ms), std::future_status::timeout);
    {
        std::lock_guard lock(gate.mutex);
        gate.open = true;
    }
    gate.opened.notify_all();
    ASSERT_EQ(unadvised.wait_for(20s), std::future_status::ready);
    // The handler sets left before it returns, so false here would mean that Unadvise came back
    // too early.
    EXPECT_TRUE(gate.left);
    EXPECT_EQ(Engine().Release(), S_OK);
    engine_ = nullptr;
    EXPECT_TRUE(WaitUntilNoWorker()) << "the abandoned worker ends once it leaves the callback";
    Sink().OnEvent(nullptr);
    ::unsetenv("TQ_ZELKA_STOP_BOUND_MS");
}

TEST_F(Lifecycle, ReleaseFromInsideACallbackLetsTheWorkerUnwind) {
    StartChain(sim::ZelkaChainOptions::Uniform(1));
    OpenAndProbe();
    std::promise<void> done;
    Sink().OnEvent([&](const Event& event) {
        if (event.kind == Event::Command && engine_ != nullptr) {
            // Emptied before the engine ends: a further Command event then fails the null test and
            // cannot call set_value twice, which would throw.
            CZelkaMgrIF* engine = std::exchange(engine_, nullptr);
            EXPECT_EQ(engine->Unadvise(), S_OK) << "from inside a callback: no wait for itself";
            EXPECT_EQ(engine->Release(), S_OK);
            done.set_value();
        }
    });
    Bstr keyword("D_B_L");
    ASSERT_EQ(Engine().SendCommand(1, 0, keyword.get(), Variant("O"), nullptr), S_OK);
    EXPECT_EQ(done.get_future().wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(WaitUntilNoWorker()) << "the worker ends when the callback returns";
    Sink().OnEvent(nullptr);
}

TEST_F(Lifecycle, TheLineClosingGivesErrorsNotASpin) {
    StartChain(sim::ZelkaChainOptions::Uniform(1));
    OpenAndProbe();
    // Drops earlier events, so the wait and the count below see only errors recorded from here on.
    Sink().Clear();
    Pty().CloseLine();
    ASSERT_TRUE(Sink().WaitUntil([](const std::vector<Event>& events) {
        return std::any_of(events.begin(), events.end(),
                           [](const Event& e) { return e.kind == Event::Error && e.code == 908; });
    }));
    // A failed round rests 100 ms: some ten sleeps a second, little work each time.
    const auto usage = WorkerUsageOver(1000ms);
    ASSERT_TRUE(usage.has_value());
    // A worker looping without rest would use nearly the whole 1000 ms; a quarter of it is the
    // limit.
    EXPECT_LT(usage->cpu, 250ms);
    // About ten sleeps are expected, so 100 leaves tenfold room and still catches rests of under
    // 10 ms.
    EXPECT_LT(usage->sleeps, 100);
    std::size_t exceptions = 0;
    for (const Event& event : Sink().Events(Event::Error)) {
        exceptions += event.code == 908 ? 1 : 0;
    }
    EXPECT_EQ(exceptions, 1u) << "one report for a lasting fault";
    EXPECT_EQ(Engine().ClosePort(), S_OK);
}

TEST_F(Lifecycle, ReleaseOfAnOpenEngineClosesThePort) {
    StartChain(sim::ZelkaChainOptions::Uniform(1));
    OpenAndProbe();
    // No ClosePort comes first, so Release has to free the port itself or the second engine could
    // not open it.
    EXPECT_EQ(Engine().Release(), S_OK);
    engine_ = nullptr;
    // The port can be opened again by another engine.
    OpenEngine();
}

// A directory under the log file's name makes the creation fail whatever rights the test runs
// with. The port is never opened: StartLog and its error event need only a created engine and an
// advised sink.
TEST_F(Lifecycle, StartLogRaises909WhenTheFileCannotBeMade) {
    const std::string blocked = Home() + "/TQ_STATE_DIR/ZelkaLogFile.txt";
    ::mkdir(blocked.c_str(), 0700); // a folder in the file's place
    ASSERT_EQ(CreateZelkaPort(&engine_), S_OK);
    Engine().Advise(&Sink());
    EXPECT_EQ(Engine().StartLog(), E_FAIL);
    auto errors = Sink().Events(Event::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 909);
    EXPECT_NE(errors[0].text.find(blocked), std::string::npos) << errors[0].text;
}

} // namespace
} // namespace tq::zelka::test
