/*
 * Carries out lines addressed to one amplifier or its channels, turning them into setting changes,
 * queued errors and answers. Execute hands a split line to Query or Command; both find keywords
 * through Lookup, single settings change through Set, and refusals reach the error queue through
 * Fail. Settings are kept as text under their short form in current_, while factory_ and stored_
 * hold whole copies for Recall. Execute ends with Latch, so status bits outlast their cause until
 * the host resets them. There is no locking here: callers must take turns, even for const methods,
 * since StatusByte writes latched_.
 */
#include "zelka_amplifier.h"

#include "sim_values.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace tq::sim {
namespace {

using zelka::Keyword;
using zelka::Level;
using zelka::ValueKind;

// The output unit that goes with a transducer unit: charge and voltage per the same quantity.
std::string OutputUnit(std::string_view transducerUnit) {
    // "C/M/S2" becomes "V/M/S2" and "V/PA" becomes "V/P"; a result that is not among the known
    // unit names falls back to "V/M/S2".
    std::string unit(transducerUnit);
    if (unit.rfind("C/", 0) == 0)
        unit[0] = 'V';
    if (unit == "V/PA")
        unit = "V/P";
    return zelka::CanonicalName(zelka::UnitNames(), unit) ? unit : "V/M/S2";
}

// The transducer a real chain has on each kind of input: a charge accelerometer of 1 pC/(m/s²)
// on a charge input, an accelerometer of 10 mV/g on a constant-current supply, a microphone of
// 50 mV/Pa on a preamplifier or sound-intensity input.
std::string DefaultSensitivity(std::string_view channelType) {
    // Only a match at position 0 counts, so a type starting with "CC1" does not pass for "C1". The
    // results are "value,unit" pairs, and AnswerValues relies on the unit being last.
    if (channelType.rfind("C1", 0) == 0)
        return "1E-12,C/M/S2";
    if (channelType.rfind("CC1", 0) == 0)
        return "0.01,V/G";
    return "0.05,V/P";
}

void Require(bool ok, const std::string& what) {
    if (!ok)
        throw std::invalid_argument(what);
}

} // namespace

ZelkaAmplifier::ZelkaAmplifier(ZelkaAmplifierSpec spec, const ZelkaChainOptions& options)
    : spec_(std::move(spec)), options_(options) {
    Require(spec_.id.size() == 7 && AllDigits(spec_.id),
            "amplifier id must be seven digits: \"" + spec_.id + "\"");
    // The default must be filled in before the digit check, which then holds for both a given and
    // a derived serial.
    if (spec_.serial.empty())
        spec_.serial = spec_.id;
    Require(spec_.serial.size() <= 15 && AllDigits(spec_.serial), "serial must be digits");
    // The identification is sent between quotes on one line, so a quote or line end inside it
    // would break the answer.
    Require(spec_.identification.find_first_of("\"\n") == std::string::npos,
            "identification must not hold quotes or line ends");
    for (const std::string* version : {&spec_.version1, &spec_.version2}) {
        auto parts = Split(*version);
        Require(parts.size() == 3 &&
                    std::all_of(parts.begin(), parts.end(), [](auto& p) { return AllDigits(p); }),
                "version must be three numbers: \"" + *version + "\"");
    }
    Require(!spec_.channels.empty() && spec_.channels.size() <= 4, "1 to 4 channels");

    // Only settable keywords get an entry; for the others Value returns an empty string.
    for (const Keyword& k : zelka::Keywords(Level::Amplifier))
        if (k.settable)
            current_.amplifier.emplace(k.shortForm, k.initial);
    current_.channels.resize(spec_.channels.size());
    channels_.resize(spec_.channels.size());
    for (std::size_t c = 0; c < spec_.channels.size(); ++c) {
        ZelkaChannelSpec& channel = spec_.channels[c];
        Require(zelka::CanonicalName(zelka::ChannelTypeNames(), channel.type) != nullptr &&
                    !channel.type.empty(),
                "unknown channel type \"" + channel.type + "\"");
        Require(zelka::CanonicalName(zelka::AuxModuleNames(), channel.aux) != nullptr &&
                    !channel.aux.empty(),
                "unknown aux module \"" + channel.aux + "\"");
        if (channel.number.empty())
            channel.number = std::to_string(c + 1);
        Require(AllDigits(channel.number) && AllDigits(channel.calibrationDate),
                "channel number and calibration date must be digits");
        for (const Keyword& k : zelka::Keywords(Level::Channel))
            if (k.settable)
                current_.channels[c].emplace(k.shortForm, k.initial);
        // Replaces the initial value from the keyword table. The dereference relies on the type
        // check above, which has already thrown for an unknown name.
        current_.channels[c]["T_S"] =
            DefaultSensitivity(*zelka::CanonicalName(zelka::ChannelTypeNames(), channel.type));
    }

    // Initial settings go through the command path, so they obey the same value rules.
    auto apply = [&](int channel, const std::map<std::string, std::string>& values) {
        for (const auto& [name, value] : values) {
            const Keyword* k = Lookup(channel, name);
            Require(k && k->settable, "not a setting: " + name);
            Set(channel, *k, value);
            // The queue starts empty and the first error throws, so an entry here can only come
            // from the value just set.
            Require(errors_.empty(), "bad value for " + name + ": \"" + value + "\"");
        }
    };
    apply(0, spec_.values);
    for (std::size_t c = 0; c < spec_.channels.size(); ++c)
        apply(static_cast<int>(c) + 1, spec_.channels[c].values);
    // Copied only after the values of the spec are applied, so these count as factory settings,
    // and recalling a setup that was never stored brings back the starting state.
    factory_ = current_;
    stored_.fill(current_);
}

