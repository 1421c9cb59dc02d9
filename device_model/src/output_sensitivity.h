#pragma once

#include "com/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace tq::device_model {

// Output sensitivities go on the wire as tokens, one per 10 dB from -300 to
// 190 dB ("O_S_1M" is -60 dB, "O_S_10" 20 dB).
inline constexpr LONG kLowestOutputSensitivity = -300;
inline constexpr LONG kHighestOutputSensitivity = 190;

// The token of a level; empty for one outside the table or between its steps.
std::u16string_view OutputSensitivityToken(LONG decibels);
// The level of a token in its short ("O_S_1M") or long ("OUTPUT_SENS_1M") form.
std::optional<LONG> OutputSensitivityFromToken(std::u16string_view token);

// What the gain of a channel depends on besides its output sensitivity.
struct GainInputs {
    std::u16string channelType;
    std::u16string auxFilter; // the aux filter's setting
    std::u16string units;     // the transducer sensitivity's units
    double sensitivity = 0.0;
    double correction = 1.0;
};

// The channel's total gain in dB for an output sensitivity, or nothing when
// the sensitivity times the correction is not a positive number.
std::optional<double> TotalGain(const GainInputs& inputs, LONG outputSensitivity);

// The output sensitivities that keep the total gain between the channel's
// lower limit and 90.5 dB, cut to the token table. Empty (first > last) when
// none does or the gain cannot be known.
struct OutputWindow {
    LONG first = 0;
    LONG last = -10;
    bool empty() const { return first > last; }
    bool contains(LONG value) const { return value >= first && value <= last; }
};
OutputWindow OutputSensitivityWindow(const GainInputs& inputs);

// The unit of the channel's output for the transducer's units and the aux
// filter setting; empty for units the table does not know.
std::u16string_view OutputUnit(std::u16string_view units, std::u16string_view auxFilter);

} // namespace tq::device_model
