/*
 * Runs a CZelkaMgr engine over a pseudo-terminal against a simulated amplifier chain and checks
 * both ends: the events the engine reports and the lines the simulator logs. A settings file
 * written during static initialization shortens the waits. Each test calls Start, which builds
 * chain, port and engine in that order and returns after the first probe event; TearDown then
 * closes and releases the engine. Events land in a mutex-guarded list the test thread can wait on,
 * so the log is read after the event that ends the step.
 */
#include "rv40_mgr.h"

#include "simulator/pty_simulator.h"
#include "simulator/rv40_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tq::rv40 {
namespace {

using namespace std::chrono_literals;

// Short waits for the rounds; the echo and answer time-outs keep a margin for a loaded
// machine and the sanitizer builds.
const bool kTimings = [] {
    const char* base = std::getenv("TMPDIR");
    std::string folder =
        std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/tq-rv40-round-XXXXXX";
    // mkdtemp writes the final name over the six X in place, hence the mutable folder.data(). On
    // failure no environment variable has been changed yet.
    if (::mkdtemp(folder.data()) == nullptr) {
        return false;
    }
    for (const char* name : {"TQ_REGISTRY_DIR", "TQ_STATE_DIR", "TQ_DATA_DIR"}) {
        const std::string sub = folder + "/" + name;
        ::mkdir(sub.c_str(), 0700);
        ::setenv(name, sub.c_str(), 1);
    }
    std::FILE* file = std::fopen((folder + "/TQRv40Comm.cfg").c_str(), "w");
    // The single retry matters to the tests: a line without an answer goes out twice, and the
    // count in the empty chain test rests on it.
    std::fputs("idle delay=20\nwait after power on=10\nzelka delay=0\nwait after time out=20\n"
               "echotimeout=250\ncharacter delay=1\nquerytimeout=400\nquerytimeoutshort=300\n"
               "round delay=0\npower on delay=10\nwait after power off=30\naddress delay=1\n"
               "numberofretries=1\n",
               file);
    std::fclose(file);
    ::setenv("TQ_CONFIG_DIR", folder.c_str(), 1);
    return true;
}();

struct Seen {
    std::string what; // "probe", "command 2 A_F 1", "error 1 910", ...
};

// Flattens each callback to one line of text, so tests compare strings. Amplifier 2 completing A_F
// with ok = 1 becomes "command 2 A_F 1"; ok is printed as a number, not as true or false.
class Recorder : public CZelkaMgrIFEvents {
public:
    HRESULT ProbeCompleted() override { return Add("probe"); }
    HRESULT CommandCompleted(LONG amp, LONG, BSTR keyword, BOOL ok) override {
        return Add("command " + std::to_string(amp) + " " + Utf8FromBstr(keyword) + " " +
                   std::to_string(ok));
    }
    HRESULT QueryCompleted(LONG amp, LONG, BSTR keyword, BOOL ok) override {
        return Add("query " + std::to_string(amp) + " " + Utf8FromBstr(keyword) + " " +
                   std::to_string(ok));
    }
    HRESULT ErrorReported(LONG amp, LONG code, BSTR) override {
        return Add("error " + std::to_string(amp) + " " + std::to_string(code));
    }
    HRESULT AllOverload(LONG amp, LONG, LONG) override {
        return Add("overload " + std::to_string(amp));
    }
    HRESULT DeviceStatus(LONG amp, LONG status) override {
        return Add("device " + std::to_string(amp) + " " + std::to_string(status));
    }
    // Searches everything recorded since construction and consumes nothing: an event that came
    // before the call counts at once, and waiting for a second equal event needs count = 2.
    // Returns false after 30 seconds.
    bool WaitFor(const std::string& what, std::size_t count = 1) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] {
            return static_cast<std::size_t>(std::count(seen_.begin(), seen_.end(), what)) >= count;
        });
    }
    std::size_t Count(const std::string& what) {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count(seen_.begin(), seen_.end(), what));
    }

private:
    HRESULT Add(std::string what) {
        std::lock_guard lock(mutex_);
        seen_.push_back(std::move(what));
        changed_.notify_all();
        return S_OK;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> seen_;
};

