#pragma once

// The shape of a main frame's resources as data: the main menu, the tool bar buttons and the
// accelerator table. Each program keeps its own tables; the frame base builds from them.

#include <QKeySequence>
#include <QString>

#include <initializer_list>
#include <vector>

namespace tq::program_core {

// One menu entry: a command (text and id), a separator (id 0, no text) or a sub-menu (id 0,
// text, children).
struct MainMenuEntry {
    QString text;
    int id = 0;
    std::vector<MainMenuEntry> children;

    bool IsSeparator() const { return id == 0 && text.isEmpty(); }
    bool IsPopup() const { return id == 0 && !text.isEmpty(); }
};

enum class ButtonStyle { Button, Separator, DropDown, Check };

struct ToolbarButton {
    int id = 0;     // 0 for a separator
    int image = -1; // index in the tool bar picture strip
    ButtonStyle style = ButtonStyle::Button;
    int separatorWidth = 0; // pixels; 0 the default
};

struct Accelerator {
    QKeySequence keys;
    int id = 0;
};

// The prompt ("status bar message\ntool tip") of a framework command (copy, about, exit, help,
// the bars); empty for another.
QString FrameworkPrompt(int id);

// The framework's keys (copy, paste, undo, cut, help, next and previous pane) followed by a
// program's own.
std::vector<Accelerator> WithFrameworkAccelerators(std::initializer_list<Accelerator> own);

// The parts of a command's prompt ("status bar message\ntool tip").
QString PromptMessage(const QString& prompt);
QString PromptTip(const QString& prompt);

// The name of serial port n in menus and lists.
QString FormatPortName(int port);

// Builders for a program's menu table.
MainMenuEntry MenuItem(const char* text, int id);
MainMenuEntry MenuSeparator();
MainMenuEntry MenuPopup(const char* text, std::vector<MainMenuEntry> children);
// The pop-ups both programs have: "&File" (new, open, save, save as, exit), "&Edit" (copy
// grid), "&View" (the bars and the message log).
MainMenuEntry FileMenu(int newId, int openId, int saveId, int saveAsId);
MainMenuEntry EditMenu();
MainMenuEntry ViewMenu(int messageLogId);

} // namespace tq::program_core
