#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq::line {

// key=value pairs of a settings file; keys are exact and case-sensitive.
using SettingsMap = std::map<std::string, std::string, std::less<>>;

// One entry per line ("\n" or "\r\n"). A line without "=" is ignored; the key
// is the text before the first "=", the value all after it, both trimmed of
// blanks and tabs only. A key that occurs again replaces the earlier value.
SettingsMap ParseSettingsText(std::string_view text);

// The settings of a file, or nothing when it cannot be read.
std::optional<SettingsMap> ReadSettingsFile(const std::filesystem::path& file);

// The folder of the timing files: $TQ_CONFIG_DIR when set and not empty,
// otherwise the folder of the host program's executable.
std::filesystem::path ConfigFolder();

// The longest wait a timing file may set, in milliseconds: a longer one would hold the
// port as if for ever.
inline constexpr std::int32_t kLongestTimingWait = 3'600'000;

// A timing key, the value the engine uses when the whole file is missing (the same as in
// the file shipped beside the programs), and the largest value the key can take.
struct TimingKey {
    std::string_view name;
    std::int32_t shippedValue;
    std::int32_t largest = kLongestTimingWait;
};

// The process-wide waits and time-outs in milliseconds, by key position.
class TimingValues {
public:
    // From a file's settings: a key the file lacks gives 0. A value that does not fit 32
    // bits or lies above the key's largest is refused: the key keeps its shipped value, and
    // the refusal, naming source (the file), the key and the reason, is kept in Refusals().
    TimingValues(std::span<const TimingKey> keys, const SettingsMap& settings,
                 std::string_view source = {});
    // The shipped values, for a missing file.
    explicit TimingValues(std::span<const TimingKey> keys);

    // The value as the file gave it (may be negative).
    std::int32_t Raw(std::size_t key) const { return values_.at(key); }
    // The value as a wait: negative values wait 0 ms, so no wait becomes endless.
    std::chrono::milliseconds Wait(std::size_t key) const;
    // False when the file was missing and the shipped values are in use.
    bool FromFile() const { return fromFile_; }
    // One text a refused value.
    const std::vector<std::string>& Refusals() const { return refusals_; }

private:
    std::vector<std::int32_t> values_;
    std::vector<std::string> refusals_;
    bool fromFile_ = false;
};

// Reads the timing file; a missing or unreadable file gives the shipped values.
TimingValues LoadTimingValues(std::span<const TimingKey> keys, const std::filesystem::path& file);

// Reads fileName from ConfigFolder(); says once on stderr when it is missing, and names
// each refused value there.
// The family's engine keeps the result for the whole process.
TimingValues LoadProcessTiming(std::span<const TimingKey> keys, std::string_view fileName);

// The timing values of this process for a family's keys and file: read on first use and kept
// until the process ends.
template <const auto& Keys, const std::string_view& FileName>
const TimingValues& ProcessTimingOf() {
    static const TimingValues timing = LoadProcessTiming(Keys, FileName);
    return timing;
}

} // namespace tq::line
