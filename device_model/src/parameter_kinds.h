#pragma once

#include "com/types.h"

#include <string_view>

namespace tq::device_model {

// How a parameter keeps its value.
enum class ValueType { Text, Boolean, Int16, Int32, Double };

// How a written text becomes a number.
enum class NumberForm {
    None,     // converted as a variant
    SiPrefix, // a unit letter scales (G M k m u/µ n p f a z)
    Ignored,  // a unit letter is read and ignored; truncated to an integer
    Decibel,  // "dB" after the number takes it as decibels
    Kilo,     // "k" multiplies by 1000, any other letter is ignored
};

// The one table that ties a parameter's member identifier to its keyword,
// its owner's property and its value.
struct ParameterKind {
    LONG dispid;
    std::u16string_view keyword;
    const char* property;
    ValueType type;
    NumberForm form;
    bool clamped; // held inside an interval range when one is known
};

// The kind of a parameter; every dispid of the table exists.
const ParameterKind& KindOf(LONG dispid);
// The kind of the parameter of a keyword, or null.
const ParameterKind* FindKind(std::u16string_view keyword);

// Member identifiers of the parameters and of the other values that travel in
// ParameterChanged.
inline constexpr LONG kPolarisedSupply = 300;
inline constexpr LONG kDisplayContrast = 301;
inline constexpr LONG kDisplayBackLighting = 302;
inline constexpr LONG kOutputFloating = 400;
inline constexpr LONG kOutputSensitivity = 401;
inline constexpr LONG kLowerFrequencyLimit = 402;
inline constexpr LONG kUpperFrequencyLimit = 403;
inline constexpr LONG kTransducerSensitivity = 500;
inline constexpr LONG kSupply = 502;
inline constexpr LONG kCableLength = 503;
inline constexpr LONG kInputFloating = 504;
inline constexpr LONG kLumivoVoltage = 505;
inline constexpr LONG kApplicationCorrection = 506;
inline constexpr LONG kChargeInjectionCalibrate = 507;
inline constexpr LONG kChargeInjectionFrequency = 508;
inline constexpr LONG kAuxFilterSetting = 600;
inline constexpr LONG kMRImpulseFrequency = 703;
inline constexpr LONG kMRDeviation = 701;
inline constexpr LONG kMRMeasured = 702;
inline constexpr LONG kTransducerPosition = 10;
inline constexpr LONG kTransducerSetupCopied = 700;

} // namespace tq::device_model
