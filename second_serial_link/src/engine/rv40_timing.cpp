/*
 * Binds the shared timing loader to this family's keys and file name, and derives the default send
 * options from the loaded values.
 */
#include "rv40_timing.h"

#include <algorithm>

namespace tq::rv40 {

const line::TimingValues& ProcessTiming() {
    return line::ProcessTimingOf<kTimingKeys, kTimingFileName>();
}

line::TimingValues LoadTiming(const std::filesystem::path& folder) {
    return line::LoadTimingValues(kTimingKeys, folder / kTimingFileName);
}

int DefaultAttempts(const line::TimingValues& timing) {
    // A setting of 2 gives 3 attempts; -3 is raised to 0 and gives 1.
    return 1 + std::max(timing.Raw(kNumberOfRetries), 0);
}

link::LineOptions DefaultLineOptions(const line::TimingValues& timing) {
    link::LineOptions options;
    options.tries = DefaultAttempts(timing);
    return options;
}

} // namespace tq::rv40
