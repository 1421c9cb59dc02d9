#include "simulator/chain_config.h"

#include <charconv>
#include <map>
#include <stdexcept>

namespace tq::sim {
namespace {

std::string_view Trim(std::string_view text) {
    std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

std::vector<std::string> List(std::string_view text) {
    std::vector<std::string> items;
    for (;;) {
        std::size_t comma = text.find(',');
        items.emplace_back(Trim(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return items;
        text.remove_prefix(comma + 1);
    }
}

struct Entry {
    int line;
    std::string value;
};

[[noreturn]] void Fail(int line, const std::string& what) {
    throw std::invalid_argument("line " + std::to_string(line) + ": " + what);
}

int Number(const Entry& e, int min, int max) {
    int n = 0;
    auto [end, ec] = std::from_chars(e.value.data(), e.value.data() + e.value.size(), n);
    if (ec != std::errc() || end != e.value.data() + e.value.size() || n < min || n > max)
        Fail(e.line, "expected a number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not \"" + e.value + "\"");
    return n;
}

bool Flag(const Entry& e) {
    return Number(e, 0, 1) == 1;
}

// "amp<N>." or "ch<N>." in front of key: N, and key without it.
int TakePosition(std::string_view& key, std::string_view prefix) {
    if (key.substr(0, prefix.size()) != prefix)
        return 0;
    std::size_t dot = key.find('.');
    if (dot == std::string_view::npos)
        return 0;
    int n = 0;
    auto [end, ec] = std::from_chars(key.data() + prefix.size(), key.data() + dot, n);
    if (ec != std::errc() || end != key.data() + dot)
        return 0;
    key.remove_prefix(dot + 1);
    return n;
}

void SetChannels(ZelkaAmplifierSpec& amp, const std::vector<std::string>& types) {
    amp.channels.resize(types.size());
    for (std::size_t c = 0; c < types.size(); ++c)
        amp.channels[c].type = types[c];
}

} // namespace

ZelkaChainOptions ParseZelkaChainConfig(std::string_view text) {
    std::map<std::string, Entry> entries;
    int lineNumber = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            Fail(lineNumber, "expected key=value");
        entries[std::string(Trim(line.substr(0, eq)))] = {lineNumber,
                                                          std::string(Trim(line.substr(eq + 1)))};
    }

    int count = 1;
    std::vector<std::string> types{"CC1"};
    if (auto it = entries.find("amps"); it != entries.end())
        count = Number(it->second, 0, 250);
    if (auto it = entries.find("channels"); it != entries.end())
        types = List(it->second.value);
    ZelkaChainOptions options = ZelkaChainOptions::Uniform(static_cast<std::size_t>(count), types);
    // Channel lists first: the per-channel keys depend on them.
    for (int n = 1; n <= count; ++n) {
        if (auto it = entries.find("amp" + std::to_string(n) + ".channels"); it != entries.end())
            SetChannels(options.amplifiers[static_cast<std::size_t>(n - 1)],
                        List(it->second.value));
    }

    for (const auto& [fullKey, e] : entries) {
        std::string_view key = fullKey;
        if (key == "amps" || key == "channels")
            continue;
        if (key == "awake") {
            options.awake = Flag(e);
            continue;
        }
        if (key.substr(0, 5) == "busy.") {
            options.busyTimes[std::string(key.substr(5))] =
                std::chrono::milliseconds(Number(e, 0, 600000));
            continue;
        }
        int position = TakePosition(key, "amp");
        if (position < 1 || position > count)
            Fail(e.line, "unknown key \"" + fullKey + "\"");
        ZelkaAmplifierSpec& amp = options.amplifiers[static_cast<std::size_t>(position - 1)];
        int channel = TakePosition(key, "ch");
        if (channel != 0) {
            if (channel > static_cast<int>(amp.channels.size()))
                Fail(e.line, "no channel " + std::to_string(channel) + " (set amp" +
                                 std::to_string(position) + ".channels first)");
            ZelkaChannelSpec& ch = amp.channels[static_cast<std::size_t>(channel - 1)];
            if (key == "number")
                ch.number = e.value;
            else if (key == "date")
                ch.calibrationDate = e.value;
            else if (key.substr(0, 4) == "set.")
                ch.values[std::string(key.substr(4))] = e.value;
            else
                Fail(e.line, "unknown key \"" + fullKey + "\"");
        } else if (key == "id") {
            amp.id = e.value;
        } else if (key == "identification") {
            amp.identification = e.value;
        } else if (key == "serial") {
            amp.serial = e.value;
        } else if (key == "version1") {
            amp.version1 = e.value;
        } else if (key == "version2") {
            amp.version2 = e.value;
        } else if (key == "battery") {
            amp.battery = Flag(e);
        } else if (key == "channels") {
            // applied above
        } else if (key == "aux") {
            std::vector<std::string> aux = List(e.value);
            for (std::size_t c = 0; c < aux.size() && c < amp.channels.size(); ++c)
                amp.channels[c].aux = aux[c];
        } else if (key.substr(0, 4) == "set.") {
            amp.values[std::string(key.substr(4))] = e.value;
        } else {
            Fail(e.line, "unknown key \"" + fullKey + "\"");
        }
    }
    return options;
}

} // namespace tq::sim
