#pragma once

// The views the document talks to: the two trees and the three grids, by the operations the
// document calls. The port tree is still in its first form.

#include "setup_program/amp_grid_list_view.h"
#include "setup_program/file_view.h"
#include "setup_program/item_tree_view.h"
#include "setup_program/items.h"

#include "window_classes/document.h"

namespace tq::setup_program {

// The port tree (kind 1).
class CTQZelkaVRPLinkView : public CItemTreeView {
    Q_OBJECT

public:
    using CItemTreeView::CItemTreeView;
    virtual void AddPortNode(CComPort& port);
    virtual void AddAmplifierNode(CCondAmp& amplifier);
    virtual void AddChannelNode(CAmpChan& channel);
    // The amplifier's node and its channel nodes.
    virtual void DeleteAmplifierNode(CCondAmp& amplifier);
};

} // namespace tq::setup_program
