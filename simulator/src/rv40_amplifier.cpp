/*
 * Simulates how one amplifier with sixteen channels reacts to text lines. The constructor checks
 * the spec, fills the settings tables, applies the initial values and copies the result as the
 * factory setup. From then on Execute splits a line and passes it either to Query, which builds
 * the answer text, or to Command, which changes state and answers nothing. A line that fails
 * leaves a number in the error queue, which the host collects with ERR. StatusByte folds the
 * queue, the status registers and the busy time into one byte, and its latched part is shared by
 * the command path and the functions that inject events from outside.
 */
#include "rv40_amplifier.h"

#include "sim_values.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace tq::sim {
namespace {

// Throws on a broken precondition. It guards construction and FitTransducer; errors in command
// lines go through Fail instead.
void Require(bool ok, const std::string& what) {
    if (!ok) {
        throw std::invalid_argument(what);
    }
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The separator goes in front of each part but the first, so {"a", "b"} with "," gives
        // "a,b" and an empty list gives an empty string.
        text += (i == 0 ? "" : std::string(separator)) + parts[i];
    }
    return text;
}

// An unfitted transducer passes without a look at its other fields.
void RequireTransducer(const Rv40TransducerSpec& transducer) {
    if (!transducer.Fitted()) {
        return;
    }
    // The host takes the type as a 32-bit number.
    Require(transducer.type.size() <= 9 && AllDigits(transducer.type),
            "transducer type must be up to nine digits: \"" + transducer.type + "\"");
    // TransducerValues later parses the same text and dereferences the result without a test, so a
    // sensitivity that does not parse must be turned away before it is stored.
    const auto sensitivity = ParseNumber(transducer.sensitivity);
    Require(sensitivity.has_value() && *sensitivity > 0,
            "transducer sensitivity must be a positive number: \"" + transducer.sensitivity + "\"");
    Require(CanonicalName(UnitNames(), transducer.unit) != nullptr,
            "unknown sensitivity unit \"" + transducer.unit + "\"");
    Require(transducer.serial.size() <= 15 && AllDigits(transducer.serial),
            "transducer serial must be digits: \"" + transducer.serial + "\"");
}

} // namespace

