#pragma once

#include "line/settings_file.h"

#include <array>
#include <cstddef>

namespace tq::link {

// Positions of the timing keys in a family's key table and in its timing values. Both
// families share the first eleven; the second family reads the last two as well.
enum TimingKeyIndex : std::size_t {
    kIdleDelay,
    kWaitAfterPowerOn,
    kZelkaDelay,
    kWaitAfterTimeOut,
    kEchoTimeout,
    kCharacterDelay,
    kQueryTimeout,
    kRoundDelay,
    kPowerOnDelay,
    kWaitAfterPowerOff,
    kAddressDelay,
    kQueryTimeoutShort,
    kNumberOfRetries,
};

inline constexpr std::size_t kSharedTimingKeyCount = kQueryTimeoutShort;
inline constexpr std::size_t kAllTimingKeyCount = kNumberOfRetries + 1;

// The keys both families' timing files have, with the values used when the file is missing
// (those of the files shipped beside the programs; a family may ship some of its own).
inline constexpr std::array<line::TimingKey, kSharedTimingKeyCount> kSharedTimingKeys = {{
    {"idle delay", 200},
    {"wait after power on", 1000},
    {"zelka delay", 20},
    {"wait after time out", 100},
    {"echotimeout", 100},
    {"character delay", 5},
    {"querytimeout", 1500},
    {"round delay", 10},
    {"power on delay", 500},
    {"wait after power off", 1000},
    {"address delay", 10},
}};

// The shared keys followed by a family's own.
template <std::size_t N>
constexpr std::array<line::TimingKey, kSharedTimingKeyCount + N>
WithSharedTimingKeys(const std::array<line::TimingKey, N>& own) {
    std::array<line::TimingKey, kSharedTimingKeyCount + N> keys{};
    for (std::size_t i = 0; i < kSharedTimingKeyCount; ++i) {
        keys[i] = kSharedTimingKeys[i];
    }
    for (std::size_t i = 0; i < N; ++i) {
        keys[kSharedTimingKeyCount + i] = own[i];
    }
    return keys;
}

} // namespace tq::link
