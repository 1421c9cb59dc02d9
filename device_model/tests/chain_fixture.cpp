/*
 * Sets up what a device-model test runs against: environment variables pointing at fresh folders,
 * and a simulated chain answering on a pseudo-terminal. The query methods do not ask the chain;
 * they read the pseudo-terminal's log, and a caller can pass an earlier LogSize() as from to see
 * only later traffic. CountTo and WaitForLineTo build on ReceivedBy, which finds the amplifier of
 * each line by replaying the selections in the log.
 */
#include "chain_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace tq::device_model::test {

namespace {

constexpr const char* kFolders[] = {"TQ_REGISTRY_DIR", "TQ_STATE_DIR", "TQ_DATA_DIR",
                                    "TQ_CONFIG_DIR"};

// Short waits, so that a probe takes little time; the echo and answer time-outs keep a
// wide margin for a loaded machine and the sanitizer builds.
constexpr const char* kTimingFile = "idle delay=20\n"
                                    "wait after power on=10\n"
                                    "zelka delay=0\n"
                                    "wait after time out=20\n"
                                    "echotimeout=250\n"
                                    "character delay=1\n"
                                    "querytimeout=300\n"
                                    "round delay=0\n"
                                    "power on delay=10\n"
                                    "wait after power off=30\n"
                                    "address delay=1\n";

} // namespace

PrivateHome::PrivateHome() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/tq-model-test-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer; pattern holds
    // the real folder name only after this call.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
    for (const char* name : kFolders) {
        const std::string folder = path_ + "/" + name;
        std::filesystem::create_directory(folder);
        ::setenv(name, folder.c_str(), 1);
    }
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before a reader can open it.
    std::ofstream(path_ + "/TQ_CONFIG_DIR/TQZelkaCommMgr.cfg") << kTimingFile;
}

// The variables belong to the whole process and are unset, not put back to earlier values, so two
// homes must not overlap in time.
PrivateHome::~PrivateHome() {
    for (const char* name : kFolders) {
        ::unsetenv(name);
    }
    // With an error_code, remove_all reports failure instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

SimulatedChain::SimulatedChain(sim::ZelkaChainOptions options, bool pace)
    : chain_(std::make_shared<sim::ZelkaChain>(std::move(options))) {
    sim::PtyOptions pty;
    pty.pace = pace;
    pty.registerPort = true;
    pty_ = std::make_unique<sim::PtySimulator>(chain_, pty);
}

std::vector<std::string> SimulatedChain::Received(std::size_t from) const {
    std::vector<std::string> lines;
    for (const sim::LogEntry& entry : pty_->Log().Snapshot()) {
        if (entry.index >= from && entry.direction == sim::Direction::Received) {
            lines.push_back(entry.text);
        }
    }
    return lines;
}

bool SimulatedChain::WaitForLine(const std::string& line, std::size_t from,
                                 std::chrono::milliseconds timeout) const {
    return pty_->Log().WaitForLine(sim::Direction::Received, line, timeout, from).has_value();
}

std::vector<SimulatedChain::Addressed> SimulatedChain::ReceivedBy(std::size_t from) const {
    std::vector<Addressed> lines;
    int amp = 0;
    // The walk starts at the beginning of the log even when from is later, because the selection
    // in force at from may have been made before it. Until a first selection, lines go to
    // amplifier 0.
    for (const sim::LogEntry& entry : pty_->Log().Snapshot()) {
        if (entry.direction != sim::Direction::Received) {
            continue;
        }
        std::string text = entry.text;
        // "ZELKA02 SUP" selects amplifier 2 and leaves "SUP". A bare "ZELKA02" is too short to
        // match, so it stays a line of its own and does not change amp.
        if (text.size() > 8 && text.starts_with("ZELKA") && text[7] == ' ') {
            amp = std::atoi(text.substr(5, 2).c_str());
            text = text.substr(8);
        }
        if (entry.index >= from) {
            lines.push_back({amp, std::move(text)});
        }
    }
    return lines;
}

std::size_t SimulatedChain::CountTo(int amp, const std::string& text, std::size_t from) const {
    std::size_t count = 0;
    for (const Addressed& line : ReceivedBy(from)) {
        count += line.amp == amp && line.text == text ? 1 : 0;
    }
    return count;
}

bool SimulatedChain::WaitForLineTo(int amp, const std::string& text, std::size_t from,
                                   std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The log is checked before the clock, so even a zero timeout finds a line that has already
    // arrived.
    do {
        if (CountTo(amp, text, from) > 0) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

} // namespace tq::device_model::test
