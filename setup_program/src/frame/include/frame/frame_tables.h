#pragma once

// The main frame's resources as data: the main menu, the tool bar buttons, the accelerator
// table and the command prompts. The frame is built from these tables.

#include "program_core/frame_tables.h"

#include <QString>

#include <span>
#include <vector>

namespace tq::setup_program::frame {

using program_core::Accelerator;
using program_core::ButtonStyle;
using program_core::FormatPortName;
using MenuEntry = program_core::MainMenuEntry;
using program_core::PromptMessage;
using program_core::PromptTip;
using program_core::ToolbarButton;

// The main menu: one pop-up per top-level entry.
const std::vector<MenuEntry>& MainMenu();

inline constexpr int kToolbarButtonCount = 29;
std::span<const ToolbarButton> ToolbarButtons();

// The pictures a check button shows while it is off and while it is on.
inline constexpr int kMonitoringImageOff = 6;
inline constexpr int kMonitoringImageOn = 7;
inline constexpr int kBacklightImageOff = 8;
inline constexpr int kBacklightImageOn = 9;

std::span<const Accelerator> Accelerators();

// The command's string table entry: the status bar prompt, a line feed, the tool tip. Empty
// for a command without one.
QString CommandPrompt(int id);

} // namespace tq::setup_program::frame