std::string ZelkaAmplifier::Execute(int channel, std::string_view command, Clock::time_point now) {
    const LineCommand line = SplitCommand(command);
    std::string answer;
    if (line.query)
        answer = Query(channel, line.keyword, now);
    else
        Command(channel, line.keyword, line.value, line.hasValue, now);
    // Latched after the line has been carried out, so an error or busy time it caused is flagged
    // even if the host does not ask for the status byte.
    Latch(now);
    return answer;
}

std::string ZelkaAmplifier::Query(int channel, std::string_view name, Clock::time_point now) {
    const Keyword* k = Lookup(channel, name);
    // Lookup has already queued the error; the host sees only that no answer comes.
    if (!k)
        return {};
    // Comparing the short form lets both spellings of a keyword reach the same branch.
    std::string kw(k->shortForm);
    if (kw == "S_B")
        return Answer(0, *k, {std::to_string(StatusByte(now))});
    if (kw == "D_S")
        return Answer(0, *k, {std::to_string(DeviceStatus(now))});
    if (kw == "ERR") {
        if (errors_.empty())
            return Answer(0, *k, {"0"});
        // Reading takes the oldest error off the queue. The error bit in latched_ stays set even
        // when the queue is then empty.
        ZelkaError error = errors_.front();
        errors_.pop_front();
        return Answer(0, *k, {std::to_string(error.number), '"' + error.text + '"'});
    }
    if (kw == "IDEN")
        return Answer(0, *k, {'"' + spec_.identification + '"'});
    if (kw == "CONF")
        return Configuration();
    if (kw == "BAT")
        return Answer(0, *k, {spec_.battery ? "O" : "OF"});
    if (kw == "R_W")
        return ReadBack();
    if (kw == "P_H_R" || kw == "P_H")
        return Peaks(kw == "P_H_R");
    // channel - 1 needs a channel from 1 up, so M_S and M_R_F must stay channel-level keywords.
    if (kw == "M_S")
        return Answer(channel, *k, {std::to_string(channels_[channel - 1].measurementStatus)});
    if (kw == "M_R_F")
        return Answer(channel, *k, {FormatNumber(channels_[channel - 1].resonance)});
    if (k->kind == ValueKind::Special)
        return Answer(channel, *k, {});
    return Answer(channel, *k, AnswerValues(channel, *k));
}

