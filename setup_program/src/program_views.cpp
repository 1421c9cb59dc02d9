/*
 * Adds and removes the tree's nodes, with ports at the top, amplifiers below their port and
 * channels below their amplifier; a parent's node must be added first, because each child looks it
 * up.
 */
#include "setup_program/program_views.h"

namespace tq::setup_program {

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

} // namespace tq::setup_program
