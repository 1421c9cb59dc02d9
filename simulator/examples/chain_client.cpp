// A host that wakes a simulated chain, discovers its amplifiers and asks each who it is.
//   ampsim_client DEVICE

#include "simulator/test_host.h"

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Removes one line end at most. An answer that is only a line end is shown as "(no answer)" too.
std::string Shown(std::string text) {
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text.empty() ? "(no answer)" : text;
}

// The line end is added here, so callers pass the bare line. Without query no answer is printed,
// only the state of the echo.
void Show(tq::sim::TestHost& host, const std::string& line, bool query) {
    tq::sim::Exchange ex = host.Send(line + "\n", query);
    std::cout << "-> " << line << (ex.echoed ? "" : "   [echo missing or wrong]") << "\n";
    if (query)
        std::cout << "<- " << Shown(ex.answer) << "\n";
}

} // namespace

// Returns 2 for wrong usage, 1 when no amplifier is found or an exception is caught, and otherwise
// 0.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ampsim_client DEVICE\n";
        return 2;
    }
    try {
        tq::sim::TestHost host(argv[1]);
        std::cout << "-> @@@@@@@@@@@@ (wake-up)\n";
        host.Write("@@@@@@@@@@@@");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<std::string> ids = host.Discover();
        std::cout << "discovery: " << ids.size() << " amplifier(s)\n";
        for (std::size_t i = 0; i < ids.size(); ++i)
            std::cout << "  " << i + 1 << ": " << ids[i] << "\n";
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Addresses count from 1 in discovery order: the first id is reached as "ZELKA01 ",
            // blank included.
            std::string prefix = "ZELKA0" + std::to_string(i + 1) + " ";
            Show(host, prefix + "IDEN?", true);
            Show(host, prefix + "CONF?", true);
            Show(host, prefix + "S_B?", true);
        }
        // The setting is sent without expecting an answer; the query after it reads the value
        // back.
        Show(host, "ZELKA01 I_C_1:O_S O_S_10", false);
        Show(host, "ZELKA01 I_C_1:O_S?", true);
        return ids.empty() ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "ampsim_client: " << e.what() << "\n";
        return 1;
    }
}
