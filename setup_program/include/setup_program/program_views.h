#pragma once

// The views the document talks to: the two trees and the three grids, by the operations the
// document calls.

#include "setup_program/amp_grid_list_view.h"
#include "setup_program/file_view.h"
#include "setup_program/item_tree_view.h"
#include "setup_program/items.h"
#include "setup_program/link_view.h"
