#pragma once

// The bus side that the chains of both families share: assembling lines from the bytes the
// host sends, the wake-up burst, addressing, and the discovery and power lines.

#include "simulator/chain_model.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::sim {

// What discovery and power know of one amplifier.
class BusMember {
public:
    virtual ~BusMember() = default;
    virtual const std::string& Id() const = 0;

    bool powered = false;
    bool silent = false;       // answers nothing, takes nothing
    bool shortId = false;      // gives five digits in discovery
    std::string confirmAnswer; // empty: "OK"
    std::optional<int> address;
    std::optional<int> offeredAddress; // asked for its id, not yet confirmed
};

// Collects the bytes of one line; the chain answers whole lines.
class LineAssembler {
public:
    explicit LineAssembler(std::size_t burstLength) : burstLength_(burstLength) {}

    struct Step {
        bool lineEnd = false; // line() holds the line just ended
        bool burst = false;   // a whole wake-up burst arrived
    };
    // Takes one byte; the reply gets each completed line and burst. awake: the chain echoes.
    Step Take(char byte, bool awake, Reply* reply);
    const std::string& line() const { return line_; }
    void Clear() { line_.clear(); }

private:
    std::size_t burstLength_;
    std::string line_;
    std::size_t atSignRun_ = 0;
};

// Every member that was off comes up without an address.
void WakeUpMembers(const std::vector<BusMember*>& members);

// Drops the at-signs left from a wake-up burst or the discovery end line, then the address
// "ZELKAnn" (with its blank), which goes to *selected.
std::string_view TakeAddress(std::string_view text, int* selected);

// True for the lines of discovery and power: "IDRESET", "IDNUMTEnn", a confirm (digits
// only) and "POW_O".
bool IsDiscoveryLine(std::string_view text);
// The answer of the selected members to a discovery or power line.
std::string DiscoveryAnswer(std::string_view command, const std::vector<BusMember*>& to);

// The members that take a line for address selected (0: every one).
template <class Members>
std::vector<BusMember*> SelectedMembers(const Members& members, int selected) {
    std::vector<BusMember*> to;
    for (const auto& member : members) {
        if (member->powered && !member->silent &&
            (selected == 0 || (selected > 0 && member->address == selected))) {
            to.push_back(member.get());
        }
    }
    return to;
}

} // namespace tq::sim
