#pragma once

// The views the document talks to: the two trees and the three grids, by the operations the
// document calls. These are the views' first form: the nodes and rows are kept as records
// (node state images, row order) without windows of their own.

#include "setup_program/items.h"

#include "window_classes/document.h"

#include <map>
#include <vector>

namespace tq::setup_program {

// State images of an amplifier node: not shown in the grids, shown.
inline constexpr int kStateNotShown = 1;
inline constexpr int kStateShown = 2;

// What both trees share: nodes with state images and a selection.
class CItemTreeView : public window_classes::CView {
    Q_OBJECT

public:
    using CView::CView;

    CBaseItem* GetSelectedItem() const { return selected_; }
    void SelectItem(CBaseItem* item) { selected_ = item; }
    void SetStateImage(CBaseItem& item, int image);
    int GetStateImage(const CBaseItem& item) const;
    bool HasNode(const CBaseItem& item) const { return nodes_.count(&item) != 0; }
    std::size_t NodeCount() const { return nodes_.size(); }

protected:
    void AddNode(CBaseItem& item, int stateImage = 0);
    void RemoveNode(CBaseItem& item);

private:
    std::map<const CBaseItem*, int> nodes_;
    CBaseItem* selected_ = nullptr;
};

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
