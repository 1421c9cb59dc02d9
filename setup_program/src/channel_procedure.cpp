/*
 * Gives channel procedures their access to the document: dialogs and messages are passed straight
 * to it, and channels are looked up in its tree of ports, amplifiers and channels. The lookups
 * return plain pointers into that tree, so they last no longer than the document's own objects;
 * ids that were kept are turned back into pointers by searching the tree again.
 */
#include "setup_program/channel_procedure.h"

#include "setup_program/zelka_vrp_doc.h"

#include <algorithm>

namespace tq::setup_program {

int ChannelProcedure::RunModal(QDialog& dialog) const {
    return doc_.RunModal(dialog);
}

void ChannelProcedure::PostMessage(const QString& text, const QString& caption) const {
    doc_.PostMessage(text, caption);
}

std::vector<CAmpChan*>
ChannelProcedure::ChannelsOfTypes(std::initializer_list<const char16_t*> types) const {
    std::vector<CAmpChan*> found;
    for (CCondAmp* amplifier : doc_.PortAmplifiers()) {
        for (CAmpChan* channel : amplifier->m_Channels) {
            // Declared inside the loop so that put() fills an empty string for each channel.
            Bstr type;
            Check(channel->m_pChannel, channel->m_pChannel->get_Type(type.put()));
            if (std::any_of(types.begin(), types.end(),
                            [&](const char16_t* wanted) { return type.view() == wanted; })) {
                found.push_back(channel);
            }
        }
    }
    return found;
}

// Order and duplicates are kept; ids that FindChannel does not find are dropped, so the result can
// be shorter than the input.
std::vector<CAmpChan*>
ChannelProcedure::ExistingChannels(const std::vector<ItemId>& channels) const {
    std::vector<CAmpChan*> existing;
    for (ItemId id : channels) {
        if (CAmpChan* channel = FindChannel(id)) {
            existing.push_back(channel);
        }
    }
    return existing;
}

CAmpChan* ChannelProcedure::FindChannel(ItemId id) const {
    // Zero stands for no channel, so the search is not started.
    if (id == 0) {
        return nullptr;
    }
    for (const CComPort* port : doc_.m_ComPorts) {
        for (const CCondAmp* amplifier : port->m_Amplifiers) {
            for (CAmpChan* channel : amplifier->m_Channels) {
                if (channel->Id() == id) {
                    return channel;
                }
            }
        }
    }
    return nullptr;
}

} // namespace tq::setup_program