class Rv40Round : public testing::Test {
protected:
    // The sink is advised before the port opens, so the probe event cannot be missed. That event
    // also comes for an empty chain, so Start(0) returns the same way.
    void Start(std::size_t amplifiers) {
        chain_ = std::make_shared<sim::Rv40Chain>(sim::Rv40ChainOptions::Uniform(amplifiers));
        sim::PtyOptions options;
        options.registerPort = true;
        pty_ = std::make_unique<sim::PtySimulator>(chain_, options);
        engine_ = CZelkaMgr::Create();
        engine_->Advise(&sink_);
        ASSERT_EQ(engine_->OpenPort(static_cast<SHORT>(pty_->PortNumber()), 9600, 'n', 8, 1), S_OK);
        ASSERT_EQ(engine_->PowerOn(1), S_OK);
        ASSERT_EQ(engine_->Probe(), S_OK);
        ASSERT_TRUE(sink_.WaitFor("probe"));
    }
    // The engine is still null when Start was not reached. The sink is a member and outlives this
    // call, so it exists until Unadvise has run.
    void TearDown() override {
        if (engine_ != nullptr) {
            EXPECT_EQ(engine_->ClosePort(), S_OK);
            engine_->Unadvise();
            engine_->Release();
        }
    }
    std::vector<std::string> Received() const {
        std::vector<std::string> lines;
        for (const sim::LogEntry& entry : pty_->Log().Snapshot()) {
            if (entry.direction == sim::Direction::Received) {
                lines.push_back(entry.text);
            }
        }
        return lines;
    }
    // The last 40 lines for a failure message: with 50 lines it starts at index 10. The size test
    // keeps the unsigned subtraction from wrapping for a shorter log.
    std::string Tail() const {
        auto lines = Received();
        std::string text;
        for (std::size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) {
            text += lines[i] + " | ";
        }
        return text;
    }
    std::size_t Sent(const std::string& line) const {
        auto lines = Received();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }

    std::shared_ptr<sim::Rv40Chain> chain_;
    std::unique_ptr<sim::PtySimulator> pty_;
    CZelkaMgr* engine_ = nullptr;
    Recorder sink_;
};

TEST_F(Rv40Round, ThreeAmplifiersAreFoundAndIdentified) {
    Start(3);
    LONG count = 0;
    ASSERT_EQ(engine_->GetAmplifierCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    tAmplifierInfo* infos = nullptr;
    ASSERT_EQ(engine_->GetAmplifiers(&count, &infos), S_OK);
    EXPECT_EQ(Utf8FromBstr(infos[2].type), "TQRv40A");
    EXPECT_EQ(infos[2].id, 1000003);
    // The caller gives the array back with the count it came with, so count must not be reused
    // before this.
    FreeAmplifierInfos(infos, count);
    tConfiguration* configuration = nullptr;
    EXPECT_EQ(engine_->GetConfiguration(2, &configuration), S_OK);
    FreeConfiguration(configuration);
    EXPECT_EQ(Sent("REM O"), 0u) << "no remote line in this family";
    EXPECT_TRUE(sink_.WaitFor("overload 3")) << "every idle poll asks for the overloads";
}

TEST_F(Rv40Round, ABroadcastGoesOutOnceAndCompletesPerAmplifier) {
    Start(3);
    Bstr keyword("A_F");
    // The line expected below shows what the two negative numbers become: -2 addresses ZELKAAL and
    // -1 selects A_A_C.
    ASSERT_EQ(engine_->SendCommand(-2, -1, keyword.get(), Variant("N_A_F_M"), nullptr), S_OK);
    for (const char* done : {"command 1 A_F 1", "command 2 A_F 1", "command 3 A_F 1"}) {
        EXPECT_TRUE(sink_.WaitFor(done)) << done << Tail();
    }
    // Counted after all three completions, so a repetition or a separate line per amplifier would
    // already be in the log.
    EXPECT_EQ(Sent("ZELKAAL A_A_C:A_F N_A_F_M"), 1u);
}

TEST_F(Rv40Round, PowerOffSwitchesTheChainOffFromTheLastAmplifier) {
    Start(2);
    ASSERT_EQ(engine_->PowerOff(), S_OK);
    ASSERT_TRUE(sink_.WaitFor("error 1 910"));
    auto lines = Received();
    auto second = std::find(lines.begin(), lines.end(), "ZELKA02 POW_O");
    ASSERT_NE(second, lines.end());
    ASSERT_NE(second + 1, lines.end());
    // The two lines must be neighbours: a repetition or a poll between them fails the test as much
    // as the wrong order does.
    EXPECT_EQ(*(second + 1), "ZELKA01 POW_O");
    LONG count = 0;
    EXPECT_EQ(engine_->GetAmplifierCount(&count), E_UNEXPECTED) << "idle again";
}

// Nothing answers, yet the probe ends with exactly one event and leaves the amplifier count
// unavailable, the same state as after PowerOff.
TEST_F(Rv40Round, AProbeOfAnEmptyChainEndsAfterTwoAttempts) {
    Start(0);
    // Two discoveries, each line with its one repetition.
    EXPECT_EQ(Sent("ZELKA00 IDRESET"), 4u);
    EXPECT_EQ(sink_.Count("probe"), 1u);
    LONG count = 0;
    EXPECT_EQ(engine_->GetAmplifierCount(&count), E_UNEXPECTED);
}

} // namespace
} // namespace tq::rv40
