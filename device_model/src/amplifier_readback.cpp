// The read-back: the answers of a completed query written straight into the
// parameters, without state changes or events of the parameters.

#include "amplifier.h"
#include "answer_vocabulary.h"
#include "output_sensitivity.h"

#include "com/com_error.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace tq::device_model {
namespace {

using tq::zelka::tQueryAnswer;

// Selects both the conversion of a record's value and its destination. Mode and Resonance write to
// the channel's transducer and never touch a CParameter; the other kinds end in SetReadBack of the
// parameter named by the row's dispid.
enum class Reading {
    Boolean, // "O" / "ON" true, "OF" / "OFF" false
    Int16,
    Int32,
    Double,
    Name,        // a token of the keyword's names, kept in its short form
    OutputLevel, // an output sensitivity token; its units record follows
    Sensitivity, // a number; its units record follows
    Mode,        // any text: the transducer's mode
    Resonance,   // the measured resonance frequency
};

// amplifierLevel decides which channel numbers a record may carry (0, or 1 to nChannels_) and
// whether the parameter is looked up on the amplifier or on the channel. A dispid of 0 marks a row
// without a parameter.
struct Target {
    std::string_view keyword; // short form
    bool amplifierLevel;
    LONG dispid;
    Reading reading;
};

// Apart from T_I and M_R_F, a row's dispid must be one that Parameter() finds at that level, since
// ApplyQueryAnswers uses the pointer it gets directly. The array size is written out and has to
// grow with the rows.
constexpr std::array<Target, 19> kTargets = {{
    {"D_B_L", true, kDisplayBackLighting, Reading::Boolean},
    {"D_C", true, kDisplayContrast, Reading::Int16},
    {"POL_SUP", true, kPolarisedSupply, Reading::Name},
    {"A_F", false, kAuxFilterSetting, Reading::Name},
    {"L_F_L", false, kLowerFrequencyLimit, Reading::Name},
    {"O_F", false, kOutputFloating, Reading::Boolean},
    {"O_S", false, kOutputSensitivity, Reading::OutputLevel},
    {"U_F_L", false, kUpperFrequencyLimit, Reading::Name},
    {"A_C", false, kApplicationCorrection, Reading::Double},
    {"C_L", false, kCableLength, Reading::Int32},
    {"LU_V", false, kLumivoVoltage, Reading::Boolean},
    {"I_F", false, kInputFloating, Reading::Boolean},
    {"SUP", false, kSupply, Reading::Name},
    {"T_I", false, 0, Reading::Mode},
    {"M_I_F", false, kMRImpulseFrequency, Reading::Double},
    {"C_I_F", false, kChargeInjectionFrequency, Reading::Name},
    {"C_I_C", false, kChargeInjectionCalibrate, Reading::Name},
    {"T_S", false, kTransducerSensitivity, Reading::Sensitivity},
    {"M_R_F", false, kMRMeasured, Reading::Resonance},
}};

// The comparison is exact, so a long form has to go through ShortKeyword first. Null means that
// the model keeps nothing for this keyword.
const Target* FindTarget(std::string_view keyword) {
    for (const Target& target : kTargets) {
        if (target.keyword == keyword) {
            return &target;
        }
    }
    return nullptr;
}

// Serves the log messages only: a value that has no text form becomes "?", so that the reason for
// skipping a record can still be written.
std::string TextOfValue(const VARIANT& value) {
    Variant text;
    if (FAILED(VariantChangeType(text.put(), &value, 0, VT_BSTR))) {
        return "?";
    }
    return Utf8FromBstr(text.bstrVal);
}

// As a default-formatted stream writes a double: six significant digits.
std::string HertzText(double hertz) {
    std::array<char, 64> buffer{};
    // General format with precision 6 rounds 23456.789 to "23456.8" and writes 1234567 as
    // "1.23457e+06"; both fit easily into the 64 characters, so the result's error code is not
    // needed.
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), hertz,
                                std::chars_format::general, 6);
    return std::string(buffer.data(), result.ptr);
}

// Frees the block whatever happens to its records.
class BlockGuard {
public:
    BlockGuard(tQueryAnswer* records, LONG count) : records_(records), count_(count) {}
    ~BlockGuard() { tq::zelka::FreeQueryAnswers(records_, count_); }
    // A copied guard would free the same block a second time.
    BlockGuard(const BlockGuard&) = delete;
    BlockGuard& operator=(const BlockGuard&) = delete;

private:
    tQueryAnswer* records_;
    LONG count_;
};

} // namespace

