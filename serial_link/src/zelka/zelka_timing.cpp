/*
 * Binds the shared timing-file reader to this key table and file name, and derives the discovery
 * pause from the round delay.
 */
#include "zelka/zelka_timing.h"

#include <algorithm>

namespace tq::zelka {

const line::TimingValues& ProcessTiming() {
    return line::ProcessTimingOf<kTimingKeys, kTimingFileName>();
}

line::TimingValues LoadTiming(const std::filesystem::path& folder) {
    return line::LoadTimingValues(kTimingKeys, folder / kTimingFileName);
}

std::chrono::milliseconds DiscoveryPause(const line::TimingValues& timing) {
    // A round delay of 1000 gives 1000, while 1600 gives -200, which max raises to 0.
    const std::int64_t pause = (1500 - timing.Wait(kRoundDelay).count()) * 2;
    return std::chrono::milliseconds(std::max<std::int64_t>(pause, 0));
}

} // namespace tq::zelka
