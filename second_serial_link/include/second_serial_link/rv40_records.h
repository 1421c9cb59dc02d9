#pragma once

// Records that the second family's port engine hands to its client. Every block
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

namespace tq::rv40 {

struct tAmplifierInfo {
    LONG online; // nonzero while the amplifier answers its status polls
    LONG id;     // seven-digit identification number from discovery
    BSTR type;   // accepted identification text ("TQRv40A", "TQRv40B", "TQRv40C"), or "<Unknown>"
};

struct tChannelConfiguration {
    BSTR channelType; // "CC1", or empty
    BSTR auxFilter;   // "N_A_F_M" (or its long form) or "AUX0" to "AUX14"
};

inline constexpr int kMaxChannels = 16;

struct tConfiguration {
    LONG serialNumber;
    BSTR version1;
    BSTR version2;
    LONG number;
    tChannelConfiguration channels[kMaxChannels]; // channels 1 to 16 in order
};

struct tQueryAnswer {
    LONG channel;  // 1 to 16 for an internal channel, -1 for all channels, 0 for the amplifier
    BSTR keyword;  // as the amplifier answered it, short or long form
    VARIANT value; // VT_EMPTY, VT_I2, VT_R8 or VT_BSTR
};

// A GetQueryAnswers block holds this many records.
inline constexpr int kQueryAnswerBlockRecords = 400;
// The amplifier number of a broadcast to every amplifier of the port.
inline constexpr LONG kBroadcastAmplifier = -2;
// The channel number that addresses all channels at once.
inline constexpr LONG kAllChannels = -1;

static_assert(offsetof(tAmplifierInfo, id) > offsetof(tAmplifierInfo, online));
static_assert(offsetof(tAmplifierInfo, type) > offsetof(tAmplifierInfo, id));
static_assert(offsetof(tChannelConfiguration, auxFilter) >
              offsetof(tChannelConfiguration, channelType));
static_assert(sizeof(tChannelConfiguration) == 2 * sizeof(BSTR));
static_assert(offsetof(tConfiguration, version1) > offsetof(tConfiguration, serialNumber));
static_assert(offsetof(tConfiguration, version2) > offsetof(tConfiguration, version1));
static_assert(offsetof(tConfiguration, number) > offsetof(tConfiguration, version2));
static_assert(offsetof(tConfiguration, channels) > offsetof(tConfiguration, number));
static_assert(sizeof(tConfiguration::channels) == kMaxChannels * sizeof(tChannelConfiguration));
static_assert(offsetof(tQueryAnswer, keyword) > offsetof(tQueryAnswer, channel));
static_assert(offsetof(tQueryAnswer, value) > offsetof(tQueryAnswer, keyword));

// Frees what the records own, then the block.
inline void FreeQueryAnswers(tQueryAnswer* block, LONG count) {
    line::FreeAnswerRecords(block, count);
}

inline void FreeAmplifierInfos(tAmplifierInfo* block, LONG count) {
    line::FreeRecordBlock(block, count, [](tAmplifierInfo& info) { SysFreeString(info.type); });
}

// Frees the texts of a configuration record and leaves it zeroed; the block stays.
inline void ClearConfiguration(tConfiguration* configuration) {
    SysFreeString(configuration->version1);
    SysFreeString(configuration->version2);
    for (tChannelConfiguration& channel : configuration->channels) {
        SysFreeString(channel.channelType);
        SysFreeString(channel.auxFilter);
    }
    *configuration = tConfiguration{};
}

inline void FreeConfiguration(tConfiguration* configuration) {
    line::FreeRecordBlock(configuration, 1,
                          [](tConfiguration& record) { ClearConfiguration(&record); });
}

} // namespace tq::rv40
