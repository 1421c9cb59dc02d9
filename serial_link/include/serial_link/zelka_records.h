#pragma once

// Records that the first family's port engine hands to its client. Every block
// is allocated with CoTaskMemAlloc and becomes the receiver's: it frees each
// BSTR, clears each VARIANT and then frees the block (the helpers below do so).
// Field order is fixed; sizes follow this platform (32-bit numbers, 8-byte
// pointers, 24-byte VARIANT).

#include "com/bstr.h"
#include "com/taskmem.h"
#include "com/types.h"
#include "com/variant.h"
#include "line/answer_record.h"

#include <cstddef>

namespace tq::zelka {

struct tAmplifierInfo {
    LONG online; // nonzero while the amplifier answers its status polls
    LONG id;     // seven-digit identification number from discovery
    BSTR type;   // checked identification text, or "<Unknown>"
};

struct tChannelConfiguration {
    BSTR channelType; // "C1", "P1", "CC1", "I1", "C1_L", "P1_L", "CC1_L", "I1_L"
    BSTR auxFilter;   // "NO AUX MOUNTED" or "AUX0" to "AUX14"
    LONG number;
    BSTR calibrationDate; // the answered digits, or "No Calibration Date"
};

inline constexpr int kMaxChannels = 4;

struct tConfiguration {
    LONG serialNumber;
    BSTR version1;
    BSTR version2;
    LONG channelCount; // 1 to 4; only that many entries of channels are filled
    tChannelConfiguration channels[kMaxChannels];
};

struct tQueryAnswer {
    LONG channel;  // 1 to 4 for an internal channel, 0 for the amplifier
    BSTR keyword;  // as the amplifier answered it, short or long form
    VARIANT value; // VT_EMPTY, VT_I2, VT_R8 or VT_BSTR
};

struct tPeakLevel {
    LONG amplifier;
    SHORT levels[kMaxChannels]; // channels 1 to 4; values not answered are 0
};

// A GetQueryAnswers block holds this many records.
inline constexpr int kQueryAnswerBlockRecords = 100;

static_assert(offsetof(tAmplifierInfo, id) > offsetof(tAmplifierInfo, online));
static_assert(offsetof(tAmplifierInfo, type) > offsetof(tAmplifierInfo, id));
static_assert(offsetof(tChannelConfiguration, auxFilter) >
              offsetof(tChannelConfiguration, channelType));
static_assert(offsetof(tChannelConfiguration, number) > offsetof(tChannelConfiguration, auxFilter));
static_assert(offsetof(tChannelConfiguration, calibrationDate) >
              offsetof(tChannelConfiguration, number));
static_assert(offsetof(tConfiguration, version1) > offsetof(tConfiguration, serialNumber));
static_assert(offsetof(tConfiguration, version2) > offsetof(tConfiguration, version1));
static_assert(offsetof(tConfiguration, channelCount) > offsetof(tConfiguration, version2));
static_assert(offsetof(tConfiguration, channels) > offsetof(tConfiguration, channelCount));
static_assert(offsetof(tQueryAnswer, keyword) > offsetof(tQueryAnswer, channel));
static_assert(offsetof(tQueryAnswer, value) > offsetof(tQueryAnswer, keyword));
static_assert(offsetof(tPeakLevel, levels) == sizeof(LONG) && sizeof(tPeakLevel) == 12);

// Frees what the records own, then the block.
inline void FreeQueryAnswers(tQueryAnswer* block, LONG count) {
    line::FreeAnswerRecords(block, count);
}

// Frees the texts of a configuration record and leaves it zeroed; the block stays.
inline void ClearConfiguration(tConfiguration* configuration) {
    SysFreeString(configuration->version1);
    SysFreeString(configuration->version2);
    for (tChannelConfiguration& channel : configuration->channels) {
        SysFreeString(channel.channelType);
        SysFreeString(channel.auxFilter);
        SysFreeString(channel.calibrationDate);
    }
    *configuration = tConfiguration{};
}

inline void FreeConfiguration(tConfiguration* configuration) {
    if (configuration != nullptr) {
        ClearConfiguration(configuration);
        CoTaskMemFree(configuration);
    }
}

inline void FreeAmplifierInfos(tAmplifierInfo* block, LONG count) {
    line::FreeRecordBlock(block, count, [](tAmplifierInfo& info) { SysFreeString(info.type); });
}

} // namespace tq::zelka
