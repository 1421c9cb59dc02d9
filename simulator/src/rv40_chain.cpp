/*
 * Simulates a chain of amplifiers that share one line, fed a byte at a time. Receive echoes the
 * byte, lets line_ assemble it and, at a line end, passes the line to HandleLine, which strips the
 * address and the channel selector and runs the rest on the selected amplifiers. selected_
 * outlives the line, so a line can depend on an address given earlier. The calls that read or
 * change a running chain lock mutex_, while HandleLine, AnyPowered, WakeUpLocked and At take no
 * lock and count on the caller to hold it.
 */
#include "simulator/rv40_chain.h"

#include "rv40_amplifier.h"
#include "sim_values.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tq::sim {
namespace {

constexpr std::string_view kBroadcast = "ZELKAAL ";

// The channel selector in front of a command: "I_C_n:" or "INTERNAL_CHANNEL_n:" (n from 1
// to 16), "A_I_C:" or "A_A_C:" (and their long forms) for all channels; 0 without one.
int TakeChannel(std::string_view& text) {
    for (const std::string_view all :
         {"A_I_C:", "A_A_C:", "ALL_INTERNAL_CHANNELS:", "ALL_AUXILIARY_CHANNELS:"}) {
        if (text.starts_with(all)) {
            text.remove_prefix(all.size());
            return Rv40Amplifier::kAllChannels;
        }
    }
    for (const std::string_view prefix : {"I_C_", "INTERNAL_CHANNEL_"}) {
        const std::size_t colon = text.find(':');
        // The prefixes contain no colon, so once one matches, the colon lies at or behind its end
        // and the subtraction cannot wrap. In "I_C_12:G?" the prefix ends at 4 and the colon is at
        // 6, which gives channel 12 and leaves "G?". An empty number needs its own test because
        // AllDigits accepts empty text; "I_C_123:" has one digit too many and stays in the text.
        if (!text.starts_with(prefix) || colon == std::string_view::npos ||
            colon == prefix.size() || colon > prefix.size() + 2 ||
            !AllDigits(text.substr(prefix.size(), colon - prefix.size()))) {
            continue;
        }
        int channel = 0;
        for (const char c : text.substr(prefix.size(), colon - prefix.size())) {
            channel = channel * 10 + (c - '0');
        }
        text.remove_prefix(colon + 1);
        // Channel 0 or beyond 16 is refused by the amplifier (as "channel not available").
        return channel == 0 ? 99 : channel;
    }
    return 0;
}

} // namespace

Rv40ChainOptions Rv40ChainOptions::Uniform(std::size_t count) {
    Rv40ChainOptions options;
    for (std::size_t i = 0; i < count; ++i) {
        Rv40AmplifierSpec amp;
        // The ids count up from 1000001, so a chain of three gets 1000001, 1000002 and 1000003.
        amp.id = std::to_string(1000001 + i);
        options.amplifiers.push_back(std::move(amp));
    }
    return options;
}

Rv40Chain::Rv40Chain(Rv40ChainOptions options) : options_(std::move(options)) {
    for (const Rv40AmplifierSpec& spec : options_.amplifiers) {
        // The amplifiers are built from options_, since the constructor's parameter has already
        // been moved from.
        amplifiers_.push_back(std::make_unique<Rv40Amplifier>(spec, options_));
    }
    if (options_.awake) {
        // No lock is needed here, as no other thread can reach the object during construction.
        WakeUpLocked();
    }
}

Rv40Chain::~Rv40Chain() = default;

Reply Rv40Chain::Receive(char byte, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Reply reply;
    // The chain repeats what it receives while any amplifier is on; asleep it hears only
    // the wake-up burst.
    const bool echoing = AnyPowered();
    if (echoing) {
        reply.echo.assign(1, byte);
    }
    // echoing was read once, before the byte is handled, so the echo, the assembler and the line
    // handling below agree on one state even if the line changes an amplifier.
    const LineAssembler::Step step = line_.Take(byte, echoing, &reply);
    if (step.lineEnd) {
        if (echoing) {
            reply.answer = HandleLine(line_.line(), now);
        }
        // HandleLine takes the line by reference, so it is cleared afterwards. A line that ends
        // while the chain sleeps is dropped here unanswered, so its bytes do not run into the next
        // one.
        line_.Clear();
    } else if (step.burst) {
        WakeUpLocked();
    }
    return reply;
}

std::string Rv40Chain::HandleLine(const std::string& received, Clock::time_point now) {
    std::string_view text(received);
    // A text of nothing but "@" makes the search return npos; the minimum turns that into the
    // text's length and leaves an empty text.
    text.remove_prefix(std::min(text.find_first_not_of('@'), text.size()));
    if (text.starts_with(kBroadcast)) {
        // Every amplifier with an address takes it; none answers, the selection stays.
        text.remove_prefix(kBroadcast.size());
        // Stored before TakeChannel shortens the text, so the record keeps the channel selector
        // but not the broadcast prefix.
        broadcasts_.emplace_back(text);
        const int channel = TakeChannel(text);
        for (BusMember* member : SelectedMembers(amplifiers_, 0)) {
            if (member->address) {
                static_cast<Rv40Amplifier*>(member)->Execute(channel, text, now);
            }
        }
        return {};
    }
    // TakeAddress gets selected_ by pointer, so the selection it leaves there also serves later
    // lines.
    text = TakeAddress(text, &selected_);
    if (text.empty()) {
        return {};
    }
    const std::vector<BusMember*> to = SelectedMembers(amplifiers_, selected_);
    if (IsDiscoveryLine(text)) {
        return DiscoveryAnswer(text, to);
    }
    const int channel = TakeChannel(text);
    std::string answer;
    for (BusMember* member : to) {
        // Execute runs on each selected amplifier even when its answer is then dropped, so a
        // command to all still takes effect. With an address, the first answer that is not empty
        // wins.
        std::string own = static_cast<Rv40Amplifier*>(member)->Execute(channel, text, now);
        // Addressed all at once, the amplifiers keep quiet so as not to talk over each other.
        if (selected_ != 0 && answer.empty()) {
            answer = std::move(own);
        }
    }
    return answer;
}

