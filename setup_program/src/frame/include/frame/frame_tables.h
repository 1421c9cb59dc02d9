#pragma once

// The main frame's resources as data: the main menu, the tool bar buttons, the accelerator
// table and the command prompts. The frame is built from these tables.

#include <QKeySequence>
#include <QString>

#include <span>
#include <vector>

namespace tq::setup_program::frame {

// One menu entry: a command (text and id), a separator (id 0, no text) or a sub-menu (id 0,
// text, children).
struct MenuEntry {
    QString text;
    int id = 0;
    std::vector<MenuEntry> children;

    bool IsSeparator() const { return id == 0 && text.isEmpty(); }
    bool IsPopup() const { return id == 0 && !text.isEmpty(); }
};

// The main menu: one pop-up per top-level entry.
const std::vector<MenuEntry>& MainMenu();

enum class ButtonStyle { Button, Separator, DropDown, Check };

struct ToolbarButton {
    int id = 0;     // 0 for a separator
    int image = -1; // index in the tool bar picture strip
    ButtonStyle style = ButtonStyle::Button;
    int separatorWidth = 0; // pixels; 0 the default
};

inline constexpr int kToolbarButtonCount = 29;
std::span<const ToolbarButton> ToolbarButtons();

// The pictures a check button shows while it is off and while it is on.
inline constexpr int kMonitoringImageOff = 6;
inline constexpr int kMonitoringImageOn = 7;
inline constexpr int kBacklightImageOff = 8;
inline constexpr int kBacklightImageOn = 9;

struct Accelerator {
    QKeySequence keys;
    int id = 0;
};
std::span<const Accelerator> Accelerators();

// The command's string table entry: the status bar prompt, a line feed, the tool tip. Empty
// for a command without one.
QString CommandPrompt(int id);
// The parts of a prompt.
QString PromptMessage(const QString& prompt);
QString PromptTip(const QString& prompt);

// The name of serial port n in menus and lists.
QString FormatPortName(int port);

} // namespace tq::setup_program::frame