void ZelkaAmplifier::Command(int channel, std::string_view name, std::string_view value,
                             bool hasValue, Clock::time_point now) {
    // Looked up under the keyword as passed in, before any conversion to its short form.
    auto busy = options_.busyTimes.find(std::string(name));
    auto startBusy = [&] {
        // The later end wins: if 500 ms are still to run, a command with a busy time of 100 ms
        // does not shorten them.
        if (busy != options_.busyTimes.end())
            busyUntil_ = std::max(busyUntil_, now + busy->second);
    };
    // RES and the TRA commands are matched by name ahead of Lookup, so they need no keyword entry
    // and queue no unknown-command error.
    if (name == "RES" && channel == 0) {
        if (value == "S_B" || value == "STATUS_BYTE") {
            // Only the latched bits are dropped. Execute latches again right afterwards, so a bit
            // whose cause persists, such as an unread error, comes straight back.
            latched_ = 0;
        } else if (value == "A_E_R") {
            // This clears the events themselves but not latched_, so bits already flagged stay
            // until S_B is reset as well.
            deviceEvents_ = 0;
            for (Channel& c : channels_)
                c.measurementStatus = 0;
        } else {
            Fail(kRangeError);
        }
        return;
    }
    // A true result means the line is dealt with, whether the template was taken or refused.
    if (int error = 0; channel == 0 && templates_.Take(name, value, &error)) {
        if (error != 0)
            Fail(error);
        return;
    }
    if (name == "TRA:ID" && channel == 0) {
        startBusy();
        return;
    }
    const Keyword* k = Lookup(channel, name);
    if (!k)
        return;
    std::string kw(k->shortForm);
    if (kw == "S_S_U" || kw == "R_S_U" || kw == "R_I_T_S") {
        // "F" can be recalled but not stored to. Any other value must be a single digit from 1 to
        // 5, which selects stored_[0] to stored_[4].
        bool factory = value == "F" && kw != "S_S_U";
        if (!factory && (value.size() != 1 || value[0] < '1' || value[0] > '5')) {
            Fail(kRangeError);
        } else if (kw == "S_S_U") {
            // The whole of current_ is stored, transducer settings included; which groups come
            // back is decided in Recall.
            stored_[value[0] - '1'] = current_;
        } else {
            Recall(value, kw == "R_I_T_S");
            startBusy();
        }
        return;
    }
    // Used as a command it only clears the peaks, and the answer Peaks builds is dropped.
    if (kw == "P_H_R" && !hasValue) {
        Peaks(true);
        return;
    }
    // Accepted without any effect and without an error.
    if (kw == "MLA" || kw == "M_P" || kw == "M")
        return;
    // Tested before the missing value, so a read-only keyword without a value reports kReadOnly
    // rather than kSyntaxError.
    if (!k->settable) {
        Fail(kReadOnly);
        return;
    }
    if (!hasValue) {
        Fail(kSyntaxError);
        return;
    }
    std::size_t errorsBefore = errors_.size();
    Set(channel, *k, value);
    if (errors_.size() == errorsBefore)
        startBusy();
}

// The channel must already have passed Lookup, since it is used as an index unchecked.
void ZelkaAmplifier::Set(int channel, const Keyword& k, std::string_view value) {
    if (refused_.contains(k.shortForm))
        return Fail(kRangeError);
    Settings& settings = channel == 0 ? current_.amplifier : current_.channels[channel - 1];
    std::string& setting = settings[std::string(k.shortForm)];
    // The old setting goes in along with the new text, and it is overwritten only when there is no
    // error, so a refused value changes nothing.
    SettingValue normalised = NormaliseSetting(k, value, setting);
    if (normalised.error != 0)
        return Fail(normalised.error);
    setting = std::move(normalised.stored);
}

void ZelkaAmplifier::Recall(std::string_view which, bool withTransducer) {
    // Needs "F" or one digit from 1 to 5, which Command has checked; the digit is used as an index
    // directly.
    const Setup& from = which == "F" ? factory_ : stored_[which[0] - '1'];
    auto copy = [&](Level level, const Settings& source, Settings& target) {
        for (const Keyword& k : zelka::Keywords(level)) {
            // Settings of any other group keep their current value, as do transducer settings
            // unless withTransducer is set.
            bool take = k.group == zelka::Group::Amplifier || k.group == zelka::Group::Channel ||
                        (withTransducer && k.group == zelka::Group::Transducer);
            auto it = source.find(k.shortForm);
            if (take && it != source.end())
                target[it->first] = it->second;
        }
    };
    copy(Level::Amplifier, from.amplifier, current_.amplifier);
    // Each setup is a copy of current_, so the channel counts agree.
    for (std::size_t c = 0; c < current_.channels.size(); ++c)
        copy(Level::Channel, from.channels[c], current_.channels[c]);
}

