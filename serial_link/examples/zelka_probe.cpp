// Probes the amplifier chain on one serial port and shows what the engine reports:
//
//   zelka_probe <port number | device path> [seconds of monitoring, default 3]
//
// A device path is entered in the serial-port list first, as the programs see ports.

#include "registry/serial_ports.h"
#include "serial_link/zelka_mgr_if.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

using namespace tq::zelka;

namespace {

// Prints every callback; remembers when the probe completed.
class PrintingSink : public CZelkaMgrIFEvents {
public:
    // Sets the flag under the mutex and then notifies, so a WaitForProbe call that is just
    // checking the flag cannot miss the change.
    HRESULT ProbeCompleted() override {
        std::printf("probe completed\n");
        std::lock_guard lock(mutex_);
        probed_ = true;
        changed_.notify_all();
        return S_OK;
    }
    HRESULT CommandCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) override {
        std::printf("command completed: amplifier %d channel %d %s %s\n", amp, channel,
                    Utf8FromBstr(keyword).c_str(), ok ? "ok" : "failed");
        return S_OK;
    }
    HRESULT QueryCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) override {
        std::printf("query completed: amplifier %d channel %d %s %s\n", amp, channel,
                    Utf8FromBstr(keyword).c_str(), ok ? "ok" : "failed");
        return S_OK;
    }
    HRESULT ErrorReported(LONG amp, LONG code, BSTR text) override {
        std::printf("error %d on amplifier %d: %s", code, amp, Utf8FromBstr(text).c_str());
        return S_OK;
    }
    HRESULT MeasurementStatus(LONG amp, LONG channel, LONG status) override {
        // Zero statuses are dropped, so only the others reach the output.
        if (status != 0) {
            std::printf("measurement status: amplifier %d channel %d: %d\n", amp, channel, status);
        }
        return S_OK;
    }
    HRESULT DeviceStatus(LONG amp, LONG status) override {
        std::printf("device status: amplifier %d: %d\n", amp, status);
        return S_OK;
    }
    // Takes ownership of records: the block is freed here after the loop, even when count is 0, so
    // nothing may keep a pointer into it.
    HRESULT PeakLevels(LONG count, tPeakLevel* records) override {
        for (LONG i = 0; i < count; ++i) {
            const tPeakLevel& peak = records[i];
            // Counts records, not calls, and does so before the zero test: one call with 10
            // records adds 10 even if all their levels are 0 and nothing is printed.
            ++peakReadings_;
            if (peak.levels[0] != 0 || peak.levels[1] != 0 || peak.levels[2] != 0 ||
                peak.levels[3] != 0) {
                std::printf("peak levels: amplifier %d: %d %d %d %d\n", peak.amplifier,
                            peak.levels[0], peak.levels[1], peak.levels[2], peak.levels[3]);
            }
        }
        CoTaskMemFree(records);
        return S_OK;
    }

    // Returns true at once if the probe completed before the wait began, and false if the timeout
    // passes first. The predicate also absorbs spurious wake-ups. Since probed_ is never reset,
    // one sink can wait for one probe only.
    bool WaitForProbe(std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return probed_; });
    }

    int PeakReadings() const { return peakReadings_; }

private:
    // Atomic because PeakLevels increments it and PeakReadings reads it without taking mutex_.
    std::atomic<int> peakReadings_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool probed_ = false;
};

// Accepts a number only if the whole argument is consumed: "12" gives 12, while "12x" or a device
// path goes to AddSerialPort. A failed registration becomes 0, and a negative number such as "-4"
// is returned as it is; main rejects both with its port <= 0 test.
int PortNumber(std::string_view argument) {
    int number = 0;
    auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), number);
    if (ec == std::errc() && end == argument.data() + argument.size()) {
        return number;
    }
    return tq::registry::AddSerialPort(argument).value_or(0);
}

