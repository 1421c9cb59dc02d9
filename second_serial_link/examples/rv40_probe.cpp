// Probes a chain of second-family (sixteen-channel) amplifiers on one serial port, prints
// each amplifier's identity and configuration, then prints the overloads that the engine's
// poll reports for a few seconds:
//
//   rv40_probe <port number | device path> [seconds of polling, default 3]
//
// A device path is entered in the serial-port list first, as the programs see ports. The
// engine library is loaded by name, as a client that also uses the first family's engine
// must (both export CreateZelkaPort).

#include "registry/serial_ports.h"
#include "second_serial_link/rv40_mgr_if.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

using namespace tq::rv40;

namespace {

// Prints what the worker reports; overloads only when an amplifier's masks change.
class ReportSink : public CZelkaMgrIFEvents {
public:
    // Runs on the engine's worker thread while the main thread may be blocked in AwaitProbe. The
    // flag is set under the mutex so that the waiter cannot check it, miss the change and then
    // sleep through the notification.
    HRESULT ProbeCompleted() override {
        std::lock_guard lock(mutex_);
        probeDone_ = true;
        done_.notify_all();
        return S_OK;
    }
    HRESULT CommandCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) override {
        return Completed("command", amp, channel, keyword, ok);
    }
    HRESULT QueryCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) override {
        return Completed("query", amp, channel, keyword, ok);
    }
    HRESULT ErrorReported(LONG amp, LONG code, BSTR text) override {
        std::printf("amplifier %d reports error %d: %s", amp, code, Utf8FromBstr(text).c_str());
        return S_OK;
    }
    // Counts each answered poll but prints only changes. An amplifier's first masks are printed
    // even when both are zero, because try_emplace has just added them; the same pair again is
    // silent, and a following 0x0001 0x0000 is stored and printed.
    HRESULT AllOverload(LONG amp, LONG firstMask, LONG secondMask) override {
        std::lock_guard lock(mutex_);
        ++overloadPolls_;
        const std::pair<LONG, LONG> masks{firstMask, secondMask};
        auto [it, added] = masks_.try_emplace(amp, masks);
        if (added || it->second != masks) {
            it->second = masks;
            std::printf("amplifier %d overloads: 0x%04X 0x%04X\n", amp,
                        static_cast<unsigned>(firstMask), static_cast<unsigned>(secondMask));
        }
        return S_OK;
    }
    HRESULT DeviceStatus(LONG amp, LONG status) override {
        std::printf("amplifier %d device status 0x%02X\n", amp, static_cast<unsigned>(status));
        return S_OK;
    }

    // Returns true at once if the probe finished before the call, since the predicate is tested
    // before waiting; false means the flag was still unset when the bound ran out.
    bool AwaitProbe(std::chrono::seconds bound) {
        std::unique_lock lock(mutex_);
        return done_.wait_for(lock, bound, [this] { return probeDone_; });
    }
    int OverloadPolls() {
        std::lock_guard lock(mutex_);
        return overloadPolls_;
    }

private:
    HRESULT Completed(const char* what, LONG amp, LONG channel, BSTR keyword, BOOL ok) {
        std::printf("%s %s for amplifier %d, channel %d: %s\n", what,
                    Utf8FromBstr(keyword).c_str(), amp, channel, ok ? "done" : "failed");
        return S_OK;
    }

    std::mutex mutex_;
    std::condition_variable done_;
    bool probeDone_ = false;
    int overloadPolls_ = 0;
    std::map<LONG, std::pair<LONG, LONG>> masks_;
};

// Accepts the text only if all of it is one decimal int: "12" gives 12, while "12x", "/dev/ttyS0",
// an empty text and an overflowing number give nullopt. A minus sign passes, so the caller checks
// the range.
std::optional<int> ReadNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The engine hands over the record and its texts, so this function must free them after the last
// use.
void PrintConfiguration(CZelkaMgrIF& engine, LONG amp) {
    tConfiguration* configuration = nullptr;
    if (engine.GetConfiguration(amp, &configuration) != S_OK) {
        std::printf("  no configuration\n");
        return;
    }
    std::printf("  serial %d, versions %s and %s, number %d\n", configuration->serialNumber,
                Utf8FromBstr(configuration->version1).c_str(),
                Utf8FromBstr(configuration->version2).c_str(), configuration->number);
    for (int c = 0; c < kMaxChannels; ++c) {
        const std::string type = Utf8FromBstr(configuration->channels[c].channelType);
        std::printf("  channel %2d: %-4s %s\n", c + 1, type.empty() ? "-" : type.c_str(),
                    Utf8FromBstr(configuration->channels[c].auxFilter).c_str());
    }
    FreeConfiguration(configuration);
}

