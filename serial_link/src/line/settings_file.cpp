/*
 * Loads name=value settings and turns them into timing values in the order of a key table.
 * LoadProcessTiming finds the folder, reads and parses the file, and lets TimingValues check each
 * number against its key. A file that cannot be read gives the built-in values, while one that can
 * be read is taken as the full source. Refused entries are collected as texts and printed to the
 * error stream once loading is done.
 */
#include "line/settings_file.h"

#include "line/number_text.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tq::line {
namespace {

std::string_view TrimBlanksAndTabs(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

void AddEntry(std::string_view line, SettingsMap* settings) {
    // The first equals sign splits the line, so "a = b = c" stores "b = c" under "a". Lines
    // without one are skipped, and a repeated name keeps its last value.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return;
    }
    (*settings)[std::string(TrimBlanksAndTabs(line.substr(0, equals)))] =
        std::string(TrimBlanksAndTabs(line.substr(equals + 1)));
}

} // namespace

SettingsMap ParseSettingsText(std::string_view text) {
    SettingsMap settings;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Trimming removes only blanks and tabs, so the carriage return of a CR LF line end has to
        // go here or it would stay in the value.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        AddEntry(line, &settings);
    }
    return settings;
}

std::optional<SettingsMap> ReadSettingsFile(const std::filesystem::path& file) {
    std::error_code error;
    // Opening a directory as a stream can succeed on Linux and fail only on reading. A missing
    // path is not a directory either and is caught by the open below.
    if (std::filesystem::is_directory(file, error)) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    // An empty file yields an empty map, not nullopt, so callers treat it as a file that was read.
    return ParseSettingsText(text);
}

// The environment variable wins, and an empty one counts as unset. An empty path means that no
// folder could be determined, which callers must test before appending a file name.
std::filesystem::path ConfigFolder() {
    if (const char* folder = std::getenv("TQ_CONFIG_DIR"); folder != nullptr && *folder != '\0') {
        return folder;
    }
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

TimingValues::TimingValues(std::span<const TimingKey> keys, const SettingsMap& settings,
                           std::string_view source)
    : fromFile_(true) {
    values_.reserve(keys.size());
    for (const TimingKey& key : keys) {
        const auto found = settings.find(key.name);
        // A key the file does not name keeps this 0, not its built-in value. Text without a number
        // also reads as 0 and is not refused.
        std::int32_t value = 0;
        std::string reason;
        if (found != settings.end() && !AtoiFits(found->second, &value)) {
            reason = "does not fit a 32-bit number";
        } else if (value > key.largest) {
            reason = "is above the largest value the key can take, " + std::to_string(key.largest);
        }
        if (!reason.empty()) {
            refusals_.push_back(std::string(source.empty() ? "timing file" : source) + ": \"" +
                                std::string(key.name) + "=" + found->second +
                                "\" refused: the value " + reason + "; the built-in value " +
                                std::to_string(key.shippedValue) + " is used");
            value = key.shippedValue;
        }
        // One value is added per key, refused or not, so positions stay in step with the key
        // table.
        values_.push_back(value);
    }
}

TimingValues::TimingValues(std::span<const TimingKey> keys) {
    values_.reserve(keys.size());
    for (const TimingKey& key : keys) {
        values_.push_back(key.shippedValue);
    }
}

std::chrono::milliseconds TimingValues::Wait(std::size_t key) const {
    return std::chrono::milliseconds(std::max<std::int32_t>(Raw(key), 0));
}

TimingValues LoadTimingValues(std::span<const TimingKey> keys, const std::filesystem::path& file) {
    const std::optional<SettingsMap> settings = ReadSettingsFile(file);
    return settings ? TimingValues(keys, *settings, file.string()) : TimingValues(keys);
}

TimingValues LoadProcessTiming(std::span<const TimingKey> keys, std::string_view fileName) {
    const std::filesystem::path folder = ConfigFolder();
    // No folder (the executable's path cannot be read): never fall back to the working folder.
    const std::filesystem::path file =
        folder.empty() ? std::filesystem::path() : folder / std::filesystem::path(fileName);
    TimingValues timing = file.empty() ? TimingValues(keys) : LoadTimingValues(keys, file);
    if (!timing.FromFile()) {
        // Without the file every time-out would be 0 and no amplifier would answer in time.
        std::fprintf(stderr, "%s not found or unreadable; using the built-in timing values\n",
                     file.empty() ? std::string(fileName).c_str() : file.c_str());
    }
    // Loaded before any client is advised: the process's error stream is the one place.
    for (const std::string& refusal : timing.Refusals()) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
    }
    return timing;
}

} // namespace tq::line
