/*
 * Keeps the main frame's menu, tool bar, accelerators and prompts as tables that are built on
 * first use and then live until the program ends, so the references and spans handed out stay
 * valid. Command ids tie the tables together: a button, a menu item, a key and a prompt with the
 * same id belong to one command. The pane functions keep no state and derive the status bar's text
 * and icon from the count passed in.
 */
#include "second_setup_program/frame_tables.h"

#include "second_setup_program/frame_ids.h"

#include <array>
#include <map>

namespace tq::second_setup_program {

using namespace frame_ids;

using program_core::MenuItem;
using program_core::MenuPopup;
using program_core::MenuSeparator;

// The letter after an ampersand is the item's mnemonic. The letters differ within each pop-up
// spelled out here, so a new item needs one not yet taken: the Data pop-up already uses S, O and
// T.
const std::vector<MainMenuEntry>& MainMenu() {
    static const std::vector<MainMenuEntry> menu{
        program_core::FileMenu(ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS),
        program_core::EditMenu(),
        program_core::ViewMenu(ID_SHOW_MESSAGE_LOG),
        MenuPopup("&Ports", {MenuItem("&Add", ID_PORTS_ADD), MenuSeparator(),
                             MenuItem("&Rescan all", ID_RESCAN_ALL)}),
        MenuPopup("&Data",
                  {MenuItem("&Send Changed Params", ID_SEND_CHANGED_PARAMS), MenuSeparator(),
                   MenuItem("Reset &OVL Indicators", ID_RESET_OVERLOADS), MenuSeparator(),
                   MenuItem("Update &Transducer IDs", ID_UPDATE_TRANSDUCER_IDS)}),
        MenuPopup("&Options", {MenuPopup("&Columns", {MenuItem("&Customise", ID_COLUMNS_CUSTOMISE),
                                                      MenuItem("Factory &Default",
                                                               ID_COLUMNS_FACTORY_DEFAULT)}),
                               MenuItem("Port &Settings", ID_PORT_SETTINGS)}),
        MenuPopup("&Help",
                  {MenuPopup("Quick Reference", {MenuItem("Cell Colours", ID_QUICK_REF_COLOURS)}),
                   MenuSeparator(), MenuItem("&Help Topics", ID_HELP_FINDER), MenuSeparator(),
                   MenuItem("&About ...", ID_APP_ABOUT)}),
    };
    return menu;
}

std::span<const ToolbarButton> ToolbarButtons() {
    using enum ButtonStyle;
    // The length comes from kToolbarButtonCount, and separators count towards it: 13 buttons and 5
    // separators make 18. One row too many does not compile, but one too few compiles and leaves a
    // default entry at the end, so change the constant together with the rows.
    static const std::array<ToolbarButton, kToolbarButtonCount> buttons{{
        {ID_FILE_NEW, 16, Button, 0},
        {ID_FILE_OPEN, 1, Button, 0},
        {ID_FILE_SAVE, 2, Button, 0},
        {ID_SAVE_ALL, 17, Button, 0},
        {0, -1, Separator, 0},
        {ID_ADD_PORTS_BUTTON, 13, DropDown, 0},
        {ID_UPDATE_TRANSDUCER_IDS, 12, Button, 0},
        {0, -1, Separator, 0},
        {ID_RESET_OVERLOADS, 4, Button, 0},
        {0, -1, Separator, 0},
        {ID_RESCAN_ALL, 3, Button, 0},
        {ID_RESCAN_SELECTED, 20, DropDown, 0},
        {0, -1, Separator, 0},
        {ID_SEND_CHANGED_PARAMS, 10, Button, 0},
        {0, -1, Separator, 0},
        {ID_QUICK_REF_COLOURS, 18, Button, 0},
        {ID_APP_ABOUT, 14, Button, 0},
        {ID_HELP, 15, Button, 0},
    }};
    return buttons;
}

std::span<const Accelerator> Accelerators() {
    // Static because the returned span only points into the vector: with a local one it would
    // dangle as soon as the function returned.
    static const std::vector<Accelerator> table = program_core::WithFrameworkAccelerators({
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
        {QKeySequence(Qt::Key_F5), ID_SEND_CHANGED_PARAMS},
    });
    return table;
}

QString CommandPrompt(int id) {
    // The map keeps one entry per id, so a second row for the same id would be dropped without an
    // error.
    static const std::map<int, const char*> prompts{
        {ID_SEND_CHANGED_PARAMS,
         "Send all changed parameters to online Rv40 amplifiers\nSend Params"},
        {ID_UPDATE_TRANSDUCER_IDS,
         "Tell online Rv40 amplifiers to update their Transducer IDs\nUpdate IDs"},
        {ID_RESET_OVERLOADS,
         "Reset the overload indicators of all amplifiers\nReset OVL Indicators"},
        {ID_RESCAN_ALL, "Rescan all active Rv40 ports\nRescan Active Ports"},
        {ID_ADD_PORTS_BUTTON, "Add new active Rv40 port(s)\nAdd Port(s)"},
        {ID_SAVE_ALL, "Save all open data files\nSave All"},
        {ID_FILE_SAVE, "Save the selected data file\nSave"},
        {ID_FILE_SAVE_AS, "Save the selected data file with a new name\nSave As"},
        {ID_QUICK_REF_COLOURS, "Show what the cell colours mean\nCell Colours"},
        {ID_PORTS_ADD, "Select the active Rv40 ports\nAdd Ports"},
        {ID_COLUMNS_CUSTOMISE, "Choose the columns of the grids\nCustomise Columns"},
        {ID_COLUMNS_FACTORY_DEFAULT, "Restore the factory columns of the grids\nFactory Columns"},
        {ID_RESCAN_SELECTED, "Rescan the selected Rv40 port\nRescan Selected Port"},
        {ID_FILE_NEW, "Create a new data file\nNew"},
        {ID_FILE_OPEN, "Open an existing data file\nOpen"},
        {ID_SHOW_MESSAGE_LOG, "Show the message log\nMessage Log"},
        {ID_PORT_SETTINGS, "Set the most amplifiers powered on per port\nPort Settings"},
    };
    // An id without a row here, such as ID_APP_ABOUT, falls back to the framework's prompt.
    const auto found = prompts.find(id);
    return found == prompts.end() ? program_core::FrameworkPrompt(id)
                                  : QString::fromUtf8(found->second);
}

// Zero and negative counts both give a null string, which clears the pane.
QString PendingPaneText(int pending) {
    if (pending < 1) {
        return {};
    }
    if (pending == 1) {
        return QStringLiteral("Working...");
    }
    // The number is shown from 2 upwards: a count of 3 gives "Working. [3]".
    return QStringLiteral("Working. [%1]").arg(pending);
}

// Uses the same limit as the text, below 1, so that icon and text appear and vanish together;
// change both or neither.
int PendingPaneIcon(int pending) {
    return pending < 1 ? 0 : 1;
}

} // namespace tq::second_setup_program
