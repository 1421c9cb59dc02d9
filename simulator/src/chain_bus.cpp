#include "simulator/chain_bus.h"

#include "sim_values.h"

#include <algorithm>
#include <utility>

namespace tq::sim {
namespace {

constexpr std::size_t kMaxLine = 4096; // a longer run without a line end is line noise

} // namespace

LineAssembler::Step LineAssembler::Take(char byte, bool awake, Reply* reply) {
    if (byte == '\n') {
        atSignRun_ = 0;
        reply->lines.push_back(line_);
        return {true, false};
    }
    atSignRun_ = byte == '@' ? atSignRun_ + 1 : 0;
    line_ += byte;
    // A sleeping chain wakes on the burst whatever came before it since the last line end
    // (a host whose first character got no echo stops mid-line); an awake one takes a burst
    // only at the start of a line.
    if (atSignRun_ == burstLength_ && (!awake || line_.size() == burstLength_)) {
        reply->lines.push_back(line_);
        line_.clear();
        atSignRun_ = 0;
        return {false, true};
    }
    if (line_.size() > kMaxLine) {
        line_.clear();
    }
    return {};
}

void WakeUpMembers(const std::vector<BusMember*>& members) {
    for (BusMember* member : members) {
        if (!member->powered) {
            member->powered = true;
            member->address.reset();
            member->offeredAddress.reset();
        }
    }
}

std::string_view TakeAddress(std::string_view text, int* selected) {
    text.remove_prefix(std::min(text.find_first_not_of('@'), text.size()));
    if (text.size() >= 7 && text.substr(0, 5) == "ZELKA" && IsDigit(text[5]) && IsDigit(text[6]) &&
        (text.size() == 7 || text[7] == ' ')) {
        *selected = (text[5] - '0') * 10 + (text[6] - '0');
        text.remove_prefix(std::min<std::size_t>(8, text.size()));
    }
    return text;
}

bool IsDiscoveryLine(std::string_view text) {
    return text == "IDRESET" || text.substr(0, 7) == "IDNUMTE" || AllDigits(text) ||
           text == "POW_O";
}

std::string DiscoveryAnswer(std::string_view command, const std::vector<BusMember*>& to) {
    if (command == "IDRESET") {
        for (BusMember* member : to) {
            member->address.reset();
            member->offeredAddress.reset();
        }
        return {};
    }
    if (command == "POW_O") {
        for (BusMember* member : to) {
            member->powered = false;
        }
        return {};
    }
    if (command.substr(0, 7) == "IDNUMTE") {
        if (command.size() != 9 || !AllDigits(command.substr(7))) {
            return {};
        }
        // The first amplifier down the chain that has no address yet answers.
        auto it = std::find_if(to.begin(), to.end(),
                               [](const BusMember* member) { return !member->address; });
        if (it == to.end()) {
            return {};
        }
        (*it)->offeredAddress = (command[7] - '0') * 10 + (command[8] - '0');
        return ((*it)->shortId ? (*it)->Id().substr(0, 5) : (*it)->Id()) + '\n';
    }
    // The confirm line: the id as answered.
    auto it = std::find_if(to.begin(), to.end(), [&](const BusMember* member) {
        return member->offeredAddress && member->Id() == command;
    });
    if (it == to.end()) {
        return {};
    }
    BusMember& member = **it;
    std::optional<int> offered = std::exchange(member.offeredAddress, std::nullopt);
    if (!member.confirmAnswer.empty()) {
        return member.confirmAnswer + '\n';
    }
    member.address = offered;
    return "OK\n";
}

} // namespace tq::sim
