/*
 * Ties the link tree to the document. The constructor registers a handler for each pop-up command,
 * and most of these pass the command id straight on to the document; store and recall first turn
 * the id into a setup number. The update handlers read the selected tree item and the document's
 * state to enable or check the entries which the menu builders create. Ids are the only link
 * between builders, update handlers and command handlers, so a new entry has to be added in each
 * place.
 */
#include "setup_program/link_view.h"

#include "setup_program/program_views.h"
#include "setup_program/zelka_vrp_doc.h"

#include "frame/main_frame.h"
#include "window_classes/command_router.h"

#include <QAbstractItemView>
#include <QMenu>

#include <algorithm>

namespace tq::setup_program {

using window_classes::CCmdUI;
using window_classes::CTreeCtrlEx;

namespace {

// The commands of the three pop-ups that the document carries out.
constexpr int kDocumentCommands[] = {
    ID_SHOW_ALL_AMPS,
    ID_HIDE_ALL_AMPS,
    ID_ROOT_TOGGLE_BACKLIGHTS,
    ID_ROOT_DISPLAY_CONTRAST,
    ID_ROOT_MONITORING,
    ID_ROOT_RESCAN_ALL,
    ID_SHOW_PORT_AMPS,
    ID_HIDE_PORT_AMPS,
    ID_PORT_RESCAN,
    ID_SHOW_AMP,
    ID_HIDE_AMP,
    ID_AMP_MONITORING,
    ID_AMP_BACKLIGHT,
};

// The setup loops in BuildAmplifierMenu derive ids by offset from the first one, so this count has
// to agree with the id ranges in RegisterCommands.
constexpr int kSetups = 5;

using program_core::AddMenuEntry;

} // namespace

CTQZelkaVRPLinkView::CTQZelkaVRPLinkView(window_classes::CDocument* document, QWidget* parent)
    : CPortTreeView(document, parent) {
    SetOverlayImages({5, 2, 10, 28});
    RegisterCommands();
}

CTQZelkaVRPLinkView::~CTQZelkaVRPLinkView() = default;

void CTQZelkaVRPLinkView::OnInitialUpdate() {
    CPortTreeView::OnInitialUpdate();
    // In the main frame the "Add Port" entries are the frame's port list and the chosen
    // commands take the frame's route.
    if (auto* mainFrame = qobject_cast<frame::CMainFrame*>(window())) {
        // The port source and the router are filled in only when absent, so whatever was set
        // before the initial update stays in force.
        if (!HasSerialPorts()) {
            // The callback may outlive the frame. QPointer turns null when the frame is destroyed,
            // and the list is then empty instead of being read through a dangling pointer.
            SetSerialPorts([mainFrame = QPointer<frame::CMainFrame>(mainFrame)] {
                return mainFrame != nullptr ? mainFrame->GetSerialPorts() : std::vector<int>{};
            });
        }
        if (GetCommandRouter() == nullptr) {
            SetCommandRouter(&mainFrame->Router());
        }
    }
}

// Overload takes precedence over offline: an overloaded channel returns early with its overlay
// set, and the offline test is reached only without an overload. A channel that has no node in
// this tree is ignored.
void CTQZelkaVRPLinkView::SetChannelOverlay(CAmpChan& channel) {
    QTreeWidgetItem* node = OwnNode(channel);
    if (node == nullptr) {
        return;
    }
    CTreeCtrlEx* tree = GetTreeCtrl();
    if (channel.m_bOverload) {
        tree->SetItemOverlay(node, kOverlayChannelOverload);
        // The parent is opened and the channel scrolled to, so an overload shows up even inside a
        // collapsed amplifier.
        if (node->parent() != nullptr) {
            node->parent()->setExpanded(true);
        }
        tree->scrollToItem(node);
        return;
    }
    // A channel of an offline amplifier stays crossed out when its overload goes (the reset
    // of the overload indicators sends this hint for every channel).
    const auto* amplifier = dynamic_cast<const CCondAmp*>(channel.m_pParent);
    // A parent that is not a CCondAmp makes the cast null and counts as not offline, so the
    // overlay is cleared with 0.
    const bool offline = amplifier != nullptr && amplifier->m_nKind == ITEM_OFFLINE;
    tree->SetItemOverlay(node, offline ? kOverlayChannelOffline : 0);
}

void CTQZelkaVRPLinkView::RefreshGrids(CCondAmp& amplifier) {
    CTQZelkaVRPDoc* doc = Doc();
    if (doc == nullptr) {
        return;
    }
    // A grid that is not open, or a view of another class, gives a null cast and is passed over.
    for (const int kind : {kAmpSetupView, kTranSetupView, kTestSetupView}) {
        if (auto* grid = dynamic_cast<CAmpGridListView*>(doc->FindView(kind))) {
            grid->GetListCtrl().RefreshAmplifierRows(amplifier);
        }
    }
}

// Nodes.

QString CTQZelkaVRPLinkView::AmplifierText(const CCondAmp& amplifier) const {
    // The serial number is asked from the model each time. Without a model, or when the call
    // fails, the stored name is used, so the node still gets a text.
    LONG serial = 0;
    if (amplifier.m_pAmplifier && SUCCEEDED(amplifier.m_pAmplifier->get_Serial(&serial))) {
        return QString::number(serial);
    }
    return amplifier.m_strName;
}

bool CTQZelkaVRPLinkView::IsOffline(const CCondAmp& amplifier) const {
    return amplifier.m_nKind == ITEM_OFFLINE;
}

// Commands.

void CTQZelkaVRPLinkView::RegisterCommands() {
    // The handler captures only the id and looks the document up when the command runs, so a
    // missing document makes the command do nothing.
    for (const int id : kDocumentCommands) {
        OnCommand(id, [this, id] {
            if (CTQZelkaVRPDoc* doc = Doc()) {
                doc->ExecuteCommand(id);
            }
        });
    }
    // The handlers subtract the first id of the range, so the setup ids must be consecutive. The
    // recall range also takes in the factory id at its end.
    OnCommandRange(ID_STORE_SETUP_1, ID_STORE_SETUP_5, [this](int id) { OnStoreSetup(id); });
    OnCommandRange(ID_RECALL_SETUP_1, ID_RECALL_FACTORY, [this](int id) { OnRecallSetup(id); });

    // One update handler serves a whole menu and tells the entries apart by ui.GetID().
    const auto amplifierMenu = [this](CCmdUI& ui) { UpdateAmplifierMenu(ui); };
    for (const int id : {ID_SHOW_AMP, ID_HIDE_AMP, ID_AMP_MONITORING, ID_AMP_BACKLIGHT}) {
        OnUpdateCommandUI(id, amplifierMenu);
    }
    const auto portMenu = [this](CCmdUI& ui) { UpdatePortMenu(ui); };
    for (const int id : std::initializer_list<int>{ID_SEND_PORT_CHANGES, ID_SHOW_PORT_AMPS,
                                                   ID_HIDE_PORT_AMPS, ID_PORT_RESCAN}) {
        OnUpdateCommandUI(id, portMenu);
    }
    const auto rootMenu = [this](CCmdUI& ui) { UpdateRootMenu(ui); };
    for (const int id : {ID_SHOW_ALL_AMPS, ID_HIDE_ALL_AMPS, ID_ROOT_MONITORING, ID_ROOT_RESCAN_ALL,
                         ID_ROOT_TOGGLE_BACKLIGHTS, ID_ROOT_DISPLAY_CONTRAST}) {
        OnUpdateCommandUI(id, rootMenu);
    }
}

void CTQZelkaVRPLinkView::OnStoreSetup(int id) {
    if (CTQZelkaVRPDoc* doc = Doc()) {
        // Turns the id into a setup number counted from 1: ID_STORE_SETUP_1 + 2 stores setup 3.
        doc->Guarded([doc, id] { doc->StoreSetup(id - ID_STORE_SETUP_1 + 1); });
    }
}

void CTQZelkaVRPLinkView::OnRecallSetup(int id) {
    CTQZelkaVRPDoc* doc = Doc();
    if (doc == nullptr) {
        return;
    }
    doc->Guarded([doc, id] {
        // The factory id arrives through the same range, so it must be singled out before the
        // subtraction, which would make an ordinary setup number of it.
        if (id == ID_RECALL_FACTORY) {
            doc->RecallFactorySetup();
        } else {
            doc->RecallSetup(id - ID_RECALL_SETUP_1 + 1);
        }
    });
}

// Menus.

void CTQZelkaVRPLinkView::UpdateAmplifierMenu(CCmdUI& ui) const {
    // When a port, a channel or nothing is selected the cast gives null and the entry is disabled.
    auto* amplifier = dynamic_cast<CCondAmp*>(GetSelectedItem());
    CTQZelkaVRPDoc* doc = Doc();
    if (amplifier == nullptr || doc == nullptr) {
        ui.Enable(false);
        return;
    }
    // A first row of -1 means the amplifier has no grid rows, so exactly one of Show and Hide is
    // enabled.
    const bool shown = amplifier->m_nFirstRow != -1;
    switch (ui.GetID()) {
    case ID_SHOW_AMP:
        ui.Enable(!shown);
        break;
    case ID_HIDE_AMP:
        ui.Enable(shown);
        break;
    case ID_AMP_MONITORING:
        ui.SetCheck(doc->IsAmplifierMonitoring() ? 1 : 0);
        break;
    case ID_AMP_BACKLIGHT:
        ui.SetCheck(doc->IsAmplifierBacklightOn() ? 1 : 0);
        break;
    default:
        break;
    }
}

void CTQZelkaVRPLinkView::UpdatePortMenu(CCmdUI& ui) const {
    auto* port = dynamic_cast<CComPort*>(GetSelectedItem());
    CTQZelkaVRPDoc* doc = Doc();
    if (port == nullptr || doc == nullptr) {
        ui.Enable(false);
        return;
    }
    const int amplifiers = static_cast<int>(port->m_Amplifiers.size());
    // The shown counter counts each shown amplifier once per grid; the items say it directly.
    const auto shown = std::count_if(port->m_Amplifiers.begin(), port->m_Amplifiers.end(),
                                     [](const CCondAmp* amp) { return amp->m_nFirstRow != -1; });
    // With three amplifiers of which one is shown, Show and Hide are both enabled; with all three
    // shown only Hide is. A port without amplifiers disables Send, Show and Hide, since both
    // counts are 0.
    switch (ui.GetID()) {
    case ID_SEND_PORT_CHANGES:
        ui.Enable(amplifiers > 0);
        break;
    case ID_SHOW_PORT_AMPS:
        ui.Enable(shown < amplifiers);
        break;
    case ID_HIDE_PORT_AMPS:
        ui.Enable(shown > 0);
        break;
    case ID_PORT_RESCAN:
        // Beyond the completed scan only this port has to be idle; a probe on another port does
        // not block the entry.
        ui.Enable(doc->IsScanComplete() && !doc->IsPortProbing(port->m_nPortNumber));
        break;
    default:
        break;
    }
}

void CTQZelkaVRPLinkView::UpdateRootMenu(CCmdUI& ui) const {
    CTQZelkaVRPDoc* doc = Doc();
    if (doc == nullptr) {
        ui.Enable(false);
        return;
    }
    const bool complete = doc->IsScanComplete();
    // This is the default for all root entries. The cases below narrow it or add a check mark, and
    // the contrast entry relies on it alone.
    ui.Enable(complete);
    switch (ui.GetID()) {
    case ID_SHOW_ALL_AMPS:
        ui.Enable(complete && doc->GetShownAmplifierCount() < doc->GetAmplifierCount());
        break;
    case ID_HIDE_ALL_AMPS:
        ui.Enable(complete && doc->GetShownAmplifierCount() > 0);
        break;
    case ID_ROOT_MONITORING:
        ui.SetCheck(doc->IsMonitoringAll() ? 1 : 0);
        break;
    case ID_ROOT_RESCAN_ALL:
        ui.Enable(complete && doc->m_ProbingPorts.empty());
        // Rescanning everything needs all ports idle, unlike the rescan of a single port.
        break;
    case ID_ROOT_TOGGLE_BACKLIGHTS:
        // Until the scan is complete the entry stays unchecked, whatever the backlight flag says.
        ui.SetCheck(complete && doc->IsBacklightAll() ? 1 : 0);
        break;
    default:
        break;
    }
}

// The caller owns the menu although the view is its Qt parent: deleting the menu first detaches it
// from the view, so it must go before the view does. The two submenus belong to the menu and go
// with it.
std::unique_ptr<QMenu> CTQZelkaVRPLinkView::BuildAmplifierMenu() {
    auto menu = std::make_unique<QMenu>(QStringLiteral("Unit"), this);
    AddMenuEntry(*menu, QStringLiteral("&Show Amp Data"), ID_SHOW_AMP);
    AddMenuEntry(*menu, QStringLiteral("&Hide Amp Data"), ID_HIDE_AMP);
    menu->addSeparator();
    AddMenuEntry(*menu, QStringLiteral("&Monitoring"), ID_AMP_MONITORING);
    AddMenuEntry(*menu, QStringLiteral("&Backlight"), ID_AMP_BACKLIGHT);
    menu->addSeparator();
    QMenu* store = menu->addMenu(QStringLiteral("Store Setup"));
    QMenu* recall = menu->addMenu(QStringLiteral("Recall Setup"));
    // Setup 3 gets ID_STORE_SETUP_1 + 2, which OnStoreSetup turns back into 3.
    for (int setup = 1; setup <= kSetups; ++setup) {
        AddMenuEntry(*store, QString::number(setup), ID_STORE_SETUP_1 + setup - 1);
        AddMenuEntry(*recall, QString::number(setup), ID_RECALL_SETUP_1 + setup - 1);
    }
    menu->addSeparator();
    AddMenuEntry(*menu, QStringLiteral("Factory"), ID_RECALL_FACTORY);
    return menu;
}

std::unique_ptr<QMenu> CTQZelkaVRPLinkView::BuildPortMenu() {
    auto menu = std::make_unique<QMenu>(QStringLiteral("COMPort"), this);
    AddMenuEntry(*menu, QStringLiteral("Send Changed &Params"), ID_SEND_PORT_CHANGES);
    menu->addSeparator();
    AddMenuEntry(*menu, QStringLiteral("&Show All Amp Data"), ID_SHOW_PORT_AMPS);
    AddMenuEntry(*menu, QStringLiteral("&Hide All Amp Data"), ID_HIDE_PORT_AMPS);
    menu->addSeparator();
    AddMenuEntry(*menu, QStringLiteral("Resca&n"), ID_PORT_RESCAN);
    return menu;
}

// Only appends to a menu the caller supplies; UpdateRootMenu decides the state of these entries.
void CTQZelkaVRPLinkView::AddRootEntries(QMenu& menu) {
    AddMenuEntry(menu, QStringLiteral("&Show All Amp Data"), ID_SHOW_ALL_AMPS);
    AddMenuEntry(menu, QStringLiteral("&Hide All Amp Data"), ID_HIDE_ALL_AMPS);
    menu.addSeparator();
    AddMenuEntry(menu, QStringLiteral("Toggle &Monitoring"), ID_ROOT_MONITORING);
    AddMenuEntry(menu, QStringLiteral("&Rescan all"), ID_ROOT_RESCAN_ALL);
    menu.addSeparator();
    AddMenuEntry(menu, QStringLiteral("Toggle Amp &Backlights"), ID_ROOT_TOGGLE_BACKLIGHTS);
    AddMenuEntry(menu, QStringLiteral("Set Amps Display &Contrast"), ID_ROOT_DISPLAY_CONTRAST);
}

} // namespace tq::setup_program