// The order of steps matters: checks, vocabulary defaults, initial values, factory copy,
// transducer reading, refusals. The options are kept by reference and must outlive the amplifier,
// since Command looks up busy times in them on each call.
Rv40Amplifier::Rv40Amplifier(Rv40AmplifierSpec spec, const Rv40ChainOptions& options)
    : spec_(std::move(spec)), options_(options) {
    Require(spec_.id.size() == 7 && AllDigits(spec_.id),
            "amplifier id must be seven digits: \"" + spec_.id + "\"");
    // The default is filled in before the serial is checked; a seven-digit id meets the serial's
    // own rule.
    if (spec_.serial.empty()) {
        spec_.serial = spec_.id;
    }
    Require(spec_.serial.size() <= 15 && AllDigits(spec_.serial), "serial must be digits");
    // The identification may be sent inside quotes and a line end closes the answer, so either
    // character within it would break the framing.
    Require(spec_.identification.find_first_of("\"\n") == std::string::npos,
            "identification must not hold quotes or line ends");
    // Configuration puts this text between commas; a comma inside it would shift the fields that
    // follow.
    Require(!spec_.number.empty() && spec_.number.find_first_of(",\n") == std::string::npos,
            "the configuration number must be a field of its own");
    for (const std::string* version : {&spec_.version1, &spec_.version2}) {
        const auto parts = Split(*version);
        Require(parts.size() == 3 &&
                    std::all_of(parts.begin(), parts.end(), [](auto& p) { return AllDigits(p); }),
                "version must be three numbers: \"" + *version + "\"");
    }
    // The loops below index fixed arrays by position in this list, so the size has to be settled
    // first.
    Require(spec_.channels.size() == Rv40AmplifierSpec::kChannels, "sixteen channels");
    for (std::size_t c = 0; c < spec_.channels.size(); ++c) {
        const Rv40ChannelSpec& channel = spec_.channels[c];
        Require(CanonicalName(rv40::ChannelTypeNames(), channel.type) != nullptr,
                "unknown channel type \"" + channel.type + "\"");
        Require(CanonicalName(rv40::AuxModuleNames(), channel.aux) != nullptr,
                "unknown aux module \"" + channel.aux + "\"");
        RequireTransducer(channel.transducer);
        // fitted_ holds what is connected, identified_ what the amplifier has read from it. The
        // two can differ until the next Identify.
        fitted_[c] = channel.transducer;
        SetChannelOverload(static_cast<int>(c) + 1, channel.voltageOverload,
                           channel.signalOverload);
    }
    for (const Keyword& k : rv40::Keywords(Level::Amplifier)) {
        amplifier_.emplace(k.shortForm, k.initial);
    }
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        for (const Keyword& k : rv40::Keywords(Level::Channel)) {
            // Channel keywords that cannot be set get no entry in the map, so Value returns an
            // empty string for them and RecallFactory passes over them.
            if (k.settable) {
                channels_[c].emplace(k.shortForm, k.initial);
            }
        }
        // With no filter module the vocabulary's initial filter value would be wrong, so it is
        // replaced before the factory copy is taken.
        if (spec_.channels[c].aux == "N_A_F_M" ||
            spec_.channels[c].aux == "NO_AUX_FILTER_MOUNTED") {
            channels_[c]["A_F"] = "N_A_F_M";
        }
    }
    // Initial settings go through the command path, so they obey the same value rules.
    auto apply = [&](int channel, const std::map<std::string, std::string>& values) {
        // The map is ordered, so settings are applied in the order of their names, not in the
        // order the spec gave them.
        for (const auto& [name, value] : values) {
            const Keyword* k = Lookup(channel, name);
            Require(k != nullptr && k->settable, "not a setting: " + name);
            Command(channel, name, value, true, Clock::time_point());
            // The queue is empty before the first value goes in, so an entry found here was caused
            // by the value just applied.
            Require(errors_.empty(), "bad value for " + name + ": \"" + value + "\"");
        }
    };
    apply(0, spec_.values);
    for (std::size_t c = 0; c < spec_.channels.size(); ++c) {
        apply(static_cast<int>(c) + 1, spec_.channels[c].values);
    }
    // Applying the initial values may have started busy times counted from the clock's zero point;
    // the amplifier starts out idle.
    busyUntil_ = {};
    // Taken after the spec's values went in, so a factory recall returns to those values and not
    // to the bare vocabulary defaults.
    factoryAmplifier_ = amplifier_;
    factoryChannels_ = channels_;
    // Powered up, the amplifier reads the transducers it supplies.
    for (int c = 1; c <= static_cast<int>(channels_.size()); ++c) {
        // Identify looks at LU_C, which has its starting value only by now.
        Identify(c);
    }
    // Refusals start after the initial settings went in.
    refused_.insert(spec_.refused.begin(), spec_.refused.end());
}

std::string Rv40Amplifier::Execute(int channel, std::string_view command, Clock::time_point now) {
    const LineCommand line = SplitCommand(command);
    std::string answer;
    if (line.query)
        answer = Query(channel, line.keyword, now);
    else
        Command(channel, line.keyword, line.value, line.hasValue, now);
    // Called for its side effect: it latches the conditions that hold after this line, so they
    // still show if the next line removes them.
    StatusByte(now);
    return answer;
}

