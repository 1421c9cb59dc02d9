#pragma once

// A private home for one test program (registry, state, data and the engine's timing
// file with short waits) and a simulated chain behind a registered pseudo-terminal.

#include "simulator/pty_simulator.h"
#include "simulator/zelka_chain.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tq::device_model::test {

using namespace std::chrono_literals;

// Points TQ_REGISTRY_DIR, TQ_STATE_DIR, TQ_DATA_DIR and TQ_CONFIG_DIR at fresh folders
// (the last with a timing file of short waits) while it lives.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A chain served on a pseudo-terminal entered in the serial-port list.
class SimulatedChain {
public:
    explicit SimulatedChain(sim::ZelkaChainOptions options, bool pace = false);

    sim::ZelkaChain& Chain() { return *chain_; }
    sim::PtySimulator& Pty() { return *pty_; }
    int PortNumber() const { return pty_->PortNumber(); }

    // Lines the chain received from the log index on, without line ends.
    std::vector<std::string> Received(std::size_t from = 0) const;
    std::size_t LogSize() const { return pty_->Log().Size(); }
    bool WaitForLine(const std::string& line, std::size_t from = 0,
                     std::chrono::milliseconds timeout = 30s) const;

    // A received line with the amplifier it went to: the address of the last line that
    // selected one ("ZELKA02 ..."), the text without that selection.
    struct Addressed {
        int amp;
        std::string text;
    };
    std::vector<Addressed> ReceivedBy(std::size_t from = 0) const;
    // Waits until amplifier amp received exactly this text.
    bool WaitForLineTo(int amp, const std::string& text, std::size_t from = 0,
                       std::chrono::milliseconds timeout = 30s) const;
    std::size_t CountTo(int amp, const std::string& text, std::size_t from = 0) const;

private:
    std::shared_ptr<sim::ZelkaChain> chain_;
    std::unique_ptr<sim::PtySimulator> pty_;
};

} // namespace tq::device_model::test
