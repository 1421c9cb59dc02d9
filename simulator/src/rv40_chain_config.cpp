/*
 * Turns a text of key=value lines into the options from which a chain is built.
 * ParseRv40ChainConfig reads the entries, creates the stated number of default amplifiers and then
 * walks the entries twice, each time peeling the amplifier and channel positions off the key until
 * a plain setting name is left. The helpers above it write that setting into the amplifier or
 * channel spec. Bad values go to config::Fail with their line and unknown keys to
 * config::UnknownKey; the code counts on neither coming back.
 */
#include "config_lines.h"
#include "simulator/chain_config.h"

namespace tq::sim {
namespace {

using config::Entry;

// Three amplifiers with transducers: a model A with one channel in overload, a model B,
// and a model A with an aux module on half its channels and one transducer left unsupplied.
const char kDemo[] = "amps=3\n"
                     "amp1.ch1.transducer=4711,10.5,V/PA,100231\n"
                     "amp1.ch2.transducer=4711,9.87,V/PA,100232\n"
                     "amp1.ch3.transducer=2301,1.02,C/M/S2,5512\n"
                     "amp1.ch4.transducer=2301,0.998,C/M/S2\n"
                     "amp1.ch4.overload=signal\n"
                     "amp2.identification=TQRv40B\n"
                     "amp2.ch1.transducer=816,31.6,V/G,77001\n"
                     "amp2.ch2.transducer=816,30.9,V/G,77002\n"
                     "amp2.ch2.set.G=G_10\n"
                     "amp3.aux=AUX2,AUX2,AUX2,AUX2,AUX2,AUX2,AUX2,AUX2\n"
                     "amp3.ch1.set.A_F=A_X_F\n"
                     "amp3.ch1.transducer=4711,11.2,V/PA,100233\n"
                     "amp3.ch9.transducer=4711,10.1,V/PA,100234\n"
                     "amp3.ch9.set.LU_C=OF\n";

// "TYPE,SENSITIVITY,UNIT[,SERIAL]"; empty or "none" takes the transducer off.
Rv40TransducerSpec Transducer(const Entry& e) {
    // Returning a default spec overwrites whatever the channel had, which is how a transducer is
    // taken off.
    if (e.value.empty() || e.value == "none")
        return {};
    const std::vector<std::string> parts = config::List(e.value);
    if (parts.size() < 3 || parts.size() > 4 || parts[0].empty())
        config::Fail(e.line, "expected type,sensitivity,unit[,serial], not \"" + e.value + "\"");
    // "4711,10.5,V/PA,100231" fills all four fields, while "2301,0.998,C/M/S2" has three parts and
    // gets an empty serial number. The sensitivity and the unit are passed on as text without a
    // check here.
    return {parts[0], parts[1], parts[2], parts.size() == 4 ? parts[3] : std::string()};
}

void Overload(const Entry& e, Rv40ChannelSpec* channel) {
    static const std::map<std::string, std::pair<bool, bool>, std::less<>> kinds{
        {"none", {false, false}},
        {"voltage", {true, false}},
        {"signal", {false, true}},
        {"both", {true, true}}};
    // The pairs hold voltage first and signal second. Both flags are written whatever the value,
    // so "none" also clears an overload set earlier.
    const auto it = kinds.find(e.value);
    if (it == kinds.end())
        config::Fail(e.line, "expected none, voltage, signal or both, not \"" + e.value + "\"");
    channel->voltageOverload = it->second.first;
    channel->signalOverload = it->second.second;
}

// One value per channel from channel 1 on; fewer leave the rest as they are.
template <class Set>
void PerChannel(const Entry& e, Rv40AmplifierSpec* amp, Set set) {
    const std::vector<std::string> items = config::List(e.value);
    // Checked before the first write, because channels has no element for a seventeenth item.
    // Eight items, as in the demo's amp3.aux, reach channels 1 to 8.
    if (items.size() > Rv40AmplifierSpec::kChannels)
        config::Fail(e.line, "more than sixteen channels");
    for (std::size_t c = 0; c < items.size(); ++c)
        set(amp->channels[c], items[c]);
}

void ChannelKey(std::string_view key, const std::string& fullKey, const Entry& e,
                Rv40ChannelSpec* channel) {
    if (key == "type")
        channel->type = e.value;
    else if (key == "aux")
        channel->aux = e.value;
    else if (key == "transducer")
        channel->transducer = Transducer(e);
    else if (key == "overload")
        Overload(e, channel);
    else if (key.substr(0, 4) == "set.")
        channel->values[std::string(key.substr(4))] = e.value;
    else
        config::UnknownKey(fullKey, e);
}

} // namespace

Rv40ChainOptions ParseRv40ChainConfig(std::string_view text) {
    const config::Entries entries = config::ReadLines(text);
    const int count = config::AmplifierCount(entries);
    Rv40ChainOptions options = Rv40ChainOptions::Uniform(static_cast<std::size_t>(count));
    // Whole-amplifier lists first, so that a channel's own key wins over them.
    for (const bool lists : {true, false}) {
        for (const auto& [fullKey, e] : entries) {
            std::string_view key = fullKey;
            if (key == "amps")
                continue;
            // Keys for the whole chain carry no amplifier position, so they are tried before
            // TakePosition.
            if (config::TakeChainKey(key, e, &options.awake, &options.busyTimes))
                continue;
            // TakePosition also shortens key: "amp2.ch2.set.G" gives position 2 here, then channel
            // 2 below, and leaves "set.G" for ChannelKey.
            const int position = config::TakePosition(key, "amp");
            if (position < 1 || position > count)
                config::UnknownKey(fullKey, e);
            Rv40AmplifierSpec& amp = options.amplifiers[static_cast<std::size_t>(position - 1)];
            // Tested before the channel part is taken off, so "ch1.aux" does not count as a list
            // and waits for the second pass.
            const bool list = key == "types" || key == "aux";
            if (list != lists)
                continue;
            const int channel = config::TakePosition(key, "ch");
            if (channel != 0) {
                if (channel < 1 || channel > static_cast<int>(Rv40AmplifierSpec::kChannels))
                    config::Fail(e.line, "channels are 1 to 16");
                ChannelKey(key, fullKey, e, &amp.channels[static_cast<std::size_t>(channel - 1)]);
            } else if (key == "types") {
                PerChannel(e, &amp, [](Rv40ChannelSpec& ch, const std::string& v) { ch.type = v; });
            } else if (key == "aux") {
                PerChannel(e, &amp, [](Rv40ChannelSpec& ch, const std::string& v) { ch.aux = v; });
            } else if (key == "quoted") {
                amp.quotedIdentification = config::Flag(e);
            } else if (key == "number") {
                amp.number = e.value;
            } else if (key == "refuse") {
                // Keywords are added to the set, so a repeated one has no further effect.
                for (const std::string& keyword : config::List(e.value))
                    if (!keyword.empty())
                        amp.refused.insert(keyword);
            } else if (!config::TakeAmplifierKey(key, e, &amp)) {
                config::UnknownKey(fullKey, e);
            }
        }
    }
    return options;
}

std::string Rv40DemoChain() {
    return kDemo;
}

} // namespace tq::sim
