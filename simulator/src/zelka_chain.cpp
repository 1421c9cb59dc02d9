/*
 * Simulates a chain of amplifiers on one line, byte by byte. Receive echoes a byte while an
 * amplifier is on and feeds it to line_; a finished line goes to HandleLine, which has the
 * selected amplifiers execute it, and a wake-up burst powers the chain. The remaining operations
 * set up or inspect single amplifiers, found by position through At. Entry points hold mutex_ for
 * their whole run, while HandleLine, At, AnyPowered and WakeUpLocked take no lock and rely on the
 * caller's.
 */
#include "simulator/zelka_chain.h"

#include "zelka_amplifier.h"

#include "sim_values.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tq::sim {
namespace {

// "I_C_c:" or "INTERNAL_CHANNEL_c:" in front of the command selects channel c.
int TakeChannel(std::string_view& text) {
    // Cuts the prefix off in place: "I_C_2:O_S" returns 2 and leaves "O_S". Without a prefix the
    // result is 0, the amplifier itself.
    for (std::string_view prefix :
         {std::string_view("I_C_"), std::string_view("INTERNAL_CHANNEL_")}) {
        // The size test covers the digit and the colon before they are indexed. Just one digit
        // fits, so "I_C_12:" is left in the text, and whether the channel exists is checked later
        // by the amplifier.
        if (text.size() >= prefix.size() + 2 && text.substr(0, prefix.size()) == prefix &&
            IsDigit(text[prefix.size()]) && text[prefix.size() + 1] == ':') {
            int channel = text[prefix.size()] - '0';
            text.remove_prefix(prefix.size() + 2);
            return channel;
        }
    }
    return 0;
}

} // namespace

ZelkaChainOptions ZelkaChainOptions::Uniform(std::size_t count,
                                             const std::vector<std::string>& channelTypes) {
    ZelkaChainOptions options;
    for (std::size_t i = 0; i < count; ++i) {
        ZelkaAmplifierSpec amp;
        // Counts up from 1000001, so the third amplifier is 1000003; the amplifier's constructor
        // insists on seven digits.
        amp.id = std::to_string(1000001 + i);
        // Drops any channels a fresh spec already has, so that only the requested types remain.
        amp.channels.clear();
        for (const std::string& type : channelTypes) {
            ZelkaChannelSpec channel;
            channel.type = type;
            amp.channels.push_back(channel);
        }
        options.amplifiers.push_back(std::move(amp));
    }
    return options;
}

ZelkaChain::ZelkaChain(ZelkaChainOptions options) : options_(std::move(options)) {
    // Reads the member, since the parameter has been moved from. Each amplifier keeps a reference
    // to options_, which must therefore stay in place as long as they live.
    for (const ZelkaAmplifierSpec& spec : options_.amplifiers)
        amplifiers_.push_back(std::make_unique<ZelkaAmplifier>(spec, options_));
    if (options_.awake)
        WakeUpLocked();
}

// Defined here because unique_ptr needs the complete ZelkaAmplifier type to delete it.
ZelkaChain::~ZelkaChain() = default;

Reply ZelkaChain::Receive(char byte, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Reply reply;
    // The chain repeats what it receives while any amplifier is on; asleep it hears only
    // the wake-up burst.
    bool echoing = AnyPowered();
    // The power state was read before the byte is processed, so the byte that wakes a sleeping
    // chain is not echoed.
    if (echoing)
        reply.echo.assign(1, byte);
    const LineAssembler::Step step = line_.Take(byte, echoing, &reply);
    if (step.lineEnd) {
        // While the chain sleeps, a finished line is thrown away unexecuted.
        if (echoing)
            reply.answer = HandleLine(line_.line(), now);
        line_.Clear();
    } else if (step.burst) {
        WakeUpLocked();
    }
    return reply;
}

std::string ZelkaChain::HandleLine(const std::string& received, Clock::time_point now) {
    // selected_ is a member, so a selection outlasts the line that made it.
    std::string_view text = TakeAddress(received, &selected_);
    if (text.empty())
        return {};
    std::vector<BusMember*> to = SelectedMembers(amplifiers_, selected_);
    // Discovery lines are dealt with before the channel prefix is looked for and do not reach
    // Execute.
    if (IsDiscoveryLine(text))
        return DiscoveryAnswer(text, to);

    int channel = TakeChannel(text);
    std::string answer;
    for (BusMember* member : to) {
        // The cast holds because the list is drawn from amplifiers_. Every selected amplifier
        // executes the line, even once an answer has been found.
        std::string own = static_cast<ZelkaAmplifier*>(member)->Execute(channel, text, now);
        // Addressed all at once, the amplifiers keep quiet so as not to talk over each other.
        if (selected_ != 0 && answer.empty())
            answer = std::move(own);
    }
    return answer;
}