// A name or channel that Lookup rejects gives an empty answer, and the reason waits in the error
// queue. Keywords that concern the whole amplifier are answered first; the rest yield one item per
// addressed channel.
std::string Rv40Amplifier::Query(int channel, std::string_view name, Clock::time_point now) {
    const Keyword* k = Lookup(channel, name);
    if (k == nullptr) {
        return {};
    }
    const std::string_view kw = k->shortForm;
    if (kw == "S_B") {
        return Answer({Item(0, *k, {std::to_string(StatusByte(now))})});
    }
    if (kw == "D_S") {
        return Answer({Item(0, *k, {std::to_string(DeviceStatus())})});
    }
    // Each read removes the oldest error, and an empty queue answers a plain 0. The latched error
    // bit stays set even when the last error has been read.
    if (kw == "ERR") {
        if (errors_.empty()) {
            return Answer({Item(0, *k, {"0"})});
        }
        const ZelkaError error = errors_.front();
        errors_.pop_front();
        return Answer({Item(0, *k, {std::to_string(error.number), '"' + error.text + '"'})});
    }
    if (kw == "ID") {
        const std::string& id = spec_.identification;
        return Answer({Item(0, *k, {spec_.quotedIdentification ? '"' + id + '"' : id})});
    }
    if (kw == "CONF") {
        return Configuration();
    }
    // Item joins values with a bare comma, so only the first mask goes through it and the second
    // is appended by hand. With short headers, masks 1 and 4 give ":A_O 1, 4".
    if (kw == "A_O") {
        // The masks as the amplifiers write them, with a blank after the comma.
        return Answer({Item(0, *k, {std::to_string(overloadFirst_)}) + ", " +
                       std::to_string(overloadSecond_)});
    }
    if (kw == "M_P") {
        return Answer({Item(0, *k, {"F_N_I"})});
    }
    if (kw == "R_W") {
        return ReadBack();
    }
    std::vector<std::string> items;
    // The status and transducer values are indexed by c - 1, so those keywords need a channel of 1
    // or more.
    for (const int c : Channels(channel)) {
        if (kw == "M_S") {
            items.push_back(Item(c, *k, {std::to_string(measurementStatus_[c - 1])}));
        } else if (kw == "T_I" || kw == "T_S" || kw == "T_S_N") {
            items.push_back(Item(c, *k, TransducerValues(c, kw)));
        } else if (k->kind == ValueKind::Special) {
            items.push_back(Item(c, *k, {}));
        } else {
            items.push_back(Item(c, *k, AnswerValues(c, *k)));
        }
    }
    return Answer(items);
}

