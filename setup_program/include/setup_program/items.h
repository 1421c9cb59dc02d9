#pragma once

// The program items behind every tree node and grid row: a port, an amplifier of a port or a
// data set of a setup file, a channel (one grid row), a setup file. Items are touched only on
// the user-interface thread; their sinks queue the object model's events to it.

#include "setup_program/com_sink.h"
#include "setup_program/read_back_watch.h"
#include "setup_program/update_hints.h"

#include "device_model/tqzelkad_if.h"
#include "window_classes/document.h"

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

// A tree node handle: the node's item data is the item.
using TreeNode = const void*;

// An item's identity: never given to another item, unlike the address of one destroyed.
using ItemId = std::uint64_t;

class CBaseItem : public window_classes::CObject {
public:
    CBaseItem() = default;
    CBaseItem(const CBaseItem&) = delete;
    CBaseItem& operator=(const CBaseItem&) = delete;
    ~CBaseItem() override = default;

    ItemId Id() const { return id_; }

    QString m_strName;
    TreeNode m_hTreeItem = nullptr;
    CBaseItem* m_pParent = nullptr;

private:
    const ItemId id_ = NextId();
    static ItemId NextId();
};

// The IPortEvents sink of a port item.
class PortEventsSink final : public CComSink<IPortEvents> {
public:
    explicit PortEventsSink(CComPort& item) : item_(item) {}
    HRESULT ProbeCompleted() override;
    HRESULT OnAmplifierOffline(LONG ampNo) override;

private:
    CComPort& item_;
};

class CComPort : public CBaseItem {
public:
    CComPort() = default;
    ~CComPort() override;

    // The handlers, on the user-interface thread.
    HRESULT ProbeCompleted(ReadBackWatches& watches);
    HRESULT OnAmplifierOffline(LONG ampNo);

    // Destroys the amplifier items (their connections first).
    void DeleteAmplifiers();

    int m_nPortNumber = -1;
    std::vector<CCondAmp*> m_Amplifiers;
    ComPtr<IPort> m_pPort;
    CTQZelkaVRPDoc* m_pDoc = nullptr;
    PortEventsSink m_PortEvents{*this};
    bool m_bInTree = false;
    int m_nShownRows = 0;
};

enum ITEM_KIND_T : int { ITEM_OFFLINE = 0, ITEM_ONLINE = 1, ITEM_DATA_SET = 2 };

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

class CCondAmp : public CBaseItem {
public:
    CCondAmp() = default;
    // A data set of a setup file: its channels, all cells in the data-set state.
    CCondAmp(IAmplifier* amplifier, window_classes::UiEventDispatcher& dispatcher);
    ~CCondAmp() override;

    HRESULT ParameterChanged(LONG dispid);
    HRESULT AllParametersChanged();

    void SetAllCellStates(int state);
    // Destroys the channel items (their connections first).
    void DeleteChannels();
    // Peak level and hold of every channel to 0, then a peak hint for each.
    void ResetPeaks();
    // Every overload flag of every channel cleared, then an overload hint for each.
    void ResetOverloads();

    ITEM_KIND_T m_nKind = ITEM_ONLINE;
    int m_nFirstRow = -1;
    std::vector<CAmpChan*> m_Channels;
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

class CAmpChan : public CBaseItem {
public:
    CAmpChan() = default;
    // A channel of a data set.
    CAmpChan(IChannel* channel, window_classes::UiEventDispatcher& dispatcher);
    ~CAmpChan() override;

    // Holds the channel with its transducer and aux filter and makes the four connections.
    void Attach(IChannel* channel, window_classes::UiEventDispatcher& dispatcher);

    HRESULT PeakLevelChanged(LONG lvl);
    HRESULT Overload(LONG ovl);
    HRESULT ParameterChanged(LONG dispid);
    HRESULT AllParametersChanged();

    void SetCellState(int column, int state) { m_CellState.at(column) = state; }
    int GetCellState(int column) const { return m_CellState.at(column); }
    void SetAllCellStates(int state) { m_CellState.fill(state); }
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

    int m_nRow = -1;
    bool m_bOverload = false;
    ComPtr<IChannel> m_pChannel;
    ComPtr<IAuxFilter> m_pAuxFilter;
    ComPtr<ITransducer> m_pTransducer;
    ChannelEventsSink m_ChannelEvents{*this};
    ParameterOwnerSink<CAmpChan> m_ParameterEvents{*this};
    std::array<int, kGridColumnCount> m_CellState{};
    std::array<OverloadFlags, kOverloadIndicators> m_Overload{};
    int m_nChannel = 0;
    int m_nPeakHold = 0;
    int m_nPeakLevel = 0;
    int m_nLastColumn = 0;
    CTQZelkaVRPDoc* m_pDoc = nullptr;

private:
    CCondAmp* Amplifier() const { return static_cast<CCondAmp*>(m_pParent); }
};

class CZelkaFile : public CBaseItem {
public:
    CZelkaFile() = default;
    ~CZelkaFile() override;

    std::vector<CCondAmp*> m_Amplifiers;
    bool m_bNew = true;
    // Changed since it was loaded or saved (data sets added, deleted or edited).
    bool m_bModified = false;
    QString m_strPath;
    int m_nShownRows = 0;
    ComPtr<ISetupFile> m_pSetupFile;
};

// The shown counter of an amplifier's owner (a port or a file item), or null.
int* ShownCounterOf(CBaseItem* owner);

// The peak level percentage of a level event: 0 ... 100.
int PeakLevelPercent(LONG level);

// Calls a member of the object model: a failure is thrown as ComError with the callee's text.
template <class T>
void Check(const ComPtr<T>& callee, HRESULT hr) {
    ThrowIfFailed(hr, callee.get(), uuidof<T>());
}

} // namespace tq::setup_program
