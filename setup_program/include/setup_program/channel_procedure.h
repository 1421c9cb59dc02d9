#pragma once

// What the calibration and the resonance test share: the document whose port channels they
// work on, the channels offered by type, and the dialogs run through the document.

#include "setup_program/items.h"

#include <QString>

#include <initializer_list>
#include <vector>

class QDialog;

namespace tq::setup_program {

class CTQZelkaVRPDoc;

class ChannelProcedure {
public:
    ChannelProcedure(const ChannelProcedure&) = delete;
    ChannelProcedure& operator=(const ChannelProcedure&) = delete;

protected:
    explicit ChannelProcedure(CTQZelkaVRPDoc& doc) : doc_(doc) {}
    ~ChannelProcedure() = default;

    CTQZelkaVRPDoc& Document() const { return doc_; }
    int RunModal(QDialog& dialog) const;
    // A warning shown once the current event is done.
    void PostMessage(const QString& text, const QString& caption) const;
    // The channel items of the port amplifiers whose type is one of these.
    std::vector<CAmpChan*> ChannelsOfTypes(std::initializer_list<const char16_t*> types) const;
    // The channel items with these identities that still exist, in their order: a dialog's
    // nested event loop may have let a probe take items away.
    std::vector<CAmpChan*> ExistingChannels(const std::vector<ItemId>& channels) const;
    CAmpChan* FindChannel(ItemId channel) const;

private:
    CTQZelkaVRPDoc& doc_;
};

} // namespace tq::setup_program
