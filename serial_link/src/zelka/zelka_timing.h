#pragma once

#include "line/settings_file.h"
#include "link/timing_keys.h"

#include <array>
#include <cstddef>
#include <filesystem>

namespace tq::zelka {

inline constexpr std::string_view kTimingFileName = "TQZelkaCommMgr.cfg";

using link::TimingKeyIndex;
using enum link::TimingKeyIndex;

// The keys of the timing file, with the values used when the file is missing;
// they are the values of the TQZelkaCommMgr.cfg shipped beside the programs.
inline constexpr std::array<line::TimingKey, link::kSharedTimingKeyCount> kTimingKeys = [] {
    auto keys = link::kSharedTimingKeys;
    // A shorter wake-up and answer wait than the other family's: see the shipped file.
    keys[kQueryTimeout].shippedValue = 1200;
    keys[kPowerOnDelay].shippedValue = 40;
    keys[kWaitAfterPowerOn].shippedValue = 300;
    return keys;
}();

// The timing values of this process: read from the folder of the host program
// (or $TQ_CONFIG_DIR) on first use and kept until the process ends.
const line::TimingValues& ProcessTiming();

// The timing file in the given folder, read now.
line::TimingValues LoadTiming(const std::filesystem::path& folder);

// The pause between two fruitless discoveries, (1500 - round delay) x 2 ms;
// never negative.
std::chrono::milliseconds DiscoveryPause(const line::TimingValues& timing);

} // namespace tq::zelka