// The order of the tests decides which error the host sees: resets and template lines come before
// the vocabulary, a refusal before the read-only test, and read-only before a missing value.
void Rv40Amplifier::Command(int channel, std::string_view name, std::string_view value,
                            bool hasValue, Clock::time_point now) {
    // The busy time is looked up under the name as it arrived, before Lookup maps it to its short
    // form.
    const auto busy = options_.busyTimes.find(std::string(name));
    auto startBusy = [&] {
        if (busy != options_.busyTimes.end()) {
            // Taking the later time keeps a short command from cutting off a longer one: if busy
            // until 10 s, a command at 9 s that takes 0.5 s leaves the end at 10 s.
            busyUntil_ = std::max(busyUntil_, now + busy->second);
        }
    };
    if (name == "RES" && channel == 0) {
        if (value == "S_B" || value == "STATUS_BYTE") {
            // Execute calls StatusByte right after this, so a bit whose cause still holds, such as
            // an unread error, is latched again at once.
            latched_ = 0;
        } else if (value == "A_E_R") {
            // Clears the registers but not the latched byte; events already flagged there need the
            // S_B reset as well.
            deviceStatus_ = 0;
            measurementStatus_.fill(0);
        } else {
            Fail(kRangeError);
        }
        return;
    }
    // Take returning true means the line has been dealt with, even if it failed, so it must not
    // reach the vocabulary lookup below.
    if (int error = 0; channel == 0 && templates_.Take(name, value, &error)) {
        if (error != 0) {
            Fail(error);
        }
        return;
    }
    const Keyword* k = Lookup(channel, name);
    if (k == nullptr) {
        return;
    }
    const std::string_view kw = k->shortForm;
    // Compared by short form, so refused_ has to hold short forms for a refusal to match.
    if (refused_.contains(kw)) {
        Fail(kRangeError);
        return;
    }
    // F restores the factory copy. 1 to 5 are accepted and start the busy time but change no
    // setting; "6" or "12" is a range error.
    if (kw == "R_S_U") {
        if (value == "F") {
            RecallFactory();
            startBusy();
        } else if (value.size() == 1 && value[0] >= '1' && value[0] <= '5') {
            startBusy();
        } else {
            Fail(kRangeError);
        }
        return;
    }
    // Identification and the mode commands carry no value; the host sends them with an
    // empty one.
    const bool valueless = !hasValue || value.empty();
    if (kw == "T_I" && valueless) {
        for (const int c : Channels(channel)) {
            Identify(c);
        }
        return;
    }
    // Both turn into an ordinary setting of EN, so its refusal, model rule and busy time apply.
    // The inner call carries a value and therefore cannot come back through this branch.
    if ((kw == "DI" || kw == "EN") && valueless) {
        Command(channel, "EN", kw == "DI" ? "N" : "Y", true, now);
        return;
    }
    if (!k->settable) {
        Fail(kReadOnly);
        return;
    }
    if (!hasValue) {
        Fail(kSyntaxError);
        return;
    }
    // When all channels are addressed, the first one that rejects the value ends the loop with a
    // single error. If channel 3 rejects it, channels 1 and 2 keep the new value, and no busy time
    // starts.
    for (const int c : Channels(channel)) {
        SettingValue allowed = Allowed(c, *k, value);
        if (allowed.error != 0) {
            Fail(allowed.error);
            return;
        }
        Settings& settings = c == 0 ? amplifier_ : channels_[static_cast<std::size_t>(c) - 1];
        settings[std::string(kw)] = std::move(allowed.stored);
        // Must follow the store, because Identify reads the new LU_C. Setting it to O does not
        // read the transducer; that takes a T_I command.
        if (kw == "LU_C" && settings["LU_C"] == "OF") {
            Identify(c); // an unsupplied transducer cannot be read
        }
    }
    startBusy();
}

// Changes nothing itself: it returns either the text to store or an error number, and Command does
// the storing. The general value rules run before the limits of the model and the aux module, so
// those compare normalised text.
SettingValue Rv40Amplifier::Allowed(int channel, const Keyword& k, std::string_view value) const {
    if (ModelB() && (k.shortForm == "EN" || k.shortForm == "L_F_L")) {
        return {{}, kReadOnly}; // fixed on this model
    }
    const Settings& settings =
        channel == 0 ? amplifier_ : channels_[static_cast<std::size_t>(channel) - 1];
    // The normaliser also gets the value now stored, or an empty string if there is none.
    const auto previous = settings.find(k.shortForm);
    SettingValue normalised =
        NormaliseSetting(k, value, previous == settings.end() ? std::string() : previous->second);
    if (normalised.error != 0) {
        return normalised;
    }
    if (ModelB() && k.shortForm == "G" && normalised.stored != "G_1" &&
        normalised.stored != "G_10") {
        return {{}, kRangeError};
    }
    // Which filters a channel accepts depends on its own aux module, so the same value can pass on
    // one channel and fail on another.
    if (k.shortForm == "A_F") {
        const std::string& module = spec_.channels[static_cast<std::size_t>(channel) - 1].aux;
        const std::vector<std::string>& filters = rv40::AuxModuleFilters(module);
        if (std::find(filters.begin(), filters.end(), normalised.stored) == filters.end()) {
            return {{}, kRangeError};
        }
        // Without a module the filter reads as not mounted, whatever switched it off.
        normalised.stored = filters.front() == "N_A_F_M" ? "N_A_F_M" : normalised.stored;
    }
    return normalised;
}

// The model follows from the start of the identification text alone. Changing that text in the
// spec therefore also changes which settings are fixed and which values of G are accepted.
bool Rv40Amplifier::ModelB() const {
    return spec_.identification.starts_with("TQRv40B");
}

