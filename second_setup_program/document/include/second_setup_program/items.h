#pragma once

// The second program's items behind every tree node and grid row: a port, an amplifier of a
// port or a data set of a setup file, a channel (one grid row), a setup file. They hold no
// sinks: the document's one controller sink serves them. Items are touched only on the
// user-interface thread.

#include "second_setup_program/hovlek_grid_columns.h"
#include "second_setup_program/update_hints.h"

#include "second_device_model/tqrv40data_if.h"
#include "window_classes/document.h"

#include "com/com_error.h"
#include "com/ptr.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tq::second_setup_program {

class CTQZelkaVRPDoc;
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

class CComPort : public CBaseItem {
public:
    CComPort() = default;
    // Does not destroy the amplifier items (the document does).
    ~CComPort() override = default;

    // Builds the amplifier and channel items after a completed probe: S_OK, or E_FAIL when
    // building stopped (the items made so far stay).
    virtual HRESULT BuildAmplifierItems();
    // Marks the amplifier at daisy-chain position number (1-based) offline; S_OK.
    virtual HRESULT SetAmplifierOff(LONG number);

    int GetOnlineAmplifierCount() const;
    // Destroys the amplifier items with their channels and empties the list.
    void DeleteAmplifiers();

    int m_nPortNumber = -1;
    bool m_bConnected = false;
    std::vector<CCondAmp*> m_Amplifiers;
    ComPtr<rv40data::IPort> m_pPort;
    CTQZelkaVRPDoc* m_pDoc = nullptr;
    bool m_bInTree = false;
    int m_nShownRows = 0;
};

enum AMP_STATE_T : int { AMP_OFFLINE = 0, AMP_ONLINE = 1, AMP_DATA_SET = 2 };

class CCondAmp : public CBaseItem {
public:
    // An amplifier of a port: no channels and no amplifier yet.
    explicit CCondAmp(int state = AMP_ONLINE) : m_nState(state) {}
    // A data set of a setup file's amplifier: its 16 channels, every cell in the data-set
    // state. The caller sets name and parent.
    explicit CCondAmp(rv40data::IRv40Amplifier* amplifier);
    // Destroys the channel items.
    ~CCondAmp() override;

    void SetAllCellStates(int state);
    // Is this the device model's amplifier of that identity (its FastAccess)?
    bool IsAmplifier(LONG fastAccess) const { return m_nFastAccess == fastAccess; }

    int m_nState;
    int m_nFirstRow = -1;
    std::vector<CAmpChan*> m_Channels;
    ComPtr<rv40data::IRv40Amplifier> m_pAmplifier;
    // The amplifier's identity: never turned back into a pointer.
    LONG m_nFastAccess = 0;
};

class CAmpChan : public CBaseItem {
public:
    CAmpChan() = default;
    // Channel number of amplifier, holding it and its identity.
    CAmpChan(rv40data::IRv40Amplifier* amplifier, LONG fastAccess, int number);
    ~CAmpChan() override = default;

    void SetCellState(int column, int state) { m_CellState.at(column) = state; }
    int GetCellState(int column) const { return m_CellState.at(column); }
    void SetAllCellStates(int state) { m_CellState.fill(state); }
    int GetOverload() const { return m_nOverload; }
    int GetOverloadLatch() const { return m_nOverloadLatch; }
    void SetOverload(int bits) {
        m_nOverload = bits;
        m_nOverloadLatch |= bits;
    }
    void ClearOverload() { m_nOverload = 0; }
    void ResetOverloadLatch() { m_nOverloadLatch = m_nOverload; }
    CCondAmp* Amplifier() const { return static_cast<CCondAmp*>(m_pParent); }

    int m_nRow = -1;
    // Every read and change goes through this counted pointer.
    ComPtr<rv40data::IRv40Amplifier> m_pAmplifier;
    LONG m_nFastAccess = 0;
    std::array<int, kColumnCount> m_CellState{};
    int m_nOverload = 0;
    int m_nOverloadLatch = 0;
    int m_nChannel = 0;
    int m_nLastColumn = 0;
};

class CZelkaFile : public CBaseItem {
public:
    CZelkaFile() = default;
    // Does not destroy the data sets.
    ~CZelkaFile() override = default;

    std::vector<CCondAmp*> m_Amplifiers;
    bool m_bNew = true;
    QString m_strPath;
    int m_nShownRows = 0;
    ComPtr<rv40data::ISetupFile> m_pSetupFile;
};

// The shown-rows counter of an amplifier's owner (a port or a file item), or null.
int* ShownCounterOf(CBaseItem* owner);

// Calls a member of the object model: a failure is thrown as ComError with the callee's text.
template <class T>
void Check(const ComPtr<T>& callee, HRESULT hr) {
    ThrowIfFailed(hr, callee.get(), uuidof<T>());
}

} // namespace tq::second_setup_program
