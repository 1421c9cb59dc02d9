#pragma once

// Small items on the item bases, for the core's tests: a channel with 19 cells, an amplifier
// of 16 channels with a serial, a port and a file; each counts the items alive.

#include "program_core/items.h"

namespace tq::program_core::testing {

inline constexpr std::size_t kColumns = 19;

inline int& ItemsAlive() {
    static int alive = 0;
    return alive;
}

class TestChannel : public ChannelItemBase {
public:
    TestChannel() : ChannelItemBase(kColumns) { ++ItemsAlive(); }
    ~TestChannel() override { --ItemsAlive(); }
};

class TestAmplifier : public AmplifierItem<TestChannel> {
public:
    explicit TestAmplifier(int channels = 16, long serialNumber = 0) : serial(serialNumber) {
        ++ItemsAlive();
        for (int k = 1; k <= channels; ++k) {
            auto* channel = new TestChannel;
            channel->m_nChannel = k;
            channel->m_pParent = this;
            m_Channels.push_back(channel);
        }
    }
    ~TestAmplifier() override { --ItemsAlive(); }
    long serial;
};

class TestPort : public PortItem<TestAmplifier> {};
class TestFile : public FileItem<TestAmplifier> {};

// An amplifier of 16 channels appended to an owner's list.
template <class Owner>
TestAmplifier* AddAmplifier(Owner& owner, long serial = 0, int firstRow = -1) {
    auto* amplifier = new TestAmplifier(16, serial);
    amplifier->m_pParent = &owner;
    amplifier->m_nFirstRow = firstRow;
    owner.m_Amplifiers.push_back(amplifier);
    return amplifier;
}

} // namespace tq::program_core::testing
