/*
 * Reads key=value text into a map and supplies the small parsers for its keys and values.
 * ReadLines keeps the line number beside each value, so that a check made much later can still
 * name the line through Fail.
 */
#include "config_lines.h"

#include <charconv>
#include <stdexcept>

namespace tq::sim::config {
namespace {

std::string_view Trim(std::string_view text) {
    // The carriage return counts as blank, so text with CR LF line ends reads the same.
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

} // namespace

Entries ReadLines(std::string_view text) {
    Entries entries;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Skipped lines count too, so the number matches the one an editor shows.
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first "=" splits the line; a value may contain more of them.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            Fail(lineNumber, "expected key=value");
        entries[std::string(Trim(line.substr(0, eq)))] = {lineNumber,
                                                          std::string(Trim(line.substr(eq + 1)))};
    }
    return entries;
}

void Fail(int line, const std::string& what) {
    throw std::invalid_argument("line " + std::to_string(line) + ": " + what);
}

void UnknownKey(const std::string& key, const Entry& e) {
    Fail(e.line, "unknown key \"" + key + "\"");
}

int Number(const Entry& e, int min, int max) {
    int n = 0;
    auto [end, ec] = std::from_chars(e.value.data(), e.value.data() + e.value.size(), n);
    // The digits must fill the whole value: "5x" stops early, while an empty value or one too
    // large for an int sets ec.
    if (ec != std::errc() || end != e.value.data() + e.value.size() || n < min || n > max)
        Fail(e.line, "expected a number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not \"" + e.value + "\"");
    return n;
}

bool Flag(const Entry& e) {
    return Number(e, 0, 1) == 1;
}

std::vector<std::string> List(std::string_view text) {
    std::vector<std::string> items;
    for (;;) {
        const std::size_t comma = text.find(',');
        // An empty text gives one empty item and "CC1," gives two, so the list always has an item.
        items.emplace_back(Trim(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return items;
        text.remove_prefix(comma + 1);
    }
}

// "amp12.ch3.number" with the prefix "amp" returns 12 and leaves "ch3.number". The digits have to
// reach the dot exactly, so "amp1x.id" and "amp.id" return 0.
int TakePosition(std::string_view& key, std::string_view prefix) {
    if (key.substr(0, prefix.size()) != prefix)
        return 0;
    const std::size_t dot = key.find('.');
    if (dot == std::string_view::npos)
        return 0;
    int n = 0;
    auto [end, ec] = std::from_chars(key.data() + prefix.size(), key.data() + dot, n);
    if (ec != std::errc() || end != key.data() + dot || n < 1)
        return 0;
    key.remove_prefix(dot + 1);
    return n;
}

int AmplifierCount(const Entries& entries) {
    const auto it = entries.find("amps");
    return it == entries.end() ? 1 : Number(it->second, 0, 250);
}

bool TakeChainKey(std::string_view key, const Entry& e, bool* awake,
                  std::map<std::string, std::chrono::milliseconds>* busyTimes) {
    if (key == "awake") {
        *awake = Flag(e);
        return true;
    }
    // The keyword is not checked: a new one adds an entry beside the defaults. Times go up to
    // 600000 ms, ten minutes.
    if (key.substr(0, 5) == "busy.") {
        (*busyTimes)[std::string(key.substr(5))] = std::chrono::milliseconds(Number(e, 0, 600000));
        return true;
    }
    return false;
}

} // namespace tq::sim::config
