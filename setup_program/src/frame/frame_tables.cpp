/*
 * Holds the main frame's menu, toolbar, shortcuts and prompt texts as tables. The command id is
 * the link between them: ID_RESCAN_ALL, for instance, stands in a menu, on a toolbar button and
 * among the prompts, so a new command needs its id in each table where it should appear. The
 * tables are function statics, built on first use, so the references and spans handed out stay
 * valid for the rest of the run. Prompts are instead looked up one at a time and returned as
 * strings.
 */
#include "frame/frame_tables.h"

#include "frame/frame_ids.h"

#include <array>
#include <map>

namespace tq::setup_program::frame {

using program_core::MenuItem;
using program_core::MenuPopup;
using program_core::MenuSeparator;

const std::vector<MenuEntry>& MainMenu() {
    // The first three popups come from program_core; the ids passed in tie their entries to this
    // frame's commands. An & in a label marks the letter that follows it as the keyboard mnemonic.
    static const std::vector<MenuEntry> menu{
        program_core::FileMenu(ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS),
        program_core::EditMenu(),
        program_core::ViewMenu(ID_MESSAGE_LOG),
        MenuPopup("&Ports", {MenuItem("&Add", ID_PORTS_ADD), MenuSeparator(),
                             MenuItem("&Rescan all", ID_RESCAN_ALL), MenuSeparator(),
                             MenuItem("Set Amps Display &Contrast", ID_DISPLAY_CONTRAST)}),
        MenuPopup("&Data", {MenuItem("&Send Changed Params", ID_SEND_CHANGED_PARAMS),
                            MenuSeparator(), MenuItem("&Monitoring", ID_MONITORING),
                            MenuItem("Reset &Peak Hold Bars", ID_RESET_PEAK_HOLD),
                            MenuItem("Reset &OVL Indicators", ID_RESET_OVERLOADS), MenuSeparator(),
                            MenuItem("Update &Transducer IDs", ID_UPDATE_TRANSDUCER_IDS)}),
        MenuPopup("&Options",
                  {MenuPopup("&Columns", {MenuItem("&Customise", ID_COLUMNS_CUSTOMISE),
                                          MenuItem("Factory &Default", ID_COLUMNS_FACTORY)}),
                   MenuItem("&MRT", ID_MRT_OPTIONS)}),
        MenuPopup("&Help", {MenuPopup("Quick Reference",
                                      {MenuItem("Cell Colours", ID_QUICK_REF_COLOURS),
                                       MenuItem("OVL Indicators", ID_QUICK_REF_OVERLOADS)}),
                            MenuSeparator(), MenuItem("&Help Topics", ID_HELP_FINDER),
                            MenuSeparator(), MenuItem("&About ...", ID_APP_ABOUT)}),
    };
    return menu;
}

std::span<const ToolbarButton> ToolbarButtons() {
    using enum ButtonStyle;
    // A row holds the command id, the image number, the style and a last number that is 6 for the
    // first separator and 0 elsewhere. Separators have id 0 and image -1, as they run no command
    // and show no picture. The image number does not follow the button's place: the first button
    // uses image 16, the second image 1. The row count is tied to kToolbarButtonCount: extra rows
    // do not compile, and missing ones would be zero-filled entries at the end, so change both
    // together.
    static const std::array<ToolbarButton, kToolbarButtonCount> buttons{{
        {ID_FILE_NEW, 16, Button, 0},
        {ID_FILE_OPEN, 1, Button, 0},
        {ID_FILE_SAVE, 2, Button, 0},
        {ID_SAVE_ALL, 17, Button, 0},
        {0, -1, Separator, 6},
        {ID_ADD_PORTS_BUTTON, 13, DropDown, 0},
        {ID_UPDATE_TRANSDUCER_IDS, 12, Button, 0},
        {0, -1, Separator, 0},
        {ID_MONITORING, kMonitoringImageOff, Check, 0},
        {ID_RESET_PEAK_HOLD, 5, Button, 0},
        {ID_RESET_OVERLOADS, 4, Button, 0},
        {0, -1, Separator, 0},
        {ID_RESCAN_ALL, 3, Button, 0},
        {ID_RESCAN_SELECTED, 20, DropDown, 0},
        {ID_TOGGLE_BACKLIGHTS, kBacklightImageOff, Check, 0},
        {0, -1, Separator, 0},
        {ID_SEND_CHANGED_PARAMS, 10, Button, 0},
        {0, -1, Separator, 0},
        {ID_PERFORM_MRT, 21, Button, 0},
        {ID_COPY_MRT_RESULTS, 25, Button, 0},
        {0, -1, Separator, 0},
        {ID_PERFORM_CIC, 22, Button, 0},
        {ID_CONTINUE_CIC, 23, Button, 0},
        {ID_CANCEL_CIC, 24, Button, 0},
        {0, -1, Separator, 0},
        {ID_QUICK_REF_COLOURS, 18, Button, 0},
        {ID_QUICK_REF_OVERLOADS, 19, Button, 0},
        {ID_APP_ABOUT, 14, Button, 0},
        {ID_HELP, 15, Button, 0},
    }};
    return buttons;
}

std::span<const Accelerator> Accelerators() {
    // Only this program's own shortcuts are listed; WithFrameworkAccelerators takes them and
    // returns the table to use. F5, F7 and F8 carry the same ids as toolbar buttons, so key and
    // button run the same command.
    static const std::vector<Accelerator> table = program_core::WithFrameworkAccelerators({
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
        {QKeySequence(Qt::Key_F5), ID_SEND_CHANGED_PARAMS},
        {QKeySequence(Qt::Key_F7), ID_CONTINUE_CIC},
        {QKeySequence(Qt::Key_F8), ID_CANCEL_CIC},
    });
    return table;
}

QString CommandPrompt(int id) {
    // A text has two parts split by a newline, a full description and a short name: ID_RESCAN_ALL
    // has "Rescan all active Zelka ports" and "Rescan Active Ports". The string is returned whole,
    // so splitting it is left to the caller.
    static const std::map<int, const char*> prompts{
        {ID_SEND_CHANGED_PARAMS,
         "Send all changed parameters to online Zelka amplifiers\nSend Params"},
        {ID_UPDATE_TRANSDUCER_IDS,
         "Tell online Zelka amplifiers to update their Tranducer IDs\nUpdate IDs"},
        {ID_RESET_PEAK_HOLD,
         "Reset the peak hold bars of all monitored amplifiers\nReset Peak Hold"},
        {ID_RESET_OVERLOADS,
         "Reset the overload indicators of all monitored amplifiers\nReset OVL Indicators"},
        {ID_RESCAN_ALL, "Rescan all active Zelka ports\nRescan Active Ports"},
        {ID_TOGGLE_BACKLIGHTS,
         "Switch the backlights of all amplifiers on or off\nToggle Backlights"},
        {ID_MONITORING, "Start or stop monitoring all amplifiers\nMonitoring"},
        {ID_ADD_PORTS_BUTTON, "Add new active Zelka port(s)\nAdd Port(s)"},
        {ID_SAVE_ALL, "Save all open setup files\nSave All"},
        {ID_FILE_SAVE, "Save the selected setup file\nSave"},
        {ID_FILE_SAVE_AS, "Save the selected setup file with a new name\nSave As"},
        {ID_QUICK_REF_COLOURS, "Show what the cell colours mean\nCell Colours"},
        {ID_QUICK_REF_OVERLOADS, "Show the positions of the overload indicators\nOVL Indicators"},
        {ID_PORTS_ADD, "Select the active Zelka ports\nAdd Ports"},
        {ID_COLUMNS_CUSTOMISE, "Choose the columns of the grids\nCustomise Columns"},
        {ID_COLUMNS_FACTORY, "Restore the factory columns of the grids\nFactory Columns"},
        {ID_RESCAN_SELECTED, "Rescan the selected Zelka port\nRescan Selected Port"},
        {ID_FILE_NEW, "Create a new setup file\nNew"},
        {ID_FILE_OPEN, "Open an existing setup file\nOpen"},
        {ID_MESSAGE_LOG, "Show the message log\nMessage Log"},
        {ID_PERFORM_MRT, "Perform a mounted-resonance test\nMounted-Resonance Test"},
        {ID_PERFORM_CIC, "Perform a charge-injection calibration\nCharge-Injection Calibration"},
        {ID_CONTINUE_CIC, "Continue the charge-injection calibration\nContinue Calibration"},
        {ID_CANCEL_CIC, "Cancel the charge-injection calibration\nCancel Calibration"},
        {ID_COPY_MRT_RESULTS, "Copy the measured resonance frequencies\nCopy Resonance Results"},
        {ID_DISPLAY_CONTRAST, "Set the display contrast of all amplifiers\nDisplay Contrast"},
        {ID_MRT_OPTIONS, "Set the options of the mounted-resonance test\nMRT Options"},
    };
    // An id without an entry, such as ID_APP_ABOUT, gets its text from FrameworkPrompt, and an
    // entry here takes precedence over the framework's for the same id.
    const auto found = prompts.find(id);
    return found == prompts.end() ? program_core::FrameworkPrompt(id)
                                  : QString::fromUtf8(found->second);
}

} // namespace tq::setup_program::frame