// The sink lives on this stack frame while the engine keeps a pointer to it, so every path out
// must pass Unadvise before returning.
int Run(CZelkaMgrIF& engine, int port, int seconds) {
    ReportSink sink;
    engine.Advise(&sink);
    if (engine.OpenPort(static_cast<SHORT>(port), 9600, 'n', 8, 1) != S_OK) {
        std::fprintf(stderr, "rv40_probe: COM%d cannot be opened\n", port);
        engine.Unadvise();
        return 1;
    }
    std::printf("COM%d open; waking the chain and probing\n", port);
    engine.PowerOn(1);
    engine.Probe();
    int result = 0;
    if (!sink.AwaitProbe(std::chrono::seconds(120))) {
        std::fprintf(stderr, "rv40_probe: the probe did not complete\n");
        // A probe that timed out skips only the listing; the port is still closed and the sink
        // withdrawn below.
        result = 1;
    } else {
        LONG count = 0;
        tAmplifierInfo* amplifiers = nullptr;
        engine.GetAmplifiers(&count, &amplifiers);
        std::printf("%d amplifier(s)\n", count);
        for (LONG i = 0; i < count; ++i) {
            // The array counts from 0 but the engine numbers amplifiers from 1, hence i + 1 here
            // and in the configuration request.
            std::printf("amplifier %d: id %07d, %s\n", i + 1, amplifiers[i].id,
                        Utf8FromBstr(amplifiers[i].type).c_str());
            PrintConfiguration(engine, i + 1);
        }
        FreeAmplifierInfos(amplifiers, count);
        std::printf("polling for %d s\n", seconds);
        // Only this thread sleeps; the sink prints overload changes from the worker meanwhile.
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        // The total runs from the sink's creation, so it includes polls answered before the sleep
        // began.
        std::printf("%d overload polls answered\n", sink.OverloadPolls());
    }
    std::printf("closing: %s\n", engine.ClosePort() == S_OK ? "ok" : "worker abandoned");
    engine.Unadvise();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rv40_probe <port number | device path> [seconds]\n");
        return 2;
    }
    // A number is taken as the port itself; any other text is treated as a device path and entered
    // in the port list to obtain one.
    std::optional<int> port = ReadNumber(argv[1]);
    if (!port) {
        port = tq::registry::AddSerialPort(argv[1]);
    }
    // A missing or unreadable duration falls back to 3 seconds.
    const int seconds = argc > 2 ? ReadNumber(argv[2]).value_or(3) : 3;
    if (!port || *port <= 0) {
        std::fprintf(stderr, "rv40_probe: %s is no serial port\n", argv[1]);
        return 1;
    }
    // RTLD_LOCAL keeps this library's CreateZelkaPort out of the global symbol scope, where the
    // first family's function of the same name could clash with it.
    void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    auto create = library == nullptr ? nullptr
                                     : reinterpret_cast<CreateZelkaPortFunction>(
                                           ::dlsym(library, kCreateZelkaPortSymbol));
    CZelkaMgrIF* engine = nullptr;
    // The null test comes first, so create is called only when both the library and the symbol
    // were found.
    if (create == nullptr || create(&engine) != S_OK) {
        std::fprintf(stderr, "rv40_probe: no engine (%s)\n",
                     library == nullptr ? ::dlerror() : "CreateZelkaPort failed");
        return 1;
    }
    const int result = Run(*engine, *port, seconds);
    // The engine's destructor is protected, so Release is the way to end it; Run has already
    // withdrawn the sink by now.
    engine->Release();
    return result;
}
