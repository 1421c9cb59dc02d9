/*
 * Holds the port, amplifier and channel items and turns events from the model into cell states,
 * levels and overload flags. Port and channel sinks post their events to the item's handler, which
 * updates the item or calls the document. Changes to a channel are then announced to the views
 * through Hint, always after the item holds its new values. Ports own amplifiers and amplifiers
 * own channels, and each destructor disconnects its events first.
 */
#include "setup_program/items.h"

#include "setup_program/zelka_vrp_doc.h"

#include <algorithm>
#include <memory>

namespace tq::setup_program {

namespace {

// Overload bits of the event, each with its indicator.
struct OverloadBit {
    LONG bit;
    int indicator;
};
// Bits and indicators do not run in the same order: a value of 5 is bits 1 and 4, which light
// indicators 2 and 1.
constexpr OverloadBit kOverloadBits[] = {{1, 2}, {2, 3}, {4, 1}, {8, 0}, {16, 4}};

// Where a parameter event of a channel's owners goes: the column, and the owner's property
// that returns the parameter whose state the cell takes (none: no parameter, state 0).
struct ParameterColumn {
    LONG dispid;
    int column;
    // A row sets at most one of these three getters. They are filled by position, hence the
    // nullptr placeholders in the table.
    HRESULT (IChannel::*channel)(IParameter**) = nullptr;
    HRESULT (ITransducer::*transducer)(IParameter**) = nullptr;
    HRESULT (IAuxFilter::*auxFilter)(IParameter**) = nullptr;
};

// Searched by dispid, so each may appear once; a second row with the same number would never be
// found. Rows without a getter, such as 10 and 701, put state 0 in their column.
const ParameterColumn kParameterColumns[] = {
    {10, kColPosition},
    {400, kColOutputFloating, &IChannel::get_OutputFloating},
    {401, kColOutputSensitivity, &IChannel::get_OutputSensitivity},
    {402, kColHighPass, &IChannel::get_LowerFrequencyLimit},
    {403, kColLowPass, &IChannel::get_UpperFrequencyLimit},
    {500, kColSensitivity, nullptr, &ITransducer::get_TransducerSensitivity},
    {502, kColSupplyVoltage, nullptr, &ITransducer::get_Supply},
    {503, kColCableLength, nullptr, &ITransducer::get_CableLength},
    {504, kColInputFloating, nullptr, &ITransducer::get_InputFloating},
    {505, kColTransducerType, nullptr, &ITransducer::get_LumivoVoltage},
    {506, kColApplicationCorrection, nullptr, &ITransducer::get_ApplicationCorrection},
    {507, kColChargeInjectionCalibration, nullptr, &ITransducer::get_ChargeInjectionCalibrate},
    {508, kColChargeInjectionFrequency, nullptr, &ITransducer::get_ChargeInjectionFrequency},
    {600, kColAuxFilter, nullptr, nullptr, &IAuxFilter::get_AuxFilter},
    {701, kColMrDeviation},
    {702, kColMrMeasured},
    {703, kColMountedResonance, nullptr, &ITransducer::get_MRImpulseFrequency},
};

constexpr LONG kChargeInjectionCalibrateDispid = 507;

// The parameter of a row of the table, from the channel item's owners.
ComPtr<IParameter> ParameterOf(const ParameterColumn& row, const CAmpChan& item) {
    ComPtr<IParameter> parameter;
    if (row.channel != nullptr) {
        Check(item.m_pChannel, (item.m_pChannel.get()->*row.channel)(parameter.put()));
    } else if (row.transducer != nullptr) {
        Check(item.m_pTransducer, (item.m_pTransducer.get()->*row.transducer)(parameter.put()));
    } else {
        // The last case is taken without a test, so HasParameter must have said yes for the row;
        // otherwise a null member pointer would be called here.
        Check(item.m_pAuxFilter, (item.m_pAuxFilter.get()->*row.auxFilter)(parameter.put()));
    }
    return parameter;
}

bool HasParameter(const ParameterColumn& row) {
    return row.channel != nullptr || row.transducer != nullptr || row.auxFilter != nullptr;
}

constexpr LONG kPolarisedSupplyDispid = 300;

void Hint(CTQZelkaVRPDoc* doc, int hint, window_classes::CObject* item) {
    if (doc != nullptr) {
        doc->UpdateAllViews(nullptr, hint, item);
    }
}

// A changed value of a data set is a change of its setup file.
void MarkFileChanged(const CCondAmp* amplifier) {
    // Only an amplifier of kind ITEM_DATA_SET whose parent is a file marks anything; for others
    // the change leaves no trace here.
    if (amplifier != nullptr && amplifier->m_nKind == ITEM_DATA_SET) {
        if (auto* file = dynamic_cast<CZelkaFile*>(amplifier->m_pParent)) {
            file->m_bModified = true;
        }
    }
}

using program_core::SinkWork;

} // namespace

// Maps -34 to 10 onto 0 to 100 percent: -12 gives 22 * 100 / 44 = 50. Levels outside are clamped,
// so -40 comes out as -13 and returns 0.
int PeakLevelPercent(LONG level) {
    const int percent = static_cast<int>((level + 34) * 100 / 44);
    return std::clamp(percent, 0, 100);
}

// Port item.

HRESULT PortEventsSink::ProbeCompleted() {
    // Made here, on the worker, before the model can deliver the amplifiers' read-backs.
    auto watches = std::make_shared<ReadBackWatches>(item_.m_pPort.get());
    // The lambda shares ownership of the watches, which keeps them alive until the posted work has
    // run. The handler's own result is dropped; the caller gets that of Post.
    return Post([item = &item_, watches] { item->ProbeCompleted(*watches); });
}

HRESULT PortEventsSink::OnAmplifierOffline(LONG ampNo) {
    return Post([item = &item_, ampNo] { item->OnAmplifierOffline(ampNo); });
}

CComPort::~CComPort() {
    // Disconnected before the amplifiers are deleted, so that no event is taken in for a port that
    // is half gone.
    m_PortEvents.Unadvise();
    DeleteAmplifiers();
}

HRESULT CComPort::ProbeCompleted(ReadBackWatches& watches) {
    return m_pDoc != nullptr ? m_pDoc->OnProbeCompleted(*this, watches) : S_OK;
}

HRESULT CComPort::OnAmplifierOffline(LONG ampNo) {
    return m_pDoc != nullptr ? m_pDoc->OnAmplifierOffline(*this, ampNo) : S_OK;
}

// Amplifier item.

CCondAmp::CCondAmp(IAmplifier* amplifier, window_classes::UiEventDispatcher& dispatcher) {
    try {
        m_pAmplifier = amplifier;
        m_ParameterEvents.Advise(amplifier, dispatcher);
        LONG channels = 0;
        Check(m_pAmplifier, m_pAmplifier->get_NumberOfChannels(&channels));
        // Channels are numbered from 1 in the model, while m_Channels counts from 0.
        for (LONG k = 1; k <= channels; ++k) {
            ComPtr<IChannel> channel;
            Check(m_pAmplifier, m_pAmplifier->get_Channel(k, channel.put()));
            auto item = std::make_unique<CAmpChan>(channel.get(), dispatcher);
            item->m_pParent = this;
            m_Channels.push_back(item.get());
            // Given up only after the vector holds the pointer: should push_back throw, the
            // unique_ptr still frees the channel. From here on DeleteChannels is responsible for
            // it.
            item.release();
        }
    } catch (...) {
        // No destructor runs for a failed construction: the channels made so far would keep
        // their connections and a parent about to be freed.
        DeleteChannels();
        throw;
    }
    m_nKind = ITEM_DATA_SET;
    SetAllCellStates(CELL_STATE_DATA_SET);
}

CCondAmp::~CCondAmp() {
    m_ParameterEvents.Unadvise();
    DeleteChannels();
}

HRESULT CCondAmp::ParameterChanged(LONG dispid) {
    // Comes before the dispid test, so a change of any amplifier parameter marks the file, even
    // one that no column shows.
    MarkFileChanged(this);
    if (dispid != kPolarisedSupplyDispid) {
        return S_OK;
    }
    return SinkWork([&] {
        ComPtr<IParameter> parameter;
        Check(m_pAmplifier, m_pAmplifier->get_PolarisedSupply(parameter.put()));
        LONG state = 0;
        Check(parameter, parameter->get_State(&state));
        // The supply belongs to the amplifier but is shown per channel, so its one state is copied
        // to the polarity cell of each channel.
        for (CAmpChan* channel : m_Channels) {
            channel->SetCellState(kColPolarity, state);
            // Set before the hint, so that a view handling it can already read which column
            // changed.
            channel->m_nLastColumn = kColPolarity;
            Hint(m_pDoc, HINT_PARAMETER, channel);
        }
        return S_OK;
    });
}

HRESULT CCondAmp::AllParametersChanged() {
    if (m_pDoc != nullptr) {
        return m_pDoc->OnAllParametersChanged(*this);
    }
    return S_OK;
}

void CCondAmp::ResetPeaks() {
    for (CAmpChan* channel : m_Channels) {
        channel->m_nPeakHold = 0;
        channel->m_nPeakLevel = 0;
        Hint(m_pDoc, HINT_PEAK_LEVEL, channel);
    }
}

// Clears the latched flags as well as the current ones; an overload that persists shows again with
// the next overload event.
void CCondAmp::ResetOverloads() {
    for (CAmpChan* channel : m_Channels) {
        channel->ClearOverloads();
        Hint(m_pDoc, HINT_OVERLOAD, channel);
    }
}

// Channel item.

HRESULT ChannelEventsSink::PeakLevelChanged(LONG lvl) {
    return Post([item = &item_, lvl] { item->PeakLevelChanged(lvl); });
}

HRESULT ChannelEventsSink::Overload(LONG ovl) {
    return Post([item = &item_, ovl] { item->Overload(ovl); });
}

// Delegating to the default constructor makes the object complete before this body runs. If a call
// here throws, the destructor therefore does run and drops the connections made so far, unlike in
// CCondAmp.
CAmpChan::CAmpChan(IChannel* channel, window_classes::UiEventDispatcher& dispatcher) : CAmpChan() {
    ComPtr<IChannel> held(channel);
    LONG number = 0;
    Check(held, held->get_Number(&number));
    m_nChannel = number;
    Attach(channel, dispatcher);
    ClearOverloads();
    SetAllCellStates(CELL_STATE_DATA_SET);
}

CAmpChan::~CAmpChan() {
    m_ChannelEvents.Unadvise();
    m_ParameterEvents.Unadvise();
}

// The filter and transducer are fetched first because their events are connected below. One
// parameter sink listens to all three objects, so ParameterChanged tells them apart by dispid
// alone.
void CAmpChan::Attach(IChannel* channel, window_classes::UiEventDispatcher& dispatcher) {
    m_pChannel = channel;
    Check(m_pChannel, m_pChannel->get_AuxFilter(m_pAuxFilter.put()));
    Check(m_pChannel, m_pChannel->get_Transducer(m_pTransducer.put()));
    m_ChannelEvents.Advise(m_pChannel.get(), dispatcher);
    m_ParameterEvents.Advise(m_pChannel.get(), dispatcher);
    m_ParameterEvents.Advise(m_pTransducer.get(), dispatcher);
    m_ParameterEvents.Advise(m_pAuxFilter.get(), dispatcher);
}

HRESULT CAmpChan::PeakLevelChanged(LONG lvl) {
    // Only the level is set here; m_nPeakHold stays as it was.
    m_nPeakLevel = PeakLevelPercent(lvl);
    Hint(m_pDoc, HINT_PEAK_LEVEL, this);
    return S_OK;
}

HRESULT CAmpChan::Overload(LONG ovl) {
    // An event carries the full set of active bits, so all current flags are dropped before the
    // reported ones are set. Latches survive this: after 5 and then 4, indicator 1 is current and
    // latched, while indicator 2 is only latched. A value of 0 leaves no current overload.
    SetOverloadCurrent(0);
    for (const OverloadBit& bit : kOverloadBits) {
        if ((ovl & bit.bit) != 0) {
            SetOverload(bit.indicator, 1);
        }
    }
    Hint(m_pDoc, HINT_OVERLOAD, this);
    return S_OK;
}

HRESULT CAmpChan::ParameterChanged(LONG dispid) {
    MarkFileChanged(Amplifier());
    const auto* row =
        std::find_if(std::begin(kParameterColumns), std::end(kParameterColumns),
                     [dispid](const ParameterColumn& c) { return c.dispid == dispid; });
    if (row == std::end(kParameterColumns)) {
        // No column shows this parameter, yet its file has been marked as changed above.
        return S_FALSE;
    }
    return SinkWork([&] {
        LONG state = 0;
        if (HasParameter(*row)) {
            ComPtr<IParameter> parameter = ParameterOf(*row, *this);
            if (dispid == kChargeInjectionCalibrateDispid && m_pDoc != nullptr) {
                // Called before the state is read, so the cell takes the state as it stands after
                // the document has reacted.
                m_pDoc->OnCICParameterChanged(*this);
            }
            Check(parameter, parameter->get_State(&state));
        }
        SetCellState(row->column, state);
        // Units have no row of their own in the table; their cell follows the sensitivity.
        if (row->column == kColSensitivity) {
            SetCellState(kColUnits, state);
        }
        m_nLastColumn = row->column;
        Hint(m_pDoc, HINT_PARAMETER, this);
        return S_OK;
    });
}

HRESULT CAmpChan::AllParametersChanged() {
    return E_NOTIMPL;
}

void CAmpChan::ClearOverloads() {
    m_Overload.fill({});
    m_bOverload = false;
}

// Sets all indicators alike. Only a value of 1 touches the latches; 0 clears the current flags and
// m_bOverload but keeps what was latched.
void CAmpChan::SetOverloadCurrent(int value) {
    for (OverloadFlags& flags : m_Overload) {
        flags.current = value;
        if (value == 1) {
            flags.latched = 1;
        }
    }
    m_bOverload = value != 0;
}

// An indicator outside the array throws through at(). A value of 0 clears just this current flag
// and leaves its latch and m_bOverload alone, since another indicator may still be active.
void CAmpChan::SetOverload(int indicator, int value) {
    OverloadFlags& flags = m_Overload.at(indicator);
    flags.current = value;
    if (value == 1) {
        flags.latched = 1;
        m_bOverload = true;
    }
}

// Forgets past overloads only: an indicator that is still current keeps its latch.
void CAmpChan::ClearInactiveLatches() {
    for (OverloadFlags& flags : m_Overload) {
        if (flags.current == 0) {
            flags.latched = 0;
        }
    }
}

} // namespace tq::setup_program
