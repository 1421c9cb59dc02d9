#pragma once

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

} // namespace tq::link
