/*
 * Builds a port's amplifier and channel items from the model once a probe has ended, and marks an
 * amplifier offline when it goes off. Each amplifier built is registered with the document as an
 * awaited read-back, and the port's own pending operation ends when the list is complete. An
 * amplifier's place in the list is its chain number less one; the document's event lookup and the
 * off marking both rely on this. Items for data sets come from a separate constructor, which
 * starts no pending work.
 */
#include "second_setup_program/items.h"

#include "second_setup_program/zelka_vrp_doc.h"

#include <memory>

namespace tq::second_setup_program {

using rv40data::IAmplifier;
using rv40data::IRv40Amplifier;

namespace {

constexpr int kChannelsPerAmplifier = 16;

// The document keys its awaited operations by this value and uses it to reject late events, so a
// failure throws and no item is made without it.
LONG FastAccessOf(IRv40Amplifier* amplifier) {
    LONG access = 0;
    ThrowIfFailed(amplifier->get_FastAccess(&access), amplifier, uuidof<IRv40Amplifier>());
    return access;
}

} // namespace

// ---- port ----

HRESULT CComPort::BuildAmplifierItems() {
    auto* tree = dynamic_cast<PortTree*>(m_pDoc->FindView(kLinkView));
    // A rescan finds the flag set and adds just the amplifiers below the existing node. With no
    // tree open the flag stays false, so a later build can still add the node.
    if (!m_bInTree && tree != nullptr) {
        tree->AddPortNode(*this);
        m_bInTree = true;
    }
    try {
        for (LONG i = 1;; ++i) {
            // The count is asked again on each pass. An empty chain gives 0 and completes at i =
            // 1.
            LONG count = 0;
            Check(m_pPort, m_pPort->get_NumberOfAmplifiers(&count));
            if (i > count) {
                m_pDoc->SetScanComplete(true);
                // Completes the operation that adding or rescanning the port started.
                m_pDoc->RemoveProbingPort(m_nPortNumber);
                return S_OK;
            }
            ComPtr<IAmplifier> any;
            Check(m_pPort, m_pPort->get_Amplifier(i, any.put()));
            auto model = ComPtr<IRv40Amplifier>::query(any.get());
            if (!model) {
                throw ComError(E_NOINTERFACE);
            }
            LONG serial = 0;
            Check(model, model->get_Serial(&serial));
            LONG number = 0;
            Check(model, model->get_NumberInDaisyChain(&number));
            // Owned here until the checks have passed, so an early return or an exception frees
            // the item that is not yet in the list.
            auto amplifier = std::make_unique<CCondAmp>(ITEM_ONLINE);
            amplifier->m_strName = QString::number(serial);
            amplifier->m_pParent = this;
            amplifier->m_pAmplifier = model;
            amplifier->m_nFastAccess = FastAccessOf(model.get());
            // Amplifiers arrive in chain order: one whose number is not its position would
            // take another's events.
            if (number != i) {
                return E_FAIL;
            }
            // Channels count from 1, so channel k lies at index k - 1, where the event lookup
            // expects it.
            for (int k = 1; k <= kChannelsPerAmplifier; ++k) {
                auto channel = std::make_unique<CAmpChan>(model.get(), amplifier->m_nFastAccess, k);
                channel->m_pParent = amplifier.get();
                amplifier->m_Channels.push_back(channel.release());
            }
            CCondAmp* made = amplifier.release();
            m_Amplifiers.push_back(made);
            // Completed when its values have been read back.
            m_pDoc->AwaitReadBack(*made);
            if (tree != nullptr) {
                tree->AddAmplifierNode(*made);
                for (CAmpChan* channel : made->m_Channels) {
                    tree->AddChannelNode(*channel);
                }
            }
        }
    } catch (const ComError&) {
        // Amplifiers built in earlier passes stay in the list. OnProbeCompleted ends the port's
        // pending operation after this result.
        return E_FAIL;
    }
}

HRESULT CComPort::SetAmplifierOff(LONG number) {
    // An off event may come after a rescan emptied the list: no item to mark.
    if (number < 1 || number > static_cast<LONG>(m_Amplifiers.size())) {
        return S_OK;
    }
    // Positions count from 1: number 3 marks the item at index 2.
    CCondAmp& amplifier = *m_Amplifiers[static_cast<std::size_t>(number - 1)];
    amplifier.m_nKind = ITEM_OFFLINE;
    amplifier.SetAllCellStates(CELL_STATE_OFFLINE);
    if (m_pDoc != nullptr) {
        // Operations still awaited from this amplifier may never report, and would keep the
        // pending count above zero.
        m_pDoc->ForgetAmplifier(amplifier);
        m_pDoc->UpdateAllViews(nullptr, HINT_AMPLIFIER_STATE, &amplifier);
    }
    return S_OK;
}

int CComPort::GetOnlineAmplifierCount() const {
    int count = 0;
    for (const CCondAmp* amplifier : m_Amplifiers) {
        count += amplifier->m_nKind == ITEM_ONLINE ? 1 : 0;
    }
    return count;
}

// ---- amplifier ----

CCondAmp::CCondAmp(IRv40Amplifier* amplifier) {
    m_nKind = ITEM_DATA_SET;
    m_pAmplifier = amplifier;
    // Read before the loop, since each channel takes its own copy.
    m_nFastAccess = FastAccessOf(amplifier);
    for (int k = 1; k <= kChannelsPerAmplifier; ++k) {
        auto channel = std::make_unique<CAmpChan>(amplifier, m_nFastAccess, k);
        channel->m_pParent = this;
        channel->ClearOverload();
        m_Channels.push_back(channel.release());
    }
    SetAllCellStates(CELL_STATE_DATA_SET);
}

// ---- channel ----

CAmpChan::CAmpChan(IRv40Amplifier* amplifier, LONG fastAccess, int number)
    : ChannelItemBase(kColumnCount), m_pAmplifier(amplifier), m_nFastAccess(fastAccess) {
    m_nChannel = number;
}

} // namespace tq::second_setup_program
