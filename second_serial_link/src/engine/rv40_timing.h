#pragma once

#include "line/settings_file.h"
#include "link/line_transmission.h"
#include "link/timing_keys.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace tq::rv40 {

using link::TimingKeyIndex;
using enum link::TimingKeyIndex;

inline constexpr std::string_view kTimingFileName = "TQRv40Comm.cfg";

// The keys of the settings file, with the values used when the file is missing; they are
// the values of the TQRv40Comm.cfg shipped beside the programs.
inline constexpr std::array<line::TimingKey, link::kAllTimingKeyCount> kTimingKeys =
    link::WithSharedTimingKeys(std::array<line::TimingKey, 2>{{
        {"querytimeoutshort", 300},
        // A count, not a wait: more retries than this would let one silent amplifier hold
        // the line for minutes (and near 2^31 the attempt count would wrap).
        {"numberofretries", 1, 100},
    }});

// The settings of this process: read from the folder of the host program (or
// $TQ_CONFIG_DIR) on first use and kept until the process ends.
const line::TimingValues& ProcessTiming();

// The settings file in the given folder, read now.
line::TimingValues LoadTiming(const std::filesystem::path& folder);

// Attempts of a line sent with the default tries: the first and "numberofretries" more (a
// missing key, or a negative value, gives exactly one).
int DefaultAttempts(const line::TimingValues& timing);

// The send options of a line with this family's defaults (default tries, echo check,
// default answer time-out).
link::LineOptions DefaultLineOptions(const line::TimingValues& timing);

} // namespace tq::rv40