bool ZelkaAmplifier::ValidChannel(int channel) const {
    // Channel 0 is the amplifier itself; with two channels, 0 to 2 are valid.
    return channel >= 0 && channel <= static_cast<int>(channels_.size());
}

// Queues the error itself, so a caller that gets nullptr has only to return. A bad channel is
// reported before the name is looked at.
const Keyword* ZelkaAmplifier::Lookup(int channel, std::string_view name) {
    if (!ValidChannel(channel)) {
        Fail(kNoSuchChannel);
        return nullptr;
    }
    const Keyword* k = zelka::FindKeyword(name, channel == 0 ? Level::Amplifier : Level::Channel);
    if (!k)
        Fail(kUnknownCommand);
    return k;
}

void ZelkaAmplifier::Fail(int number) {
    QueueError(number, ErrorText(number));
}

void ZelkaAmplifier::QueueError(int number, std::string text) {
    // A full queue loses its oldest entry to make room for the new one.
    if (errors_.size() == kErrorQueueLength)
        errors_.pop_front();
    errors_.push_back({number, std::move(text)});
    latched_ |= ZelkaChain::kErrorBit;
}

int ZelkaAmplifier::DeviceStatus(Clock::time_point now) const {
    // The busy bit is worked out from the time and not stored, so it goes out by itself once
    // busyUntil_ is reached.
    return deviceEvents_ | (now < busyUntil_ ? ZelkaChain::kBusyBit : 0);
}

int ZelkaAmplifier::Enabled(int channel, const char* keyword) const {
    const std::string value = Value(channel, keyword);
    // An empty or non-numeric setting leaves 0, which enables no bit.
    int number = 0;
    std::from_chars(value.data(), value.data() + value.size(), number);
    return number;
}

std::uint8_t ZelkaAmplifier::StatusByte(Clock::time_point now) const {
    std::uint8_t level = errors_.empty() ? 0 : ZelkaChain::kErrorBit;
    if (DeviceStatus(now) & Enabled(0, "D_S_E"))
        level |= ZelkaChain::kDeviceStatusBit;
    // Channel c + 1 reports in bit c: an enabled event on channel 3 sets 1 << 2 = 4. The limit of
    // four channels keeps these bits within 0 to 3.
    for (std::size_t c = 0; c < channels_.size(); ++c)
        if (channels_[c].measurementStatus & Enabled(static_cast<int>(c) + 1, "M_S_E"))
            level |= static_cast<std::uint8_t>(1u << c);
    // Events stay flagged until the host resets the status byte.
    latched_ |= level;
    return latched_;
}

void ZelkaAmplifier::Latch(Clock::time_point now) {
    // Called only for its side effect on latched_.
    StatusByte(now);
}

void ZelkaAmplifier::AddMeasurementStatus(int channel, int bits) {
    if (channel >= 1 && channel <= static_cast<int>(channels_.size()))
        channels_[channel - 1].measurementStatus |= bits;
    // Latched at once with the enable mask now in force; a later change of the mask does not take
    // the bit back.
    Latch(Clock::now());
}

void ZelkaAmplifier::AddDeviceStatus(int bits) {
    // Busy follows busyUntil_ alone; stored as an event, it would stay on until A_E_R.
    deviceEvents_ |= bits & ~ZelkaChain::kBusyBit;
    Latch(Clock::now());
}

// With -300 held, 200 is ignored and 400 takes over; an equal magnitude keeps the earlier level.
// std::abs works on int here, so -32768 is compared as 32768.
void ZelkaAmplifier::SetPeakLevel(int channel, std::int16_t level) {
    // The hold keeps the level farthest from zero.
    if (channel >= 1 && channel <= static_cast<int>(channels_.size()) &&
        std::abs(level) > std::abs(channels_[channel - 1].peak))
        channels_[channel - 1].peak = level;
}

void ZelkaAmplifier::SetResonance(int channel, double hertz) {
    if (channel >= 1 && channel <= static_cast<int>(channels_.size()))
        channels_[channel - 1].resonance = hertz;
}

std::string ZelkaAmplifier::Value(int channel, const std::string& keyword) const {
    if (!ValidChannel(channel))
        return {};
    const Settings& s = channel == 0 ? current_.amplifier : current_.channels[channel - 1];
    auto it = s.find(keyword);
    return it == s.end() ? std::string() : it->second;
}

