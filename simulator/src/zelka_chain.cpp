#include "simulator/zelka_chain.h"

#include "zelka_amplifier.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tq::sim {
namespace {

constexpr std::size_t kMaxLine = 4096; // a longer run without a line end is line noise

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// "I_C_c:" or "INTERNAL_CHANNEL_c:" in front of the command selects channel c.
int TakeChannel(std::string_view& text) {
    for (std::string_view prefix :
         {std::string_view("I_C_"), std::string_view("INTERNAL_CHANNEL_")}) {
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
        amp.id = std::to_string(1000001 + i);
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
    for (const ZelkaAmplifierSpec& spec : options_.amplifiers)
        amplifiers_.push_back(std::make_unique<ZelkaAmplifier>(spec, options_));
    if (options_.awake)
        WakeUpLocked();
}

ZelkaChain::~ZelkaChain() = default;

Reply ZelkaChain::Receive(char byte, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Reply reply;
    // The chain repeats what it receives while any amplifier is on; asleep it hears only
    // the wake-up burst.
    bool echoing = AnyPowered();
    if (echoing)
        reply.echo.assign(1, byte);
    if (byte == '\n') {
        reply.lines.push_back(line_);
        if (echoing)
            reply.answer = HandleLine(line_, now);
        line_.clear();
        return reply;
    }
    bool burst = byte == '@' && line_.find_first_not_of('@') == std::string::npos;
    line_ += byte;
    if (burst && line_.size() == kWakeUpLength) {
        reply.lines.push_back(line_);
        line_.clear();
        WakeUpLocked();
    } else if (line_.size() > kMaxLine) {
        line_.clear();
    }
    return reply;
}

std::string ZelkaChain::HandleLine(const std::string& received, Clock::time_point now) {
    std::string_view text(received);
    // At-signs left from a wake-up burst, and the discovery end line "@", carry nothing.
    text.remove_prefix(std::min(text.find_first_not_of('@'), text.size()));
    if (text.size() >= 7 && text.substr(0, 5) == "ZELKA" && IsDigit(text[5]) && IsDigit(text[6]) &&
        (text.size() == 7 || text[7] == ' ')) {
        selected_ = (text[5] - '0') * 10 + (text[6] - '0');
        text.remove_prefix(std::min<std::size_t>(8, text.size()));
    }
    if (text.empty())
        return {};
    std::vector<ZelkaAmplifier*> to = Selected();
    if (text == "IDRESET" || text.substr(0, 7) == "IDNUMTE" || AllDigits(text) || text == "POW_O")
        return Discovery(std::string(text), to);

    int channel = TakeChannel(text);
    std::string answer;
    for (ZelkaAmplifier* amp : to) {
        std::string own = amp->Execute(channel, text, now);
        // Addressed all at once, the amplifiers keep quiet so as not to talk over each other.
        if (selected_ != 0 && answer.empty())
            answer = std::move(own);
    }
    return answer;
}

std::string ZelkaChain::Discovery(const std::string& command,
                                  const std::vector<ZelkaAmplifier*>& to) {
    if (command == "IDRESET") {
        for (ZelkaAmplifier* amp : to) {
            amp->address.reset();
            amp->offeredAddress.reset();
        }
        return {};
    }
    if (command == "POW_O") {
        for (ZelkaAmplifier* amp : to)
            amp->powered = false;
        return {};
    }
    if (command.rfind("IDNUMTE", 0) == 0) {
        if (command.size() != 9 || !AllDigits(command.substr(7)))
            return {};
        // The first amplifier down the chain that has no address yet answers.
        auto it =
            std::find_if(to.begin(), to.end(), [](ZelkaAmplifier* amp) { return !amp->address; });
        if (it == to.end())
            return {};
        (*it)->offeredAddress = (command[7] - '0') * 10 + (command[8] - '0');
        return ((*it)->shortId ? (*it)->Id().substr(0, 5) : (*it)->Id()) + '\n';
    }
    // The confirm line: the id as answered.
    auto it = std::find_if(to.begin(), to.end(), [&](ZelkaAmplifier* amp) {
        return amp->offeredAddress && amp->Id() == command;
    });
    if (it == to.end())
        return {};
    ZelkaAmplifier& amp = **it;
    std::optional<int> offered = std::exchange(amp.offeredAddress, std::nullopt);
    if (!amp.confirmAnswer.empty())
        return amp.confirmAnswer + '\n';
    amp.address = offered;
    return "OK\n";
}

std::vector<ZelkaAmplifier*> ZelkaChain::Selected() {
    std::vector<ZelkaAmplifier*> to;
    for (auto& amp : amplifiers_) {
        if (amp->powered && !amp->silent &&
            (selected_ == 0 || (selected_ > 0 && amp->address == selected_)))
            to.push_back(amp.get());
    }
    return to;
}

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
    for (auto& amp : amplifiers_) {
        // An amplifier that was off comes up without an address.
        if (!amp->powered) {
            amp->powered = true;
            amp->address.reset();
            amp->offeredAddress.reset();
        }
    }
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
    At(position).QueueError(number, std::move(text));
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
    return At(position).StatusByte(now);
}

std::vector<ZelkaError> ZelkaChain::Errors(std::size_t position) const {
    std::lock_guard lock(mutex_);
    return At(position).Errors();
}

std::string ZelkaChain::Value(std::size_t position, int channel, const std::string& keyword) const {
    std::lock_guard lock(mutex_);
    return At(position).Value(channel, keyword);
}

std::vector<std::string> ZelkaChain::Templates(std::size_t position) const {
    std::lock_guard lock(mutex_);
    return At(position).Templates();
}

} // namespace tq::sim
