#include "setup_program/program_views.h"

#include <algorithm>

namespace tq::setup_program {

void CTQZelkaVRPFileView::AddFileNode(CZelkaFile& file) {
    AddNode(file, nullptr, file.m_strName, 27);
}

void CTQZelkaVRPFileView::AddDataSetNode(CCondAmp& dataSet) {
    AddNode(dataSet, NodeOf(*dataSet.m_pParent), dataSet.m_strName, 7, kStateNotShown);
    SelectItem(&dataSet);
}

void CTQZelkaVRPLinkView::AddPortNode(CComPort& port) {
    AddNode(port, nullptr, port.m_strName, 4);
}

void CTQZelkaVRPLinkView::AddAmplifierNode(CCondAmp& amplifier) {
    AddNode(amplifier, NodeOf(*amplifier.m_pParent), amplifier.m_strName, 1, kStateNotShown);
}

void CTQZelkaVRPLinkView::AddChannelNode(CAmpChan& channel) {
    AddNode(channel, NodeOf(*channel.m_pParent), channel.m_strName, 9);
}

void CTQZelkaVRPLinkView::DeleteAmplifierNode(CCondAmp& amplifier) {
    for (CAmpChan* channel : amplifier.m_Channels) {
        RemoveNode(*channel);
    }
    RemoveNode(amplifier);
}

void CAmpGridListView::InsertAmplifierRows(CCondAmp& amplifier) {
    amplifier.m_nFirstRow = static_cast<int>(rows_.size());
    for (CAmpChan* channel : amplifier.m_Channels) {
        channel->m_nRow = static_cast<int>(rows_.size());
        rows_.push_back(channel);
    }
    if (int* shown = ShownCounterOf(amplifier.m_pParent)) {
        ++*shown;
    }
}

bool CAmpGridListView::RemoveAmplifierRows(int firstRow) {
    if (firstRow < 0 || firstRow >= static_cast<int>(rows_.size())) {
        return false;
    }
    auto* amplifier = static_cast<CCondAmp*>(rows_[firstRow]->m_pParent);
    const auto first = rows_.begin() + firstRow;
    const auto last = std::find_if(first, rows_.end(), [amplifier](const CAmpChan* row) {
        return row->m_pParent != amplifier;
    });
    for (auto row = first; row != last; ++row) {
        (*row)->m_nRow = -1;
    }
    amplifier->m_nFirstRow = -1;
    rows_.erase(first, last);
    for (int row = firstRow; row < static_cast<int>(rows_.size()); ++row) {
        CAmpChan* channel = rows_[row];
        channel->m_nRow = row;
        auto* owner = static_cast<CCondAmp*>(channel->m_pParent);
        if (channel == owner->m_Channels.front()) {
            owner->m_nFirstRow = row;
        }
    }
    if (int* shown = ShownCounterOf(amplifier->m_pParent)) {
        --*shown;
    }
    return true;
}

} // namespace tq::setup_program
