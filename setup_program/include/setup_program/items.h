#pragma once

// The first program's items on the shared item bases: a port, an amplifier of a port or a
// data set of a setup file, a channel (one grid row), a setup file. Items are touched only on
// the user-interface thread; their sinks queue the object model's events to it.

#include "setup_program/read_back_watch.h"
#include "setup_program/update_hints.h"

#include "device_model/tqzelkad_if.h"
#include "program_core/com_sink.h"
#include "program_core/items.h"
#include "program_core/model_call.h"

#include "com/ptr.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tq::setup_program {

class CTQZelkaVRPDoc;
class CComPort;
class CCondAmp;
class CAmpChan;

using program_core::CBaseItem;
using program_core::CComSink;
using program_core::Check;
using program_core::ITEM_DATA_SET;
using program_core::ITEM_KIND_T;
using program_core::ITEM_OFFLINE;
using program_core::ITEM_ONLINE;
using program_core::ItemId;
using program_core::ShownCounterOf;
using program_core::TreeNode;

// The IPortEvents sink of a port item.
class PortEventsSink final : public CComSink<IPortEvents> {
public:
    explicit PortEventsSink(CComPort& item) : item_(item) {}
    HRESULT ProbeCompleted() override;
    HRESULT OnAmplifierOffline(LONG ampNo) override;

private:
    CComPort& item_;
};

class CComPort : public program_core::PortItem<CCondAmp> {
public:
    CComPort() = default;
    ~CComPort() override;

    // The handlers, on the user-interface thread.
    HRESULT ProbeCompleted(ReadBackWatches& watches);
    HRESULT OnAmplifierOffline(LONG ampNo);

    ComPtr<IPort> m_pPort;
    CTQZelkaVRPDoc* m_pDoc = nullptr;
    PortEventsSink m_PortEvents{*this};
};

// The IParameterOwnerEvents sink of an amplifier or channel item.
template <class Item>
class ParameterOwnerSink final : public CComSink<IParameterOwnerEvents> {
public:
    explicit ParameterOwnerSink(Item& item) : item_(item) {}
    HRESULT ParameterChanged(LONG dispid) override {
        return Post([item = &item_, dispid] { item->ParameterChanged(dispid); });
    }
    HRESULT AllParametersChanged() override {
        return Post([item = &item_] { item->AllParametersChanged(); });
    }

private:
    Item& item_;
};

class CCondAmp : public program_core::AmplifierItem<CAmpChan> {
public:
    CCondAmp() = default;
    // A data set of a setup file: its channels, all cells in the data-set state.
    CCondAmp(IAmplifier* amplifier, window_classes::UiEventDispatcher& dispatcher);
    ~CCondAmp() override;

    HRESULT ParameterChanged(LONG dispid);
    HRESULT AllParametersChanged();

    // Peak level and hold of every channel to 0, then a peak hint for each.
    void ResetPeaks();
    // Every overload flag of every channel cleared, then an overload hint for each.
    void ResetOverloads();

    ComPtr<IAmplifier> m_pAmplifier;
    ParameterOwnerSink<CCondAmp> m_ParameterEvents{*this};
    // The program's own switches of this amplifier, from which the document counts.
    bool m_bMonitoring = false;
    bool m_bBacklightOn = false;
    // Where the hints go (null for a data set, whose file has no document link here).
    CTQZelkaVRPDoc* m_pDoc = nullptr;
};

// The IChannelEvents sink of a channel item.
class ChannelEventsSink final : public CComSink<IChannelEvents> {
public:
    explicit ChannelEventsSink(CAmpChan& item) : item_(item) {}
    HRESULT PeakLevelChanged(LONG lvl) override;
    HRESULT Overload(LONG ovl) override;

private:
    CAmpChan& item_;
};

class CAmpChan : public program_core::ChannelItemBase {
public:
    CAmpChan() : ChannelItemBase(kGridColumnCount) {}
    // A channel of a data set.
    CAmpChan(IChannel* channel, window_classes::UiEventDispatcher& dispatcher);
    ~CAmpChan() override;

    // Holds the channel with its transducer and aux filter and makes the four connections.
    void Attach(IChannel* channel, window_classes::UiEventDispatcher& dispatcher);

    HRESULT PeakLevelChanged(LONG lvl);
    HRESULT Overload(LONG ovl);
    HRESULT ParameterChanged(LONG dispid);
    HRESULT AllParametersChanged();

    void ClearOverloads();
    void SetOverloadCurrent(int value);
    void SetOverload(int indicator, int value);
    bool IsOverloadCurrent(int indicator) const { return m_Overload.at(indicator).current != 0; }
    bool IsOverloadLatched(int indicator) const { return m_Overload.at(indicator).latched != 0; }
    void ClearInactiveLatches();
    void ResetPeakHold() { m_nPeakHold = 0; }

    std::size_t ConnectionCount() const {
        return m_ChannelEvents.ConnectionCount() + m_ParameterEvents.ConnectionCount();
    }

    struct OverloadFlags {
        int current = 0;
        int latched = 0;
    };

    bool m_bOverload = false;
    ComPtr<IChannel> m_pChannel;
    ComPtr<IAuxFilter> m_pAuxFilter;
    ComPtr<ITransducer> m_pTransducer;
    ChannelEventsSink m_ChannelEvents{*this};
    ParameterOwnerSink<CAmpChan> m_ParameterEvents{*this};
    std::array<OverloadFlags, kOverloadIndicators> m_Overload{};
    int m_nPeakHold = 0;
    int m_nPeakLevel = 0;
    CTQZelkaVRPDoc* m_pDoc = nullptr;

private:
    CCondAmp* Amplifier() const { return static_cast<CCondAmp*>(m_pParent); }
};

class CZelkaFile : public program_core::FileItem<CCondAmp> {
public:
    ComPtr<ISetupFile> m_pSetupFile;
};

// The peak level percentage of a level event: 0 ... 100.
int PeakLevelPercent(LONG level);

} // namespace tq::setup_program