// Positions count from 1: position 1 is element 0, and 0 or anything beyond the chain's length
// throws. The callers' lock_guard releases mutex_ when that happens.
Rv40Amplifier& Rv40Chain::At(std::size_t position) const {
    if (position < 1 || position > amplifiers_.size()) {
        throw std::out_of_range("no amplifier at position " + std::to_string(position));
    }
    return *amplifiers_[position - 1];
}

// An empty chain counts as unpowered, so it neither echoes nor handles lines.
bool Rv40Chain::AnyPowered() const {
    return std::any_of(amplifiers_.begin(), amplifiers_.end(),
                       [](const auto& amp) { return amp->powered; });
}

// Collects plain pointers for WakeUpMembers; ownership stays with amplifiers_.
void Rv40Chain::WakeUpLocked() {
    std::vector<BusMember*> members;
    for (auto& amp : amplifiers_) {
        members.push_back(amp.get());
    }
    WakeUpMembers(members);
}

std::size_t Rv40Chain::Size() const {
    std::lock_guard lock(mutex_);
    return amplifiers_.size();
}

bool Rv40Chain::Awake() const {
    std::lock_guard lock(mutex_);
    return AnyPowered();
}

// The locking entry for callers outside. Receive already holds mutex_ and therefore calls
// WakeUpLocked directly.
void Rv40Chain::WakeUp() {
    std::lock_guard lock(mutex_);
    WakeUpLocked();
}

// Clears only the powered flags; the selection, a half-received line and the recorded broadcasts
// stay. Receive then ignores lines until a burst or WakeUp powers an amplifier again.
void Rv40Chain::Sleep() {
    std::lock_guard lock(mutex_);
    for (auto& amp : amplifiers_) {
        amp->powered = false;
    }
}

void Rv40Chain::SetSilent(std::size_t position, bool silent) {
    std::lock_guard lock(mutex_);
    At(position).silent = silent;
}

void Rv40Chain::SetShortIdInDiscovery(std::size_t position, bool shortId) {
    std::lock_guard lock(mutex_);
    At(position).shortId = shortId;
}

void Rv40Chain::SetConfirmAnswer(std::size_t position, std::string answer) {
    std::lock_guard lock(mutex_);
    At(position).confirmAnswer = std::move(answer);
}

void Rv40Chain::AddMeasurementStatus(std::size_t position, int channel, int bits) {
    std::lock_guard lock(mutex_);
    At(position).AddMeasurementStatus(channel, bits);
}

void Rv40Chain::AddDeviceStatus(std::size_t position, int bits) {
    std::lock_guard lock(mutex_);
    At(position).AddDeviceStatus(bits);
}

void Rv40Chain::AddDeviceEvent(std::size_t position, std::uint8_t bits) {
    std::lock_guard lock(mutex_);
    At(position).AddDeviceEvent(bits);
}

void Rv40Chain::SetOverload(std::size_t position, std::int32_t first, std::int32_t second) {
    std::lock_guard lock(mutex_);
    At(position).SetOverload(first, second);
}

void Rv40Chain::SetChannelOverload(std::size_t position, int channel, bool voltage, bool signal) {
    std::lock_guard lock(mutex_);
    At(position).SetChannelOverload(channel, voltage, signal);
}

void Rv40Chain::RefuseSettings(std::size_t position, std::string keyword, bool refuse) {
    std::lock_guard lock(mutex_);
    At(position).RefuseSettings(std::move(keyword), refuse);
}

void Rv40Chain::FitTransducer(std::size_t position, int channel, Rv40TransducerSpec transducer) {
    std::lock_guard lock(mutex_);
    At(position).FitTransducer(channel, std::move(transducer));
}

void Rv40Chain::QueueError(std::size_t position, int number, std::string text) {
    std::lock_guard lock(mutex_);
    At(position).QueueError(number, std::move(text));
}

// Reads the same member that HandleLine tests before it runs a broadcast on an amplifier.
std::optional<int> Rv40Chain::Address(std::size_t position) const {
    std::lock_guard lock(mutex_);
    return At(position).address;
}

bool Rv40Chain::Powered(std::size_t position) const {
    std::lock_guard lock(mutex_);
    return At(position).powered;
}

std::uint8_t Rv40Chain::StatusByte(std::size_t position, Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    return At(position).StatusByte(now);
}

std::vector<ZelkaError> Rv40Chain::Errors(std::size_t position) const {
    std::lock_guard lock(mutex_);
    return At(position).Errors();
}

std::string Rv40Chain::Value(std::size_t position, int channel, const std::string& keyword) const {
    std::lock_guard lock(mutex_);
    return At(position).Value(channel, keyword);
}

// Returns a copy, so the caller can go through it without the lock while Receive adds more.
std::vector<std::string> Rv40Chain::Broadcasts() const {
    std::lock_guard lock(mutex_);
    return broadcasts_;
}

Rv40TransducerSpec Rv40Chain::Identified(std::size_t position, int channel) const {
    std::lock_guard lock(mutex_);
    return At(position).Identified(channel);
}

std::vector<std::string> Rv40Chain::Templates(std::size_t position) const {
    std::lock_guard lock(mutex_);
    return At(position).Templates();
}

} // namespace tq::sim