// Positions count from 1, so position 1 is amplifiers_[0]; 0 or a number beyond the chain throws.
ZelkaAmplifier& ZelkaChain::At(std::size_t position) const {
    if (position < 1 || position > amplifiers_.size())
        throw std::out_of_range("no amplifier at position " + std::to_string(position));
    return *amplifiers_[position - 1];
}

bool ZelkaChain::AnyPowered() const {
    return std::any_of(amplifiers_.begin(), amplifiers_.end(),
                       [](const auto& amp) { return amp->powered; });
}

void ZelkaChain::WakeUpLocked() {
    // WakeUpMembers works on the base class, so the owning pointers are first turned into a plain
    // list.
    std::vector<BusMember*> members;
    for (auto& amp : amplifiers_)
        members.push_back(amp.get());
    WakeUpMembers(members);
}

std::size_t ZelkaChain::Size() const {
    std::lock_guard lock(mutex_);
    return amplifiers_.size();
}

bool ZelkaChain::Awake() const {
    std::lock_guard lock(mutex_);
    return AnyPowered();
}

void ZelkaChain::WakeUp() {
    std::lock_guard lock(mutex_);
    WakeUpLocked();
}

void ZelkaChain::Sleep() {
    std::lock_guard lock(mutex_);
    // Only the power flag changes here; settings, queued errors and latched status bits are kept.
    for (auto& amp : amplifiers_)
        amp->powered = false;
}

void ZelkaChain::SetSilent(std::size_t position, bool silent) {
    std::lock_guard lock(mutex_);
    At(position).silent = silent;
}

void ZelkaChain::SetShortIdInDiscovery(std::size_t position, bool shortId) {
    std::lock_guard lock(mutex_);
    At(position).shortId = shortId;
}

void ZelkaChain::SetConfirmAnswer(std::size_t position, std::string answer) {
    std::lock_guard lock(mutex_);
    At(position).confirmAnswer = std::move(answer);
}

void ZelkaChain::AddMeasurementStatus(std::size_t position, int channel, int bits) {
    std::lock_guard lock(mutex_);
    At(position).AddMeasurementStatus(channel, bits);
}

void ZelkaChain::AddDeviceStatus(std::size_t position, int bits) {
    std::lock_guard lock(mutex_);
    At(position).AddDeviceStatus(bits);
}

void ZelkaChain::SetPeakLevel(std::size_t position, int channel, std::int16_t level) {
    std::lock_guard lock(mutex_);
    At(position).SetPeakLevel(channel, level);
}

void ZelkaChain::QueueError(std::size_t position, int number, std::string text) {
    std::lock_guard lock(mutex_);
    // Number and text are queued as given, without going through ErrorText.
    At(position).QueueError(number, std::move(text));
}

void ZelkaChain::RefuseSettings(std::size_t position, std::string keyword) {
    std::lock_guard lock(mutex_);
    At(position).RefuseSettings(std::move(keyword));
}

void ZelkaChain::SetResonance(std::size_t position, int channel, double hertz) {
    std::lock_guard lock(mutex_);
    At(position).SetResonance(channel, hertz);
}

void ZelkaChain::SetBattery(std::size_t position, bool on) {
    std::lock_guard lock(mutex_);
    At(position).SetBattery(on);
}

std::optional<int> ZelkaChain::Address(std::size_t position) const {
    std::lock_guard lock(mutex_);
    return At(position).address;
}

bool ZelkaChain::Powered(std::size_t position) const {
    std::lock_guard lock(mutex_);
    return At(position).powered;
}

std::uint8_t ZelkaChain::StatusByte(std::size_t position, Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    // Looking has an effect: bits that are due at this time become latched, just as with an S_B
    // query.
    return At(position).StatusByte(now);
}

std::vector<ZelkaError> ZelkaChain::Errors(std::size_t position) const {
    std::lock_guard lock(mutex_);
    // Returns a copy and leaves the queue alone, unlike an ERR query, which removes the error it
    // reports.
    return At(position).Errors();
}

std::string ZelkaChain::Value(std::size_t position, int channel, const std::string& keyword) const {
    std::lock_guard lock(mutex_);
    return At(position).Value(channel, keyword);
}

std::vector<std::string> ZelkaChain::Templates(std::size_t position) const {
    std::lock_guard lock(mutex_);
    // The amplifier hands out a reference; returning by value makes the copy while the lock is
    // still held.
    return At(position).Templates();
}

} // namespace tq::sim
