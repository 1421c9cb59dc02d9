#pragma once

// The views the document talks to: the two trees and the three grids, by the operations the
// document calls. The grids are still in their first form: the rows are kept as records (row
// order) without windows of their own.

#include "setup_program/item_tree_view.h"
#include "setup_program/items.h"

#include "window_classes/document.h"

#include <vector>

namespace tq::setup_program {

// The file tree (kind 0).
class CTQZelkaVRPFileView : public CItemTreeView {
    Q_OBJECT

public:
    using CItemTreeView::CItemTreeView;
    virtual void AddFileNode(CZelkaFile& file);
    virtual void AddDataSetNode(CCondAmp& dataSet);
};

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

// A grid view: the rows of the shown amplifiers, one per channel, consecutive. The rows'
// numbers live in the items (first row, row) and the owners' shown counters follow.
class CAmpGridListView : public window_classes::CView {
    Q_OBJECT

public:
    using CView::CView;

    // Appends the amplifier's rows.
    virtual void InsertAmplifierRows(CCondAmp& amplifier);
    // Removes the rows of the amplifier whose first row this is; false when there is none.
    virtual bool RemoveAmplifierRows(int firstRow);

    const std::vector<CAmpChan*>& Rows() const { return rows_; }

private:
    std::vector<CAmpChan*> rows_;
};

// The three grids (kinds 3, 4 and 5).
class CAmpSetupView : public CAmpGridListView {
    Q_OBJECT
public:
    using CAmpGridListView::CAmpGridListView;
};
class CTranSetupView : public CAmpGridListView {
    Q_OBJECT
public:
    using CAmpGridListView::CAmpGridListView;
};
class CTestSetupView : public CAmpGridListView {
    Q_OBJECT
public:
    using CAmpGridListView::CAmpGridListView;
};

} // namespace tq::setup_program