// Copies the fitted transducer into the identified one only while LU_C is O; otherwise the channel
// counts as having none.
void Rv40Amplifier::Identify(int channel) {
    const auto c = static_cast<std::size_t>(channel) - 1;
    identified_[c] = channels_[c]["LU_C"] == "O" ? fitted_[c] : Rv40TransducerSpec{};
    // An unfitted spec may still carry a unit or serial, so the whole record is reset.
    if (!identified_[c].Fitted()) {
        identified_[c] = Rv40TransducerSpec{};
    }
}

void Rv40Amplifier::RecallFactory() {
    // The setup proper; the header, status enables and the transducers stay.
    auto recall = [](Level level, const Settings& from, Settings& to) {
        for (const Keyword& k : rv40::Keywords(level)) {
            const auto it = from.find(k.shortForm);
            // Keywords in no group are left alone, and those without a stored value have nothing
            // to copy.
            if (k.group != Group::None && it != from.end()) {
                to[it->first] = it->second;
            }
        }
    };
    recall(Level::Amplifier, factoryAmplifier_, amplifier_);
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        recall(Level::Channel, factoryChannels_[c], channels_[c]);
        // A recall that leaves LU_C at OF drops the identified transducer. One that leaves it at O
        // keeps the last reading and does not read again.
        if (channels_[c]["LU_C"] == "OF") {
            Identify(static_cast<int>(c) + 1);
        }
    }
}

// Answers from the last reading, not from what is connected now. T_S gives two values, number and
// unit; a missing transducer or serial gives N_A.
std::vector<std::string> Rv40Amplifier::TransducerValues(int channel,
                                                         std::string_view keyword) const {
    const Rv40TransducerSpec& t = identified_[static_cast<std::size_t>(channel) - 1];
    if (!t.Fitted()) {
        return {"N_A"};
    }
    if (keyword == "T_I") {
        return {t.type};
    }
    if (keyword == "T_S") {
        return {FormatNumber(*ParseNumber(t.sensitivity)), t.unit};
    }
    return {t.serial.empty() ? "N_A" : t.serial};
}

// 0 gives {0}, 5 gives {5} and kAllChannels gives 1 to 16. There is no range check, so Lookup has
// to accept the channel first.
std::vector<int> Rv40Amplifier::Channels(int channel) const {
    if (channel != kAllChannels) {
        return {channel};
    }
    std::vector<int> all;
    for (int c = 1; c <= static_cast<int>(Rv40AmplifierSpec::kChannels); ++c) {
        all.push_back(c);
    }
    return all;
}

// Queues the error itself, so a caller that gets null just returns. kAllChannels is -1 and passes
// the range test; it searches the channel keywords, as 1 to 16 do.
const Keyword* Rv40Amplifier::Lookup(int channel, std::string_view name) {
    if (channel < kAllChannels || channel > static_cast<int>(Rv40AmplifierSpec::kChannels)) {
        Fail(kNoSuchChannel);
        return nullptr;
    }
    const Keyword* k = rv40::FindKeyword(name, channel == 0 ? Level::Amplifier : Level::Channel);
    if (k == nullptr) {
        Fail(kUnknownCommand);
    }
    return k;
}

void Rv40Amplifier::Fail(int number) {
    QueueError(number, ErrorText(number));
}

// A full queue loses its oldest entry to make room for the new one. The error bit is latched here
// too, so it shows even if the error is read before the next status poll.
void Rv40Amplifier::QueueError(int number, std::string text) {
    if (errors_.size() == kErrorQueueLength) {
        errors_.pop_front();
    }
    errors_.push_back({number, std::move(text)});
    latched_ |= Rv40Chain::kErrorBit;
}

int Rv40Amplifier::DeviceStatus() const {
    return deviceStatus_;
}

// The mask is stored as text. If it is missing or does not start with a number, the result stays 0
// and enables nothing.
int Rv40Amplifier::Enabled(int channel, const char* keyword) const {
    const std::string value = Value(channel, keyword);
    int number = 0;
    std::from_chars(value.data(), value.data() + value.size(), number);
    return number;
}

