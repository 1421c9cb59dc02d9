/*
 * Converts output sensitivities between decibels and text tokens, and works out a channel's total
 * gain, the sensitivities that keep this gain within limits, and the unit of the output. Both
 * directions of the token conversion rest on one table of fifty tails, 10 dB apart, in which the
 * index stands for the level. TotalGain and OutputSensitivityWindow both start from InputGain and
 * give an empty result when it has none.
 */
#include "output_sensitivity.h"

#include <array>
#include <cmath>

namespace tq::device_model {
namespace {

constexpr std::u16string_view kShortPrefix = u"O_S_";
constexpr std::u16string_view kLongPrefix = u"OUTPUT_SENS_";

// Mantissa and prefix letter of each step, from -300 dB up.
const std::array<std::u16string, 50>& Tails() {
    // Each index adds 10 dB, as a factor of 3.16 is about 10 dB: index 0 is 1F (1e-15, -300 dB)
    // and index 30 is a plain 1 (0 dB).
    static const std::array<std::u16string, 50> tails = [] {
        constexpr std::u16string_view mantissas[] = {u"1", u"3_16", u"10", u"31_6", u"100", u"316"};
        constexpr std::u16string_view letters[] = {u"F", u"P", u"N",  u"U", u"M",
                                                   u"",  u"K", u"MA", u"G"};
        std::array<std::u16string, 50> result;
        std::size_t i = 0;
        for (std::u16string_view letter : letters) {
            for (std::u16string_view mantissa : mantissas) {
                // Nine letters with six mantissas make 54 pairs for 50 places, so the table ends
                // at 3_16G and this check keeps the index inside.
                if (i == result.size()) {
                    break;
                }
                result[i++] = std::u16string(mantissa) + std::u16string(letter);
            }
        }
        return result;
    }();
    return tails;
}

const std::array<std::u16string, 50>& ShortTokens() {
    static const std::array<std::u16string, 50> tokens = [] {
        std::array<std::u16string, 50> result;
        for (std::size_t i = 0; i < result.size(); ++i) {
            result[i] = std::u16string(kShortPrefix) + Tails()[i];
        }
        return result;
    }();
    return tokens;
}

bool IsGUnits(std::u16string_view units) {
    return units == u"C/G" || units == u"V/G";
}

// The gain of the channel without the transducer and the output sensitivity.
double GainOffset(const GainInputs& in) {
    double g = 0.0;
    if (in.channelType == u"C1_L" || in.channelType == u"C1") {
        g = -180.0;
    }
    if (in.auxFilter == u"A_S_I_F") {
        // Both offsets for G units lie 51.73404935 dB above those for other units.
        g += IsGUnits(in.units) ? 11.73404935 : -40.0;
    } else if (in.auxFilter == u"A_D_I_F") {
        g += IsGUnits(in.units) ? -8.26595065 : -60.0;
    }
    return g;
}

// The gain without the output sensitivity; nothing when the product is not
// positive (the logarithm would be infinite or undefined).
std::optional<double> InputGain(const GainInputs& in) {
    const double product = in.sensitivity * in.correction;
    // NaN is not <= 0, so only isfinite keeps it from the logarithm.
    if (!std::isfinite(product) || product <= 0.0) {
        return std::nullopt;
    }
    const double g = GainOffset(in) - 20.0 * std::log10(product);
    if (!std::isfinite(g)) {
        return std::nullopt;
    }
    return g;
}

} // namespace

std::u16string_view OutputSensitivityToken(LONG decibels) {
    // The index below needs a whole step, and a highest value no more than 490 dB above the
    // lowest.
    if (decibels < kLowestOutputSensitivity || decibels > kHighestOutputSensitivity ||
        decibels % 10 != 0) {
        return {};
    }
    return ShortTokens()[static_cast<std::size_t>((decibels - kLowestOutputSensitivity) / 10)];
}

std::optional<LONG> OutputSensitivityFromToken(std::u16string_view token) {
    std::u16string_view tail;
    // Both prefixes are read, but only the short one is written. O_S_31_6M leaves 31_6M, index 27,
    // so -30 dB.
    if (token.starts_with(kShortPrefix)) {
        tail = token.substr(kShortPrefix.size());
    } else if (token.starts_with(kLongPrefix)) {
        tail = token.substr(kLongPrefix.size());
    } else {
        return std::nullopt;
    }
    const auto& tails = Tails();
    for (std::size_t i = 0; i < tails.size(); ++i) {
        if (tails[i] == tail) {
            return kLowestOutputSensitivity + static_cast<LONG>(i) * 10;
        }
    }
    return std::nullopt;
}

std::optional<double> TotalGain(const GainInputs& inputs, LONG outputSensitivity) {
    std::optional<double> g = InputGain(inputs);
    if (!g) {
        return std::nullopt;
    }
    return *g + outputSensitivity;
}

OutputWindow OutputSensitivityWindow(const GainInputs& inputs) {
    std::optional<double> g = InputGain(inputs);
    if (!g) {
        return {};
    }
    // With C1 and an input gain of -180, first is 10 * ceil(13.95) = 140 and last is 10 *
    // floor(27.05) = 270 before clamping, for totals of -40 to 90. The half decibel keeps both end
    // steps when the gain carries a small rounding error.
    const double low = inputs.channelType == u"C1" ? -40.5 : -20.5;
    const double first = 10.0 * std::ceil((low - *g) / 10.0);
    const double last = 10.0 * std::floor((90.5 - *g) / 10.0);
    OutputWindow window;
    window.first = static_cast<LONG>(std::max<double>(first, kLowestOutputSensitivity));
    window.last = static_cast<LONG>(std::min<double>(last, kHighestOutputSensitivity));
    if (window.first > window.last) {
        return {};
    }
    return window;
}

std::u16string_view OutputUnit(std::u16string_view units, std::u16string_view auxFilter) {
    struct Row {
        std::u16string_view units, plain, single, twice;
    };
    // The filter picks the column: C/N gives V/N, V/N*S with A_S_I_F and V/N*S2 with A_D_I_F.
    // Units without a row give an empty result.
    static constexpr Row kRows[] = {
        {u"C/M/S2", u"V/M/S2", u"V/M/S", u"V/M"}, {u"C/G", u"V/G", u"V/I/S", u"V/I"},
        {u"C/N", u"V/N", u"V/N*S", u"V/N*S2"},    {u"C/PA", u"V/P", u"V/P*S", u"V/P*S2"},
        {u"V/M/S2", u"V/M/S2", u"V/M/S", u"V/M"}, {u"V/G", u"V/G", u"V/I/S", u"V/I"},
        {u"V/V", u"V/V", u"V/V*S", u"V/V*S2"},    {u"V/P", u"V/P", u"V/P*S", u"V/P*S2"},
        {u"V/U", u"V/U", u"V/U*S", u"V/U*S2"},
    };
    for (const Row& row : kRows) {
        if (row.units == units) {
            if (auxFilter == u"A_S_I_F") {
                return row.single;
            }
            if (auxFilter == u"A_D_I_F") {
                return row.twice;
            }
            return row.plain;
        }
    }
    return {};
}

} // namespace tq::device_model
