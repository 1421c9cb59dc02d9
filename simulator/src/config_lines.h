#pragma once

// The "key=value" lines of a chain description, read the same way for both families: blank
// lines and lines starting with "#" are skipped, a later key wins, and every complaint
// names its line.

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tq::sim::config {

struct Entry {
    int line = 0;
    std::string value;
};
using Entries = std::map<std::string, Entry>;

// Throws std::invalid_argument for a line without "=".
Entries ReadLines(std::string_view text);

[[noreturn]] void Fail(int line, const std::string& what);
[[noreturn]] void UnknownKey(const std::string& key, const Entry& e);
int Number(const Entry& e, int min, int max);
bool Flag(const Entry& e);
// The comma-separated items of a value, each trimmed.
std::vector<std::string> List(std::string_view text);
// "amp<N>." or "ch<N>." (N from 1) in front of key: N, and key without it; 0 and key
// untouched when it does not begin so.
int TakePosition(std::string_view& key, std::string_view prefix);

// The keys both families share: "amps" (the count, default 1), and "awake" and
// "busy.<keyword>" (true when key was one of these two).
int AmplifierCount(const Entries& entries);
bool TakeChainKey(std::string_view key, const Entry& e, bool* awake,
                  std::map<std::string, std::chrono::milliseconds>* busyTimes);

// The amplifier keys both families share: id, identification, serial, version1, version2
// and set.<keyword>; true when key was one of them.
template <class AmplifierSpec>
bool TakeAmplifierKey(std::string_view key, const Entry& e, AmplifierSpec* amp) {
    if (key == "id")
        amp->id = e.value;
    else if (key == "identification")
        amp->identification = e.value;
    else if (key == "serial")
        amp->serial = e.value;
    else if (key == "version1")
        amp->version1 = e.value;
    else if (key == "version2")
        amp->version2 = e.value;
    else if (key.substr(0, 4) == "set.")
        amp->values[std::string(key.substr(4))] = e.value;
    else
        return false;
    return true;
}

} // namespace tq::sim::config
