#pragma once

// Stand-ins of the program's items for the grid's tests and pictures: what the grid needs of
// them on the shared item bases, and their source of rows.

#include "fake_rv40.h"

#include "second_setup_program/amp_grid_list_ctrl.h"

#include "program_core/items.h"
#include "program_core/update_hints.h"

#include "window_classes/variant_range_choices.h"

namespace tq::second_setup_program::testing {

using program_core::AmplifierItem;
using program_core::AmplifierItemBase;
using program_core::ChannelItemBase;
using program_core::FileItem;
using program_core::PortItem;

// Stand-ins of the program's items: what the grid needs of them.
class StandInChannel : public ChannelItemBase {
public:
    StandInChannel() : ChannelItemBase(kColumnCount) {}
    ComPtr<IRv40Amplifier> amplifier;
    int overload = 0;
    int latch = 0;
};
class StandInAmp : public AmplifierItem<StandInChannel> {};
class StandInPort : public PortItem<StandInAmp> {};
class StandInFile : public FileItem<StandInAmp> {};

class StandInSource : public GridChannelSource {
public:
    GridChannel RowOf(const ChannelItemBase& item) const override {
        const auto& channel = static_cast<const StandInChannel&>(item);
        const auto& amplifier = static_cast<const AmplifierItemBase&>(*channel.m_pParent);
        return {channel.amplifier.get(), channel.m_nChannel, amplifier.m_nKind,
                amplifier.m_pParent->m_strName};
    }
    int OverloadOf(const ChannelItemBase& item) const override {
        return static_cast<const StandInChannel&>(item).overload;
    }
    int OverloadLatchOf(const ChannelItemBase& item) const override {
        return static_cast<const StandInChannel&>(item).latch;
    }
    QString TranslateId(const VARIANT& id) const override {
        return QStringLiteral("<%1>").arg(window_classes::VariantText(id));
    }
};

// A new amplifier item of an owner (a port or a file) over a new fake amplifier of that
// daisy-chain number, with its sixteen channel items.
inline StandInAmp& AddStandInAmp(program_core::AmplifierOwnerBase& owner, int number, int kind,
                                 std::vector<Fake<FakeRv40Amplifier>>& fakes) {
    auto* amp = new StandInAmp;
    amp->m_nKind = static_cast<program_core::ITEM_KIND_T>(kind);
    amp->m_pParent = &owner;
    fakes.push_back(MakeFake<FakeRv40Amplifier>());
    fakes.back()->number = number;
    for (int k = 1; k <= kChannelsPerAmplifier; ++k) {
        auto* channel = new StandInChannel;
        channel->m_nChannel = k;
        channel->m_pParent = amp;
        channel->amplifier = ComPtr<IRv40Amplifier>(fakes.back().get());
        if (kind == program_core::ITEM_DATA_SET)
            channel->SetAllCellStates(program_core::CELL_STATE_DATA_SET);
        else if (kind == program_core::ITEM_OFFLINE)
            channel->SetAllCellStates(program_core::CELL_STATE_OFFLINE);
        amp->m_Channels.push_back(channel);
    }
    if (auto* port = dynamic_cast<StandInPort*>(&owner))
        port->m_Amplifiers.push_back(amp);
    else
        static_cast<StandInFile&>(owner).m_Amplifiers.push_back(amp);
    return *amp;
}

} // namespace tq::second_setup_program::testing
