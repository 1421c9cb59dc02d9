#pragma once

// The second program's items behind every tree node and grid row: a port, an amplifier of a
// port or a data set of a setup file, a channel (one grid row), a setup file. They hold no
// sinks: the document's one controller sink serves them. Items are touched only on the
// user-interface thread; a port destroys its amplifiers, an amplifier its channels.

#include "second_setup_program/hovlek_grid_columns.h"

#include "program_core/items.h"
#include "program_core/model_call.h"
#include "program_core/update_hints.h"

#include "second_device_model/tqrv40data_if.h"

#include "com/ptr.h"

namespace tq::second_setup_program {

class CTQZelkaVRPDoc;
class CCondAmp;
class CAmpChan;

using program_core::CBaseItem;
using program_core::CELL_STATE_DATA_SET;
using program_core::CELL_STATE_OFFLINE;
using program_core::Check;
using program_core::HINT_AMPLIFIER;
using program_core::HINT_AMPLIFIER_STATE;
using program_core::HINT_FILE_SAVED;
using program_core::HINT_OVERLOAD;
using program_core::HINT_PARAMETER;
using program_core::ITEM_DATA_SET;
using program_core::ITEM_KIND_T;
using program_core::ITEM_OFFLINE;
using program_core::ITEM_ONLINE;
using program_core::ItemId;
using program_core::ShownCounterOf;
using program_core::TreeNode;
using program_core::UPDATE_HINT_T;

class CComPort : public program_core::PortItem<CCondAmp> {
public:
    CComPort() = default;

    // Builds the amplifier and channel items after a completed probe: S_OK, or E_FAIL when
    // building stopped (the items made so far stay).
    virtual HRESULT BuildAmplifierItems();
    // Marks the amplifier at daisy-chain position number (1-based) offline; S_OK.
    virtual HRESULT SetAmplifierOff(LONG number);

    int GetOnlineAmplifierCount() const;

    bool m_bConnected = false;
    ComPtr<rv40data::IPort> m_pPort;
    CTQZelkaVRPDoc* m_pDoc = nullptr;
};

// m_nKind: ITEM_OFFLINE, ITEM_ONLINE, or ITEM_DATA_SET for an amplifier of a data file.
class CCondAmp : public program_core::AmplifierItem<CAmpChan> {
public:
    // An amplifier of a port: no channels and no amplifier yet.
    explicit CCondAmp(ITEM_KIND_T kind = ITEM_ONLINE) { m_nKind = kind; }
    // A data set of a setup file's amplifier: its 16 channels, every cell in the data-set
    // state. The caller sets name and parent.
    explicit CCondAmp(rv40data::IRv40Amplifier* amplifier);

    // Is this the device model's amplifier of that identity (its FastAccess)?
    bool IsAmplifier(LONG fastAccess) const { return m_nFastAccess == fastAccess; }

    ComPtr<rv40data::IRv40Amplifier> m_pAmplifier;
    // The amplifier's identity: never turned back into a pointer.
    LONG m_nFastAccess = 0;
};

class CAmpChan : public program_core::ChannelItemBase {
public:
    // Channel number of amplifier, holding it and its identity.
    CAmpChan(rv40data::IRv40Amplifier* amplifier, LONG fastAccess, int number);

    int GetOverload() const { return m_nOverload; }
    int GetOverloadLatch() const { return m_nOverloadLatch; }
    void SetOverload(int bits) {
        m_nOverload = bits;
        m_nOverloadLatch |= bits;
    }
    void ClearOverload() { m_nOverload = 0; }
    void ResetOverloadLatch() { m_nOverloadLatch = m_nOverload; }
    CCondAmp* Amplifier() const { return static_cast<CCondAmp*>(m_pParent); }

    // Every read and change goes through this counted pointer.
    ComPtr<rv40data::IRv40Amplifier> m_pAmplifier;
    LONG m_nFastAccess = 0;
    int m_nOverload = 0;
    int m_nOverloadLatch = 0;
};

// Destroys its data sets with itself.
class CZelkaFile : public program_core::FileItem<CCondAmp> {
public:
    ComPtr<rv40data::ISetupFile> m_pSetupFile;
};

} // namespace tq::second_setup_program