void PrintAmplifiers(CZelkaMgrIF& engine) {
    LONG count = 0;
    tAmplifierInfo* amplifiers = nullptr;
    if (engine.GetAmplifiers(&count, &amplifiers) != S_OK) {
        std::printf("no amplifiers found\n");
        return;
    }
    for (LONG i = 0; i < count; ++i) {
        // The array counts from 0 but the engine's amplifier numbers start at 1, hence i + 1 here
        // and in GetConfiguration. The id is padded to seven digits, so 42 prints as 0000042.
        std::printf("amplifier %d: id %07d, %s, %s\n", i + 1, amplifiers[i].id,
                    Utf8FromBstr(amplifiers[i].type).c_str(),
                    amplifiers[i].online ? "online" : "offline");
        tConfiguration* configuration = nullptr;
        if (engine.GetConfiguration(i + 1, &configuration) != S_OK) {
            std::printf("  configuration unreadable\n");
            // One unreadable configuration skips only its own amplifier; the loop goes on and the
            // list is still freed at the end.
            continue;
        }
        std::printf("  serial %d, versions %s and %s, %d channel(s)\n", configuration->serialNumber,
                    Utf8FromBstr(configuration->version1).c_str(),
                    Utf8FromBstr(configuration->version2).c_str(), configuration->channelCount);
        for (LONG c = 0; c < configuration->channelCount; ++c) {
            const tChannelConfiguration& channel = configuration->channels[c];
            std::printf("  channel %d: %s, %s, number %d, calibrated %s\n", c + 1,
                        Utf8FromBstr(channel.channelType).c_str(),
                        Utf8FromBstr(channel.auxFilter).c_str(), channel.number,
                        Utf8FromBstr(channel.calibrationDate).c_str());
        }
        FreeConfiguration(configuration);
    }
    FreeAmplifierInfos(amplifiers, count);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zelka_probe <port number | device path> [seconds]\n");
        return 2;
    }
    const int port = PortNumber(argv[1]);
    int seconds = 3;
    if (argc > 2) {
        // Text that does not start with a number leaves the default of 3 in place.
        std::from_chars(argv[2], argv[2] + std::char_traits<char>::length(argv[2]), seconds);
    }
    if (port <= 0) {
        std::fprintf(stderr, "zelka_probe: %s is no serial port\n", argv[1]);
        return 1;
    }
    CZelkaMgrIF* engine = nullptr;
    if (CreateZelkaPort(&engine) != S_OK) {
        std::fprintf(stderr, "zelka_probe: no engine\n");
        return 1;
    }
    PrintingSink sink;
    // The sink is registered before the port opens and the probe starts, so that ProbeCompleted
    // has somewhere to arrive.
    engine->Advise(&sink);
    int result = 0;
    if (engine->OpenPort(static_cast<SHORT>(port), 9600, 'n', 8, 1) != S_OK) {
        std::fprintf(stderr, "zelka_probe: COM%d cannot be opened\n", port);
        result = 1;
    } else {
        std::printf("COM%d open; waking the chain and probing\n", port);
        engine->PowerOn(1);
        engine->Probe();
        if (!sink.WaitForProbe(std::chrono::seconds(120))) {
            std::fprintf(stderr, "zelka_probe: the probe did not complete\n");
            result = 1;
        } else {
            PrintAmplifiers(*engine);
            // StartMonitoring is tried only after EnableMonitoring succeeds. If either fails,
            // monitoring is skipped without a message and the exit code stays 0.
            if (engine->EnableMonitoring(0) == S_OK && engine->StartMonitoring() == S_OK) {
                std::printf("monitoring for %d s\n", seconds);
                std::this_thread::sleep_for(std::chrono::seconds(seconds));
                engine->StopMonitoring();
                std::printf("%d peak readings\n", sink.PeakReadings());
            }
        }
        // Reached after a probe timeout too, so an opened port is closed on both paths. A failed
        // close changes the text but not the exit code.
        std::printf("closing: %s\n", engine->ClosePort() == S_OK ? "ok" : "worker abandoned");
    }
    // Runs even when the port could not be opened. The sink lives on main's stack, so it is
    // unregistered and the engine released before it goes out of scope.
    engine->Unadvise();
    engine->Release();
    return result;
}
