#include "frame/frame_tables.h"

#include "frame/frame_ids.h"

#include <array>
#include <map>

namespace tq::setup_program::frame {

namespace {

MenuEntry Item(const char* text, int id) {
    return {QString::fromUtf8(text), id, {}};
}
MenuEntry Separator() {
    return {};
}
MenuEntry Popup(const char* text, std::vector<MenuEntry> children) {
    return {QString::fromUtf8(text), 0, std::move(children)};
}

} // namespace

const std::vector<MenuEntry>& MainMenu() {
    static const std::vector<MenuEntry> menu{
        Popup("&File", {Item("&New\tCtrl+N", ID_FILE_NEW), Item("&Open...\tCtrl+O", ID_FILE_OPEN),
                        Item("&Save\tCtrl+S", ID_FILE_SAVE), Item("Save &As...", ID_FILE_SAVE_AS),
                        Separator(), Item("E&xit", ID_APP_EXIT)}),
        Popup("&Edit", {Item("&Copy grid\tCtrl+C", ID_EDIT_COPY)}),
        Popup("&View", {Item("&Toolbar", ID_VIEW_TOOLBAR), Item("&Status Bar", ID_VIEW_STATUS_BAR),
                        Separator(), Item("Message Log", ID_MESSAGE_LOG)}),
        Popup("&Ports",
              {Item("&Add", ID_PORTS_ADD), Separator(), Item("&Rescan all", ID_RESCAN_ALL),
               Separator(), Item("Set Amps Display &Contrast", ID_DISPLAY_CONTRAST)}),
        Popup("&Data", {Item("&Send Changed Params", ID_SEND_CHANGED_PARAMS), Separator(),
                        Item("&Monitoring", ID_MONITORING),
                        Item("Reset &Peak Hold Bars", ID_RESET_PEAK_HOLD),
                        Item("Reset &OVL Indicators", ID_RESET_OVERLOADS), Separator(),
                        Item("Update &Transducer IDs", ID_UPDATE_TRANSDUCER_IDS)}),
        Popup("&Options", {Popup("&Columns", {Item("&Customise", ID_COLUMNS_CUSTOMISE),
                                              Item("Factory &Default", ID_COLUMNS_FACTORY)}),
                           Item("&MRT", ID_MRT_OPTIONS)}),
        Popup("&Help", {Popup("Quick Reference", {Item("Cell Colours", ID_QUICK_REF_COLOURS),
                                                  Item("OVL Indicators", ID_QUICK_REF_OVERLOADS)}),
                        Separator(), Item("&Help Topics", ID_HELP_FINDER), Separator(),
                        Item("&About ...", ID_APP_ABOUT)}),
    };
    return menu;
}

std::span<const ToolbarButton> ToolbarButtons() {
    using enum ButtonStyle;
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
    static const std::array<Accelerator, 17> table{{
        {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
        {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ID_EDIT_CUT},
        {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT},
        {QKeySequence(Qt::Key_F1), ID_HELP},
        {QKeySequence(Qt::Key_F5), ID_SEND_CHANGED_PARAMS},
        {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
        {QKeySequence(Qt::Key_F7), ID_CONTINUE_CIC},
        {QKeySequence(Qt::Key_F8), ID_CANCEL_CIC},
    }};
    return table;
}

QString CommandPrompt(int id) {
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
        {ID_EDIT_COPY, "Copy the visible grid to the clipboard\nCopy Grid"},
        {ID_APP_ABOUT, "Display program information and version\nAbout"},
        {ID_APP_EXIT, "Quit the application\nExit"},
        {ID_HELP_FINDER, "List Help topics\nHelp Topics"},
        {ID_HELP, "Display help for the current task\nHelp"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    };
    const auto found = prompts.find(id);
    return found == prompts.end() ? QString() : QString::fromUtf8(found->second);
}

QString PromptMessage(const QString& prompt) {
    return prompt.section(QLatin1Char('\n'), 0, 0);
}
QString PromptTip(const QString& prompt) {
    return prompt.section(QLatin1Char('\n'), 1, 1);
}

QString FormatPortName(int port) {
    return QStringLiteral("COM%1").arg(port);
}

} // namespace tq::setup_program::frame
