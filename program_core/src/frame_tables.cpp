/*
 * Supplies the texts, shortcuts and menu trees that a main window is built from. A prompt is one
 * string in two parts, which PromptMessage and PromptTip take apart. The menu functions nest
 * entries by value, with command ids that the caller passes in or the framework defines.
 */
#include "program_core/frame_tables.h"

#include "program_core/framework_ids.h"

#include <map>

namespace tq::program_core {

QString FrameworkPrompt(int id) {
    static const std::map<int, const char*> prompts{
        {ID_EDIT_COPY, "Copy the visible grid to the clipboard\nCopy Grid"},
        {ID_APP_ABOUT, "Display program information and version\nAbout"},
        {ID_APP_EXIT, "Quit the application\nExit"},
        {ID_HELP_FINDER, "List Help topics\nHelp Topics"},
        {ID_HELP, "Display help for the current task\nHelp"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    };
    // An unknown id gives an empty string, and both halves taken from it are empty too.
    const auto found = prompts.find(id);
    return found == prompts.end() ? QString() : QString::fromUtf8(found->second);
}

std::vector<Accelerator> WithFrameworkAccelerators(std::initializer_list<Accelerator> own) {
    std::vector<Accelerator> table{
        {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ID_EDIT_CUT},
        {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT},
        {QKeySequence(Qt::Key_F1), ID_HELP},
        {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
    };
    // The program's own shortcuts are added behind these, with no check for keys that occur twice.
    table.insert(table.end(), own.begin(), own.end());
    return table;
}

// "Quit the application\nExit" gives "Quit the application" here and "Exit" from PromptTip.
// Without a line break the whole text is the message and the tip is empty.
QString PromptMessage(const QString& prompt) {
    return prompt.section(QLatin1Char('\n'), 0, 0);
}
QString PromptTip(const QString& prompt) {
    return prompt.section(QLatin1Char('\n'), 1, 1);
}

QString FormatPortName(int port) {
    return QStringLiteral("COM%1").arg(port);
}

MainMenuEntry MenuItem(const char* text, int id) {
    return {QString::fromUtf8(text), id, {}};
}
// A separator is an entry with nothing filled in.
MainMenuEntry MenuSeparator() {
    return {};
}
// The id 0 is there because a popup runs no command itself; its children do.
MainMenuEntry MenuPopup(const char* text, std::vector<MainMenuEntry> children) {
    return {QString::fromUtf8(text), 0, std::move(children)};
}

// The part after the tab is only shown beside the entry. The keys for new, open and save have to
// come from the caller's own accelerators, as WithFrameworkAccelerators does not add them.
MainMenuEntry FileMenu(int newId, int openId, int saveId, int saveAsId) {
    return MenuPopup("&File",
                     {MenuItem("&New\tCtrl+N", newId), MenuItem("&Open...\tCtrl+O", openId),
                      MenuItem("&Save\tCtrl+S", saveId), MenuItem("Save &As...", saveAsId),
                      MenuSeparator(), MenuItem("E&xit", ID_APP_EXIT)});
}

MainMenuEntry EditMenu() {
    return MenuPopup("&Edit", {MenuItem("&Copy grid\tCtrl+C", ID_EDIT_COPY)});
}

MainMenuEntry ViewMenu(int messageLogId) {
    return MenuPopup("&View", {MenuItem("&Toolbar", ID_VIEW_TOOLBAR),
                               MenuItem("&Status Bar", ID_VIEW_STATUS_BAR), MenuSeparator(),
                               MenuItem("Message Log", messageLogId)});
}

} // namespace tq::program_core
