#pragma once

// The second program's main frame resources as data: the main menu, the tool bar buttons, the
// accelerator table, the command prompts and the pending-operation pane's texts.

#include "program_core/frame_tables.h"

#include <QString>

#include <span>
#include <vector>

namespace tq::second_setup_program {

using program_core::Accelerator;
using program_core::ButtonStyle;
using program_core::MainMenuEntry;
using program_core::ToolbarButton;

// The main menu: one pop-up per top-level entry.
const std::vector<MainMenuEntry>& MainMenu();

inline constexpr int kToolbarButtonCount = 18;
std::span<const ToolbarButton> ToolbarButtons();

std::span<const Accelerator> Accelerators();

// The command's prompt: the status bar message, a line feed, the tool tip. Empty for a command
// without one.
QString CommandPrompt(int id);

// The pending-operation pane for a count of pending operations: empty with icon 0 below 1,
// "Working..." for 1, "Working. [n]" above, with icon 1.
QString PendingPaneText(int pending);
int PendingPaneIcon(int pending);

} // namespace tq::second_setup_program