// Takes over the block of records and frees it however the call ends. The work has two phases:
// under the lock the records are converted and stored while log lines and notices are collected;
// after the lock is released these are written and fired. A record that cannot be used costs only
// itself, and the loop goes on with the next one.
HRESULT CAmplifier::ApplyQueryAnswers(tQueryAnswer* records, LONG count) {
    // A null block counts as empty, a negative count becomes 0 and one above the block size is cut
    // to it. The loop and the guard both work with this bounded count.
    count =
        records == nullptr ? 0 : std::clamp<LONG>(count, 0, tq::zelka::kQueryAnswerBlockRecords);
    // Stands outside GuardComMethod, so the block is still there while the lambda reads it and is
    // freed after the lambda has returned or failed.
    BlockGuard guard(records, count);
    return GuardComMethod([&]() -> HRESULT {
        struct LogLine {
            LONG channel;
            std::string text;
        };
        std::vector<LogLine> logLines;
        Notices notices;
        {
            std::lock_guard lock(lock_);
            // Only collects the line, because the lock is held here and Log has to be called
            // without it.
            auto skip = [&](const tQueryAnswer& record, std::string_view keyword,
                            std::string_view reason) {
                logLines.push_back({record.channel, "Read-back of " + std::string(keyword) +
                                                        " skipped: " + std::string(reason)});
            };
            // These remember the record just before, of whatever keyword. Two M_I_F records in a
            // row on channel 1 give one applied value and one ignored; with another keyword
            // between them both would be applied.
            std::optional<std::string> previous;
            LONG previousChannel = -1;
            for (LONG i = 0; i < count; ++i) {
                tQueryAnswer& record = records[i];
                Variant value;
                value.attach(&record.value);
                const std::string answered = Utf8FromBstr(record.keyword);
                // The record's channel chooses the keyword table: 0 means the amplifier's
                // keywords, anything else the channel's. Whether the channel exists is checked
                // further down.
                std::optional<std::string> keyword = ShortKeyword(record.channel, answered);
                const Target* target = keyword ? FindTarget(*keyword) : nullptr;
                // A further value of the same keyword is none the model keeps (the
                // impulse frequency's second one).
                const bool further =
                    keyword && keyword == previous && record.channel == previousChannel;
                // Updated before the first continue, so that an unknown keyword also ends a run of
                // equal ones.
                previous = keyword;
                previousChannel = record.channel;
                if (target == nullptr || further) {
                    continue; // not a setting the model keeps
                }
                // The record after an output sensitivity or a transducer
                // sensitivity carries its units when it is of the same keyword
                // and channel.
                tQueryAnswer* units = nullptr;
                // The units are taken before the value is checked, so a skipped value takes its
                // units with it. If records 4 and 5 are both T_S on channel 2, record 5 becomes
                // units and the loop goes on at 6. For an output sensitivity the second record is
                // merely passed over; its content is not used.
                if ((target->reading == Reading::OutputLevel ||
                     target->reading == Reading::Sensitivity) &&
                    i + 1 < count && records[i + 1].channel == record.channel &&
                    ShortKeyword(record.channel, Utf8FromBstr(records[i + 1].keyword)) == keyword) {
                    units = &records[++i];
                }
                // Must come before the conversions: an empty variant converts to 0 without an
                // error, and a missing answer would then be stored as a real zero.
                if (value.vt == VT_EMPTY) {
                    skip(record, *keyword, "no value");
                    continue;
                }
                // Guards the channel() calls below. With four channels a channel keyword passes
                // for 1 to 4, and an amplifier keyword passes for 0 only.
                if (target->amplifierLevel ? record.channel != 0
                                           : record.channel < 1 || record.channel > nChannels_) {
                    skip(record, *keyword,
                         "channel " + std::to_string(record.channel) + " is not on the amplifier");
                    continue;
                }
                // Stays null for the transducer's mode and the measured resonance, whose branches
                // continue before the pointer is used.
                CParameter* parameter =
                    target->dispid == 0 || target->dispid == kMRMeasured ? nullptr
                    : target->amplifierLevel                             ? Parameter(target->dispid)
                                             : channel(record.channel).Parameter(target->dispid);
                const std::string notUnderstood = "value " + TextOfValue(value) + " not understood";
                Variant converted;
                // Inside the switch, break leads on to storing converted, while continue leaves
                // this record and takes the next.
                switch (target->reading) {
                case Reading::Boolean: {
                    // ShortValue reduces the long form to the short one, so "ON" and "O" both
                    // compare equal to "O" and give true. A value that is not text is refused
                    // rather than converted.
                    std::optional<std::string> flag =
                        value.vt == VT_BSTR
                            ? ShortValue(record.channel, *keyword, 1, Utf8FromBstr(value.bstrVal))
                            : std::nullopt;
                    if (!flag) {
                        skip(record, *keyword, notUnderstood);
                        continue;
                    }
                    converted = Variant(*flag == "O");
                    break;
                }
                case Reading::Int16:
                case Reading::Int32:
                case Reading::Double:
                case Reading::Sensitivity:
                case Reading::Resonance: {
                    // Double, Sensitivity and Resonance all share VT_R8. The finite test applies
                    // to that type alone, because only then does dblVal hold the result.
                    const VARTYPE vt = target->reading == Reading::Int16   ? VARTYPE{VT_I2}
                                       : target->reading == Reading::Int32 ? VARTYPE{VT_I4}
                                                                           : VARTYPE{VT_R8};
                    if (FAILED(value.changeType(vt, &converted)) ||
                        (vt == VT_R8 && !std::isfinite(converted.dblVal))) {
                        skip(record, *keyword, notUnderstood);
                        continue;
                    }
                    break;
                }
                case Reading::Name: {
                    std::optional<std::string> token =
                        value.vt == VT_BSTR
                            ? ShortValue(record.channel, *keyword, 1, Utf8FromBstr(value.bstrVal))
                            : std::nullopt;
                    if (!token) {
                        skip(record, *keyword, notUnderstood);
                        continue;
                    }
                    converted = Variant(std::string_view(*token));
                    break;
                }
                case Reading::OutputLevel: {
                    // The token is looked up as it stands, without ShortValue, and the parameter
                    // receives the level as an integer instead of the text.
                    std::optional<LONG> level =
                        value.vt == VT_BSTR ? OutputSensitivityFromToken(BstrView(value.bstrVal))
                                            : std::nullopt;
                    if (!level) {
                        skip(record, *keyword, notUnderstood);
                        continue;
                    }
                    converted = Variant(std::int32_t{*level});
                    break;
                }
                case Reading::Mode:
                    if (value.vt != VT_BSTR) {
                        skip(record, *keyword, notUnderstood);
                        continue;
                    }
                    channel(record.channel)
                        .transducer()
                        .SetMode(std::u16string(BstrView(value.bstrVal)));
                    continue;
                }
                // The one kind of answer that raises events: both the measured frequency and the
                // deviation are queued here and fired after the lock is released.
                if (target->reading == Reading::Resonance) {
                    CTransducer& transducer = channel(record.channel).transducer();
                    transducer.SetMRMeasured(converted.dblVal);
                    notices.Add(&transducer, kMRMeasured);
                    notices.Add(&transducer, kMRDeviation);
                    logLines.push_back(
                        {record.channel, "MRT " + HertzText(converted.dblVal) + " Hz"});
                    continue;
                }
                // The number is stored before its units are looked at. Units that are not
                // understood are logged, and the number stays.
                parameter->SetReadBack(converted);
                if (target->reading == Reading::Sensitivity && units != nullptr) {
                    // The units are the keyword's second value, hence value number 2 where the
                    // other lookups ask for 1.
                    std::optional<std::string> unitText =
                        units->value.vt == VT_BSTR ? ShortValue(record.channel, *keyword, 2,
                                                                Utf8FromBstr(units->value.bstrVal))
                                                   : std::nullopt;
                    if (unitText) {
                        parameter->SetReadBackUnits(Utf16FromUtf8(*unitText));
                    } else {
                        skip(*units, *keyword,
                             "units " + TextOfValue(units->value) + " not understood");
                    }
                }
            }
        }
        // The lock is released by now. The lines come out in the order of the records, ahead of
        // the events.
        for (const LogLine& line : logLines) {
            Log(line.channel, line.text);
        }
        // Skipped records do not make the call fail; on this path the result is that of firing the
        // events.
        return notices.Fire();
    });
}

} // namespace tq::device_model