// Although const, this updates latched_, so a call can change what later calls return. A register
// raises its bit only where it overlaps its enable mask: status 6 with mask 4 counts, with mask 1
// it does not.
std::uint8_t Rv40Amplifier::StatusByte(Clock::time_point now) const {
    std::uint8_t level = errors_.empty() ? 0 : Rv40Chain::kErrorBit;
    if ((DeviceStatus() & Enabled(0, "D_S_E")) != 0) {
        level |= Rv40Chain::kDeviceStatusBit;
    }
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        if ((measurementStatus_[c] & Enabled(static_cast<int>(c) + 1, "M_S_E")) != 0) {
            level |= Rv40Chain::kMeasurementBit;
        }
    }
    // Events stay flagged until the host resets the status byte; busy is a level.
    latched_ |= level;
    return static_cast<std::uint8_t>(latched_ | (now < busyUntil_ ? Rv40Chain::kBusyBit : 0));
}

// Bits add up until an A_E_R reset. The status byte is worked out at once, so an enabled event is
// latched even if the register is cleared before the next poll.
void Rv40Amplifier::AddMeasurementStatus(int channel, int bits) {
    if (channel >= 1 && channel <= static_cast<int>(channels_.size())) {
        measurementStatus_[static_cast<std::size_t>(channel) - 1] |= bits;
    }
    StatusByte(Clock::now());
}

void Rv40Amplifier::AddDeviceStatus(int bits) {
    deviceStatus_ |= bits;
    StatusByte(Clock::now());
}

// These bits go straight into the latched byte, with no register or enable mask in between, so an
// A_E_R reset does not remove them. Bits outside the event mask are dropped.
void Rv40Amplifier::AddDeviceEvent(std::uint8_t bits) {
    latched_ |= bits & Rv40Chain::kDeviceEventBits;
}

void Rv40Amplifier::SetOverload(std::int32_t first, std::int32_t second) {
    overloadFirst_ = first;
    overloadSecond_ = second;
}

// Channel 1 is bit 0, so channel 5 is 1 << 4 = 16. Switching it off in a mask of 17 leaves 1, with
// the other channels untouched. Channel 0 is excluded because its shift would be negative.
void Rv40Amplifier::SetChannelOverload(int channel, bool voltage, bool signal) {
    if (!ValidChannel(channel) || channel == 0) {
        return;
    }
    const std::int32_t bit = std::int32_t{1} << (channel - 1);
    overloadFirst_ = voltage ? (overloadFirst_ | bit) : (overloadFirst_ & ~bit);
    overloadSecond_ = signal ? (overloadSecond_ | bit) : (overloadSecond_ & ~bit);
}

// Affects Command only: a refused setting keeps its value and can still be queried.
void Rv40Amplifier::RefuseSettings(std::string keyword, bool refuse) {
    if (refuse) {
        refused_.insert(std::move(keyword));
    } else {
        refused_.erase(keyword);
    }
}

// Only the connected transducer changes; the identified one stays as it was until the channel is
// read again. A bad spec throws before anything is replaced.
void Rv40Amplifier::FitTransducer(int channel, Rv40TransducerSpec transducer) {
    if (ValidChannel(channel) && channel != 0) {
        RequireTransducer(transducer);
        fitted_[static_cast<std::size_t>(channel) - 1] = std::move(transducer);
    }
}

Rv40TransducerSpec Rv40Amplifier::Identified(int channel) const {
    return ValidChannel(channel) && channel != 0
               ? identified_[static_cast<std::size_t>(channel) - 1]
               : Rv40TransducerSpec{};
}

// Unlike Lookup this rejects kAllChannels, so the callers above act on one channel at a time.
bool Rv40Amplifier::ValidChannel(int channel) {
    return channel >= 0 && channel <= static_cast<int>(Rv40AmplifierSpec::kChannels);
}

