// The engine binding on a fake engine: the factory, the line opened once and closed on
// Detach, and a line opening while the binding lets go.
#include "model_core/engine_binding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace tq::model_core {
namespace {

using namespace std::chrono_literals;

struct FakeEvents {
    virtual ~FakeEvents() = default;
};

// An engine that records what the binding asks of it and can hold OpenPort midway, so that a test
// decides when a line finishes opening. Its mutex guards the calls that arrive from two threads.
class FakeEngine {
public:
    HRESULT Advise(FakeEvents* sink) {
        std::lock_guard lock(mutex_);
        sink_ = sink;
        return S_OK;
    }
    HRESULT Unadvise() {
        std::lock_guard lock(mutex_);
        sink_ = nullptr;
        return S_OK;
    }
    HRESULT OpenPort(SHORT port, LONG baud, char parity, LONG dataBits, LONG stopBits) {
        std::unique_lock lock(mutex_);
        ++opening_;
        // Tells WaitOpening that a thread has arrived here. The wait that follows gives up the
        // mutex, which lets Hold(false) in to end it.
        changed_.notify_all();
        changed_.wait(lock, [&] { return !hold_; });
        // Port 3 with the default settings gives "3 9600n81": the parity is a char and is appended
        // as a letter, not as a number.
        settings_ = std::to_string(port) + " " + std::to_string(baud) + parity +
                    std::to_string(dataBits) + std::to_string(stopBits);
        open_ = works_;
        return works_ ? S_OK : E_FAIL;
    }
    HRESULT ClosePort() {
        std::lock_guard lock(mutex_);
        open_ = false;
        ++closes_;
        return S_OK;
    }
    // Only notes the call, since the tests keep the engine on the stack and look at it after the
    // binding has gone.
    HRESULT Release() {
        released_ = true;
        return S_OK;
    }

    // The count makes this work even if OpenPort was entered before the wait began; the 30 seconds
    // only bound a failing run.
    bool WaitOpening(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return opening_ >= n; });
    }
    void Hold(bool hold) {
        std::lock_guard lock(mutex_);
        hold_ = hold;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    FakeEvents* sink_ = nullptr;
    bool hold_ = false;
    bool works_ = true;
    bool open_ = false;
    bool released_ = false;
    int opening_ = 0;
    int closes_ = 0;
    std::string settings_;
};

// The factory is a plain function pointer and can carry no state, so each test puts its engine
// here before it calls Create.
FakeEngine* g_engine = nullptr;

HRESULT Create(FakeEngine** out) {
    *out = g_engine;
    return g_engine != nullptr ? S_OK : E_FAIL;
}

using Binding = EngineBinding<FakeEngine, FakeEvents>;

TEST(EngineBindingTest, CreatesAttachesOpensAndLetsGo) {
    FakeEngine engine;
    g_engine = &engine;
    FakeEvents sink;
    {
        // The inner scope ends the binding before the engine, so the Release made by its
        // destructor can be checked afterwards.
        Binding binding(&Create);
        EXPECT_EQ(binding.Attach(&sink), E_UNEXPECTED) << "before Create";
        ASSERT_EQ(binding.Create(), S_OK);
        EXPECT_EQ(binding.Engine(), &engine);
        ASSERT_EQ(binding.Attach(&sink), S_OK);
        EXPECT_EQ(engine.sink_, &sink);
        ASSERT_EQ(binding.Open(3), S_OK);
        EXPECT_TRUE(binding.IsOpen());
        EXPECT_EQ(engine.settings_, "3 9600n81");
        binding.Detach();
        // The second call finds detached_ set and returns at once, which is why closes_ is 1
        // below, and still no Release has been made.
        binding.Detach();
        EXPECT_EQ(engine.sink_, nullptr);
        EXPECT_FALSE(engine.open_);
        EXPECT_EQ(engine.closes_, 1);
        EXPECT_EQ(binding.Open(3), E_UNEXPECTED) << "a let-go binding opens no line";
        EXPECT_FALSE(engine.released_) << "the engine stays for late callers";
    }
    EXPECT_TRUE(engine.released_);
    g_engine = nullptr;
}

TEST(EngineBindingTest, AFailingFactoryOrLineIsTheResult) {
    g_engine = nullptr;
    Binding none(&Create);
    EXPECT_EQ(none.Create(), E_FAIL);
    // The failed factory left the engine pointer null, so Open refuses before it touches any
    // engine.
    EXPECT_EQ(none.Open(1), E_UNEXPECTED);
    Binding noFactory(nullptr);
    EXPECT_EQ(noFactory.Create(), E_FAIL);

    FakeEngine engine;
    engine.works_ = false;
    g_engine = &engine;
    Binding binding(&Create);
    ASSERT_EQ(binding.Create(), S_OK);
    EXPECT_EQ(binding.Open(250, 19200, 'e', 7, 2), E_FAIL);
    EXPECT_EQ(engine.settings_, "250 19200e72");
    EXPECT_FALSE(binding.IsOpen());
    // OpenPort returned E_FAIL, so open_ stayed false and Detach calls Unadvise without ClosePort.
    binding.Detach();
    EXPECT_EQ(engine.closes_, 0) << "a line that never opened is not closed";
    g_engine = nullptr;
}

// The line opens on one thread while another lets the binding go: whichever comes first,
// the line is closed when both are done.
TEST(EngineBindingTest, ALineOpeningWhileTheBindingLetsGoEndsClosed) {
    FakeEngine engine;
    g_engine = &engine;
    Binding binding(&Create);
    ASSERT_EQ(binding.Create(), S_OK);
    // Keeps OpenPort from returning, so the opening thread stays inside it with the binding's line
    // mutex held.
    engine.Hold(true);
    auto opening = std::async(std::launch::async, [&] { return binding.Open(4); });
    // Detach may start only once OpenPort is entered; an earlier Detach could make Open return
    // E_UNEXPECTED instead of S_OK.
    ASSERT_TRUE(engine.WaitOpening(1));
    auto detaching = std::async(std::launch::async, [&] { binding.Detach(); });
    // Gives Detach time to mark the binding detached and block on the line mutex. A slower start
    // changes nothing in the result, as Detach then finds the line already open and closes it.
    detaching.wait_for(100ms);
    engine.Hold(false);
    EXPECT_EQ(opening.get(), S_OK);
    // Waits for Detach to finish, so that open_ is read below after ClosePort has run.
    detaching.get();
    EXPECT_FALSE(engine.open_);
    g_engine = nullptr;
}

} // namespace
} // namespace tq::model_core
