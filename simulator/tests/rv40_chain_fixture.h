#pragma once

// A second-family chain fed byte by byte with a controlled clock, and the second engine's
// discovery lines to give its amplifiers their addresses.

#include "simulator/rv40_chain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tq::sim {

using namespace std::chrono_literals;

class Rv40SimChain : public ::testing::Test {
protected:
    struct Fed {
        std::string echo;
        std::string answers;
    };
    Fed Feed(Rv40Chain& chain, std::string_view text) {
        Fed out;
        for (const char c : text) {
            const Reply r = chain.Receive(c, now);
            out.echo += r.echo;
            out.answers += r.answer;
        }
        return out;
    }
    std::string Ask(Rv40Chain& chain, std::string_view line) {
        return Feed(chain, std::string(line) + "\n").answers;
    }
    // The second engine's discovery lines: "@", reset, header, address queries and confirms.
    std::vector<std::string> Discover(Rv40Chain& chain) {
        std::vector<std::string> ids;
        Ask(chain, "@");
        Ask(chain, "ZELKA00 IDRESET");
        Ask(chain, "HEA S");
        for (int nn = 1; nn <= 99; ++nn) {
            const std::string id = Ask(chain, std::string("ZELKA00 IDNUMTE") +
                                                  (nn < 10 ? "0" : "") + std::to_string(nn));
            if (id.empty() || Ask(chain, id.substr(0, id.size() - 1)) != "OK\n") {
                break;
            }
            ids.push_back(id.substr(0, 7));
        }
        Ask(chain, "@");
        return ids;
    }
    static Rv40ChainOptions Awake(std::size_t count) {
        auto options = Rv40ChainOptions::Uniform(count);
        options.awake = true;
        return options;
    }
    Clock::time_point now = Clock::time_point() + 1h;
};

} // namespace tq::sim