std::string ZelkaAmplifier::Name(const Keyword& k) const {
    return std::string(Value(0, "HEA") == "L" ? k.longForm : k.shortForm);
}

std::string ZelkaAmplifier::Item(const Keyword& k, const std::vector<std::string>& values) const {
    std::string text = Name(k);
    // Without a value the item is the name and ";", otherwise the name, a space and the values
    // joined by commas.
    if (values.empty() || (values.size() == 1 && values[0].empty()))
        return text + ';';
    text += ' ';
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + values[i];
    return text;
}

std::string ZelkaAmplifier::ChannelHeader(int channel) const {
    if (channel == 0)
        return {};
    return (Value(0, "HEA") == "L" ? "INTERNAL_CHANNEL_" : "I_C_") + std::to_string(channel) + ':';
}

std::string ZelkaAmplifier::Answer(int channel, const Keyword& k,
                                   const std::vector<std::string>& values) const {
    // With the header off only the values are sent. Otherwise a status of 5 on channel 2 reads
    // ":I_C_2:M_S 5" with short names.
    if (Value(0, "HEA") == "OF") {
        std::string text;
        for (std::size_t i = 0; i < values.size(); ++i)
            text += (i ? "," : "") + values[i];
        return text + '\n';
    }
    return ':' + ChannelHeader(channel) + Item(k, values) + '\n';
}

std::vector<std::string> ZelkaAmplifier::AnswerValues(int channel, const Keyword& k) const {
    std::vector<std::string> values = Split(Value(channel, std::string(k.shortForm)));
    for (std::string& v : values)
        v = Quoted(v);
    // The unit is not stored with O_S but follows from T_S: "1E-12,C/M/S2" adds "V/M/S2". It is
    // appended after the quoting loop and so goes out as it is.
    if (k.shortForm == "O_S")
        values.push_back(OutputUnit(Split(Value(channel, "T_S")).back()));
    return values;
}

std::string ZelkaAmplifier::Configuration() const {
    const Keyword& conf = *zelka::FindKeyword("CONF", Level::Amplifier);
    // Built without Answer, so the name is sent even when the header is off, then in its short
    // form.
    std::string text = ':' + Name(conf) + " \"" + spec_.serial + "\"," + spec_.version1 + ',' +
                       spec_.version2 + ',' + std::to_string(spec_.channels.size()) + ',';
    for (std::size_t c = 0; c < spec_.channels.size(); ++c) {
        const ZelkaChannelSpec& ch = spec_.channels[c];
        text += (c ? ",\"" : "\"") + ch.type + "\",\"" + ch.aux + "\",\"" + ch.number + "\",\"" +
                ch.calibrationDate + '"';
    }
    return text + '\n';
}

std::string ZelkaAmplifier::ReadBack() const {
    std::string text = ":";
    // Items are joined by ";", which an item with an empty value already ends with.
    auto append = [&](const std::string& item) {
        if (text.size() > 1 && text.back() != ';')
            text += ';';
        text += item;
    };
    // With no values this gives "R_W;", so the text starts ":R_W;" and the next item follows
    // without another separator.
    append(Item(*zelka::FindKeyword("R_W", Level::Amplifier), {}));
    for (const Keyword& k : zelka::Keywords(Level::Amplifier))
        if (k.readBack)
            append(Item(k, AnswerValues(0, k)));
    for (int c = 1; c <= static_cast<int>(channels_.size()); ++c) {
        std::string header = ChannelHeader(c);
        for (const Keyword& k : zelka::Keywords(Level::Channel)) {
            if (k.readBack) {
                append(header + Item(k, AnswerValues(c, k)));
                // The channel header stands only before the first item of its channel.
                header.clear();
            }
        }
    }
    return text + '\n';
}

std::string ZelkaAmplifier::Peaks(bool reset) {
    std::vector<std::string> values;
    for (Channel& c : channels_) {
        // The level is noted before it is cleared, so a reset still answers with the old peaks,
        // one per channel in order.
        values.push_back(std::to_string(c.peak));
        if (reset)
            c.peak = 0;
    }
    return Answer(0, *zelka::FindKeyword(reset ? "P_H_R" : "P_H", Level::Amplifier), values);
}

} // namespace tq::sim
