#pragma once

// What the document asks of its views, without naming their classes: each view says which
// kind it is, and offers the operations of its kind. The trees and the grids implement these
// beside window_classes::CView.

#include "second_setup_program/items.h"

#include "program_core/item_tree_view.h"
#include "program_core/program_document.h"

namespace tq::window_classes {
class GridColumnSet;
}

namespace tq::second_setup_program {

// View kinds of CTQZelkaVRPDoc::FindView, and the state images of an amplifier's or data set's
// tree node: the program core's.
using program_core::kAmpSetupView;
using program_core::kFileView;
using program_core::kLinkView;
using program_core::kStateShown;
using program_core::kTranSetupView;
inline constexpr int kStateHidden = program_core::kStateNotShown;

class ProgramView {
public:
    virtual ~ProgramView() = default;
    virtual int ViewKind() const = 0;
};

// The file tree and the port tree.
class ItemTree {
public:
    virtual ~ItemTree() = default;
    // The item of the selected node, or null.
    virtual CBaseItem* GetSelectedItem() const = 0;
    virtual void SetStateImage(CBaseItem& item, int state) = 0;
};

// The port tree's nodes, added as ports are added and probes complete.
class PortTree {
public:
    virtual ~PortTree() = default;
    virtual void AddPortNode(CComPort& port) = 0;
    virtual void AddAmplifierNode(CCondAmp& amplifier) = 0;
    virtual void AddChannelNode(CAmpChan& channel) = 0;
    // Deletes the node of an amplifier about to be destroyed, with its channels' nodes.
    virtual void DeleteAmplifierNode(CCondAmp& amplifier) = 0;
};

// The amplifier setup and the transducer setup grids.
class AmplifierRows {
public:
    virtual ~AmplifierRows() = default;
    // Inserts the amplifier's 16 rows at row (-1: at the end), sets its first row and its
    // channels' rows, and raises its owner's shown-rows counter by 1.
    virtual void InsertAmplifierRows(CCondAmp& amplifier, int row = -1) = 0;
    // Removes the 16 rows from firstRow on (renumbering the rows after them), sets the
    // amplifier's first row to -1 and lowers its owner's counter by 1; false when no
    // amplifier starts there.
    virtual bool RemoveAmplifierRows(int firstRow) = 0;
    // The grid's column model (the columns dialog edits it).
    virtual window_classes::GridColumnSet& Columns() = 0;
    // After the columns dialog: the grid shows the columns chosen.
    virtual void ApplyColumnChoices() = 0;
    // Deletes all rows and columns, forgets the column descriptors and loads them again from
    // the settings.
    virtual void RebuildColumns() = 0;
};

} // namespace tq::second_setup_program
