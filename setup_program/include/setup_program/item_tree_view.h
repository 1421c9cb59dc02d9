#pragma once

// The tree base both program trees share, under the first program's name (the document finds
// its trees as this class).

#include "setup_program/items.h"

#include "program_core/item_tree_view.h"

namespace tq::setup_program {

using program_core::kStateNotShown;
using program_core::kStateShown;

class CItemTreeView : public program_core::CItemTreeView {
    Q_OBJECT

public:
    using program_core::CItemTreeView::CItemTreeView;
};

} // namespace tq::setup_program
