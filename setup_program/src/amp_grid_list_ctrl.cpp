/*
 * Links the generic amplifier grid to this program's document, channels and row pictures. The base
 * class deals in general items, and the methods here cast them to channels and choose images by
 * whether the amplifier is online, offline or anything else, which counts as a data set.
 */
#include "setup_program/amp_grid_list_ctrl.h"

#include "setup_program/amp_grid_list_view.h"
#include "setup_program/zelka_vrp_doc.h"

namespace tq::setup_program {
namespace {

int FirstRowImage(ITEM_KIND_T kind) {
    switch (kind) {
    case ITEM_ONLINE:
        return kImageAmplifier;
    case ITEM_OFFLINE:
        return kImageAmplifierOffline;
    default:
        return kImageAmplifierDataSet;
    }
}

int ChannelImage(ITEM_KIND_T kind) {
    switch (kind) {
    case ITEM_ONLINE:
        return kImageChannel;
    case ITEM_OFFLINE:
        return kImageChannelOffline;
    default:
        return kImageChannelDataSet;
    }
}

} // namespace

CAmpGridListCtrl::CAmpGridListCtrl(CAmpGridListView& view)
    : AmpGridCtrl(&view, view.Columns()), windowColour_(palette().color(QPalette::Base)),
      view_(&view) {}

CTQZelkaVRPDoc* CAmpGridListCtrl::Document() const {
    return dynamic_cast<CTQZelkaVRPDoc*>(view_->GetDocument());
}

CAmpChan* CAmpGridListCtrl::ChannelAt(int row) const {
    return static_cast<CAmpChan*>(ChannelItemAt(row));
}

int CAmpGridListCtrl::RowImage(const program_core::AmplifierItemBase& amplifier,
                               std::size_t k) const {
    // Only the first of an amplifier's rows carries its picture; the rows below get the empty
    // image.
    return k == 0 ? FirstRowImage(amplifier.m_nKind) : kImageEmpty;
}

int CAmpGridListCtrl::ChannelCellImage(const program_core::AmplifierItemBase& amplifier) const {
    return ChannelImage(amplifier.m_nKind);
}

void CAmpGridListCtrl::RefreshTransducerColumns() {
    // The units column is refreshed only if this grid shows the sensitivity column. FindCodeColumn
    // gives a negative number for a column that is absent, and -1 makes the loop skip the code.
    const int units = FindCodeColumn(kColSensitivity) >= 0 ? kColUnits : -1;
    for (int row = 0; row < GetItemCount(); ++row) {
        for (int code : {int(kColTransducerMode), int(kColSensitivity), units}) {
            if (code >= 0)
                RetextCell(row, code);
        }
    }
}

} // namespace tq::setup_program