// Needs the short form of the keyword. An unknown keyword or channel gives an empty string and
// queues no error.
std::string Rv40Amplifier::Value(int channel, const std::string& keyword) const {
    if (channel < 0 || channel > static_cast<int>(channels_.size())) {
        return {};
    }
    const Settings& s =
        channel == 0 ? amplifier_ : channels_[static_cast<std::size_t>(channel) - 1];
    const auto it = s.find(keyword);
    return it == s.end() ? std::string() : it->second;
}

// The HEA setting picks the form. Channel 3 with M_S at 0 gives "I_C_3:M_S 0" with short headers
// and just "0" with OF. Channel 0 has no prefix, which ReadBack also uses to leave it out.
std::string Rv40Amplifier::Item(int channel, const Keyword& k,
                                const std::vector<std::string>& values) const {
    const std::string header = Value(0, "HEA");
    if (header == "OF") {
        return Joined(values, ",");
    }
    const bool longForms = header == "L";
    std::string text;
    if (channel > 0) {
        text = (longForms ? "INTERNAL_CHANNEL_" : "I_C_") + std::to_string(channel) + ':';
    }
    text += longForms ? k.longForm : k.shortForm;
    if (values.empty() || (values.size() == 1 && values[0].empty())) {
        return text + ';';
    }
    return text + ' ' + Joined(values, ",");
}

std::string Rv40Amplifier::Answer(std::vector<std::string> items) const {
    std::string text = Value(0, "HEA") == "OF" ? "" : ":";
    // Items are joined by ";", which an item with an empty value already ends with.
    for (const std::string& item : items) {
        if (text.size() > 1 && text.back() != ';') {
            text += ';';
        }
        text += item;
    }
    return text + '\n';
}

// A stored value may hold several fields; each is passed through Quoted separately.
std::vector<std::string> Rv40Amplifier::AnswerValues(int channel, const Keyword& k) const {
    std::vector<std::string> values = Split(Value(channel, std::string(k.shortForm)));
    for (std::string& v : values) {
        v = Quoted(v);
    }
    return values;
}

// Builds its line without Item or Answer, so the leading colon and keyword appear even when HEA is
// OF. The sixteen channels add 32 fields, type and aux module in turn.
std::string Rv40Amplifier::Configuration() const {
    const Keyword& conf = *rv40::FindKeyword("CONF", Level::Amplifier);
    std::vector<std::string> fields;
    // Channel types are quoted (a channel not fitted has an empty one); aux modules, which
    // begin with A or N, go bare.
    for (const Rv40ChannelSpec& channel : spec_.channels) {
        fields.push_back('"' + channel.type + '"');
        fields.push_back(channel.aux);
    }
    return ':' + std::string(Value(0, "HEA") == "L" ? conf.longForm : conf.shortForm) + " \"" +
           spec_.serial + "\"," + spec_.version1 + ',' + spec_.version2 + ',' + spec_.number + ',' +
           Joined(fields, ",") + '\n';
}

// Starts with the bare R_W keyword, then lists the amplifier's settings marked for read-back, then
// those of each channel in order.
std::string Rv40Amplifier::ReadBack() const {
    std::vector<std::string> items{Item(0, *rv40::FindKeyword("R_W", Level::Amplifier), {})};
    for (const Keyword& k : rv40::Keywords(Level::Amplifier)) {
        if (k.readBack) {
            items.push_back(Item(0, k, AnswerValues(0, k)));
        }
    }
    for (int c = 1; c <= static_cast<int>(channels_.size()); ++c) {
        bool first = true;
        for (const Keyword& k : rv40::Keywords(Level::Channel)) {
            if (k.readBack) {
                // Only a channel's first item carries its prefix; the later ones pass 0 to Item
                // while their values still come from channel c. The host must therefore read them
                // in order, each belonging to the last channel named.
                std::string item = Item(first ? c : 0, k, AnswerValues(c, k));
                items.push_back(std::move(item));
                first = false;
            }
        }
    }
    return Answer(items);
}

} // namespace tq::sim
