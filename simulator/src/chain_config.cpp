/*
 * Turns the text of a chain description into the options of a first-family chain. The amplifier
 * count and the default channel list shape a uniform chain; a first pass then gives single
 * amplifiers their own channel lists, and a second applies the remaining keys. A key that fits
 * nowhere ends the parse with an exception naming its line.
 */
#include "simulator/chain_config.h"

#include "config_lines.h"

namespace tq::sim {
namespace {

using config::Entry;

// A longer list adds channels with default settings, a shorter one drops channels from the end.
void SetChannels(ZelkaAmplifierSpec& amp, const std::vector<std::string>& types) {
    amp.channels.resize(types.size());
    for (std::size_t c = 0; c < types.size(); ++c)
        amp.channels[c].type = types[c];
}

} // namespace

ZelkaChainOptions ParseZelkaChainConfig(std::string_view text) {
    const config::Entries entries = config::ReadLines(text);
    const int count = config::AmplifierCount(entries);
    std::vector<std::string> types{"CC1"};
    if (auto it = entries.find("channels"); it != entries.end())
        types = config::List(it->second.value);
    ZelkaChainOptions options = ZelkaChainOptions::Uniform(static_cast<std::size_t>(count), types);
    // Channel lists first: the per-channel keys depend on them.
    for (int n = 1; n <= count; ++n) {
        // The map is sorted, and "amp1.ch3.number" comes before "amp1.channels", so a single pass
        // would meet channel 3 too early.
        if (auto it = entries.find("amp" + std::to_string(n) + ".channels"); it != entries.end())
            SetChannels(options.amplifiers[static_cast<std::size_t>(n - 1)],
                        config::List(it->second.value));
    }

    for (const auto& [fullKey, e] : entries) {
        // key shrinks as prefixes are taken off: "amp2.ch1.number" becomes "ch1.number", then
        // "number". fullKey stays whole for the messages.
        std::string_view key = fullKey;
        if (key == "amps" || key == "channels" ||
            config::TakeChainKey(key, e, &options.awake, &options.busyTimes))
            continue;
        const int position = config::TakePosition(key, "amp");
        if (position < 1 || position > count)
            config::UnknownKey(fullKey, e);
        ZelkaAmplifierSpec& amp = options.amplifiers[static_cast<std::size_t>(position - 1)];
        const int channel = config::TakePosition(key, "ch");
        // Zero means a key of the amplifier itself. "channels" begins with "ch" too, but has no
        // dot and so gives 0.
        if (channel != 0) {
            if (channel > static_cast<int>(amp.channels.size()))
                config::Fail(e.line, "no channel " + std::to_string(channel) + " (set amp" +
                                         std::to_string(position) + ".channels first)");
            ZelkaChannelSpec& ch = amp.channels[static_cast<std::size_t>(channel - 1)];
            if (key == "number")
                ch.number = e.value;
            else if (key == "date")
                ch.calibrationDate = e.value;
            else if (key.substr(0, 4) == "set.")
                ch.values[std::string(key.substr(4))] = e.value;
            else
                config::UnknownKey(fullKey, e);
        } else if (key == "battery") {
            amp.battery = config::Flag(e);
        } else if (key == "channels") {
            // applied above
        } else if (key == "aux") {
            std::vector<std::string> aux = config::List(e.value);
            // A short list leaves the later channels as they are; surplus items are ignored.
            for (std::size_t c = 0; c < aux.size() && c < amp.channels.size(); ++c)
                amp.channels[c].aux = aux[c];
        } else if (!config::TakeAmplifierKey(key, e, &amp)) {
            config::UnknownKey(fullKey, e);
        }
    }
    return options;
}

} // namespace tq::sim
