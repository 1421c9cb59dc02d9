/*
 * Handles the commands, menu states and channel pictures of a tree of ports and amplifiers. The
 * constructor loads the pictures and registers the handlers; after that, control arrives through
 * those handlers and the menu hooks. The amplifier and port handlers start from the tree's current
 * selection, so the node must be selected before its command runs. Changes to the model go through
 * the document, either as a forwarded command id or as a callable handed to its Guarded method.
 * Pending and the document's scan state decide when rescans and the switch-off are offered.
 */
#include "second_setup_program/link_view.h"

#include "second_setup_program/amp_grid_list_view.h"

#include "window_classes/dialog_service.h"

#include "com/bstr.h"
#include "com/variant.h"

#include <QMenu>

namespace tq::second_setup_program {

using program_core::AddMenuEntry;
using window_classes::CCmdUI;

namespace {

// The commands of the pop-ups that the document carries out.
constexpr int kDocumentCommands[] = {ID_SHOW_AMP,
                                     ID_HIDE_AMP,
                                     ID_UPDATE_AMP_TRANSDUCER_IDS,
                                     ID_SHOW_PORT_AMPS,
                                     ID_HIDE_PORT_AMPS,
                                     ID_RECALL_PORT_FACTORY_DEFAULTS,
                                     ID_PORT_RESCAN,
                                     ID_UPDATE_PORT_TRANSDUCER_IDS,
                                     ID_SHUT_DOWN_AMPS,
                                     ID_SHOW_ALL_AMPS,
                                     ID_HIDE_ALL_AMPS,
                                     ID_ROOT_RESCAN_ALL};

// The texts of the tacho output's value: off, on.
constexpr std::u16string_view kTachoOff = u"OF";
// The texts are compared whole, not by prefix, so "OF" does not count as on although it begins
// with "O".
constexpr std::u16string_view kTachoOn = u"O";
constexpr std::u16string_view kModeDisabled = u"MODE_DI";

// A parameter's value as its text ("" when it has none or cannot be read).
std::u16string ValueText(rv40data::IParameter* parameter) {
    // The empty text covers a null parameter, a failed read and a value that is not a string.
    // Callers can therefore compare the result with a constant directly, and such a value matches
    // none of them.
    Variant value;
    if (parameter == nullptr || FAILED(parameter->get_Value(&value)) || value.vt != VT_BSTR) {
        return {};
    }
    // The text is copied into a string of its own here, because the variant holding it goes out of
    // scope on return.
    return std::u16string(BstrView(value.bstrVal));
}

// The amplifier's model pointer must not be null, as it is dereferenced without a test;
// AfterStates checks it before calling.
std::u16string TachoOf(const CCondAmp& amplifier) {
    ComPtr<rv40data::IParameter> tacho;
    Check(amplifier.m_pAmplifier, amplifier.m_pAmplifier->get_Tacho(tacho.put()));
    return ValueText(tacho.get());
}

} // namespace

CTQZelkaVRPLinkView::CTQZelkaVRPLinkView(window_classes::CDocument* document, QWidget* parent)
    : CPortTreeView(document, parent) {
    // The disabled channel (38) is one of the pictures the grids add to the shared strip.
    AddImages(GridExtraImages());
    // Position 38 exists in the strip after AddImages has run, so this call has to follow it.
    SetOverlayImages({5, 2, 10, 28, 38});
    RegisterCommands();
}

CTQZelkaVRPLinkView::~CTQZelkaVRPLinkView() = default;

// Null when nothing is selected or the selection is another kind of item, which is how the port
// handlers and UpdatePortMenu notice that they do not apply.
CComPort* CTQZelkaVRPLinkView::SelectedPort() const {
    return dynamic_cast<CComPort*>(CItemTreeView::GetSelectedItem());
}

CCondAmp* CTQZelkaVRPLinkView::SelectedAmplifier() const {
    return dynamic_cast<CCondAmp*>(CItemTreeView::GetSelectedItem());
}

// A view without a document counts as having nothing pending, so callers that need a document test
// for it themselves.
bool CTQZelkaVRPLinkView::Pending() const {
    const CTQZelkaVRPDoc* doc = Doc();
    return doc != nullptr && doc->GetPendingOperations() > 0;
}

QString CTQZelkaVRPLinkView::AmplifierText(const CCondAmp& amplifier) const {
    return AmplifierNodeText(amplifier);
}

bool CTQZelkaVRPLinkView::IsOffline(const CCondAmp& amplifier) const {
    return amplifier.m_nKind == ITEM_OFFLINE;
}

// Picks one overlay per channel from the model's current state. An overload outranks a disabled
// mode: a channel that is both shows the overload picture, and the disabled one can appear once
// GetOverload returns 0.
void CTQZelkaVRPLinkView::SetChannelOverlay(CAmpChan& channel) {
    QTreeWidgetItem* node = OwnNode(channel);
    const CCondAmp* amplifier = channel.Amplifier();
    // A channel of an offline amplifier keeps its crossed-out picture.
    if (node == nullptr || amplifier == nullptr || IsOffline(*amplifier) || !channel.m_pAmplifier) {
        return;
    }
    ComPtr<rv40data::IParameter> mode;
    Check(channel.m_pAmplifier, channel.m_pAmplifier->get_Mode(channel.m_nChannel, mode.put()));
    // Stays 0 when neither condition holds, and is still handed to the tree, so a picture from an
    // earlier state does not linger.
    int overlay = 0;
    if (channel.GetOverload() != 0) {
        overlay = kOverlayChannelOverload;
    } else if (ValueText(mode.get()) == kModeDisabled) {
        overlay = kOverlayChannelDisabled;
    }
    GetTreeCtrl()->SetItemOverlay(node, overlay);
}

// Brings the rows of one amplifier up to date in both setup grids. The two views are reached
// differently: one through its list control, the other through the AmplifierRowsRefresh interface.
// A view that is not open matches neither cast and is passed over.
void CTQZelkaVRPLinkView::RefreshGrids(CCondAmp& amplifier) {
    CTQZelkaVRPDoc* doc = Doc();
    if (doc == nullptr) {
        return;
    }
    for (const int kind : {kAmpSetupView, kTranSetupView}) {
        window_classes::CView* view = doc->FindView(kind);
        // A value the model cannot give leaves its cell as it was, as the grids' own updates do.
        try {
            // The try block sits inside the loop, so a model error in the first grid does not keep
            // the second from being refreshed.
            if (auto* grid = dynamic_cast<CAmpGridListView*>(view)) {
                grid->GetListCtrl().RefreshAmplifierRows(amplifier);
            } else if (auto* rows = dynamic_cast<AmplifierRowsRefresh*>(view)) {
                rows->RefreshAmplifierRows(amplifier);
            }
        } catch (const ComError&) {
        }
    }
}

// Commands.

void CTQZelkaVRPLinkView::RegisterCommands() {
    // Each closure keeps its own copy of the id and asks for the document when the command
    // arrives, not now; without a document the command does nothing.
    for (const int id : kDocumentCommands) {
        OnCommand(id, [this, id] {
            if (CTQZelkaVRPDoc* doc = Doc()) {
                doc->ExecuteCommand(id);
            }
        });
    }
    OnCommand(ID_RECALL_FACTORY_DEFAULT, [this] { OnRecallFactoryDefault(); });
    OnCommand(ID_SET_TACHO, [this] { OnSetTacho(); });
    OnCommand(ID_POWER_ON_PORT, [this] { OnPowerOnPort(); });
    // No pop-up offers these; they only say which command came.
    for (const auto& [id, text] :
         {std::pair{ID_CHANNEL_ENABLE_MUX, "Channel Enable MUX"},
          std::pair{ID_CHANNEL_DISABLE_MUX, "Channel Disable MUX"},
          std::pair{ID_CHANNEL_QUERY_TRANSDUCER, "Channel Query Trandsucer"}}) {
        // The text is converted into a string owned by the closure, since the handler runs long
        // after this loop has ended.
        OnCommand(id, [this, message = QString::fromUtf8(text)] {
            window_classes::ShowMessage(this, message, window_classes::MessageIcon::Information);
        });
    }

    // One update function serves a whole menu and tells the entries apart by GetID, so a new entry
    // needs its id in the list here and, unless the default rule suits it, a case in that
    // function.
    const auto amplifierMenu = [this](CCmdUI& ui) { UpdateAmplifierMenu(ui); };
    for (const int id : {ID_SHOW_AMP, ID_HIDE_AMP, ID_UPDATE_AMP_TRANSDUCER_IDS,
                         ID_RECALL_FACTORY_DEFAULT, ID_SET_TACHO}) {
        OnUpdateCommandUI(id, amplifierMenu);
    }
    const auto portMenu = [this](CCmdUI& ui) { UpdatePortMenu(ui); };
    // ID_SEND_PORT_CHANGES gets its enabling here but is not in kDocumentCommands, so this
    // function registers no handler that carries it out.
    for (const int id : {ID_SEND_PORT_CHANGES, ID_SHOW_PORT_AMPS, ID_HIDE_PORT_AMPS,
                         ID_RECALL_PORT_FACTORY_DEFAULTS, ID_PORT_RESCAN,
                         ID_UPDATE_PORT_TRANSDUCER_IDS, ID_SHUT_DOWN_AMPS}) {
        OnUpdateCommandUI(id, portMenu);
    }
    const auto rootMenu = [this](CCmdUI& ui) { UpdateRootMenu(ui); };
    for (const int id : {ID_SHOW_ALL_AMPS, ID_HIDE_ALL_AMPS, ID_ROOT_RESCAN_ALL}) {
        OnUpdateCommandUI(id, rootMenu);
    }
}

void CTQZelkaVRPLinkView::OnRecallFactoryDefault() {
    CCondAmp* amplifier = SelectedAmplifier();
    CTQZelkaVRPDoc* doc = Doc();
    if (amplifier != nullptr && doc != nullptr) {
        // The document counts the recall as pending until the amplifier's read-back.
        doc->Guarded([doc, amplifier] { doc->RecallAmplifierFactorySetup(*amplifier); });
    }
}

void CTQZelkaVRPLinkView::OnSetTacho() {
    CCondAmp* amplifier = SelectedAmplifier();
    CTQZelkaVRPDoc* doc = Doc();
    // The model pointer is tested as well as the selection, because the callable below
    // dereferences it.
    if (amplifier == nullptr || doc == nullptr || !amplifier->m_pAmplifier) {
        return;
    }
    // Toggles: the present value is read first and its opposite written to the same parameter.
    // With "OF" stored, on is false and true is written; with "O" stored, false is written.
    doc->Guarded([amplifier] {
        ComPtr<rv40data::IParameter> tacho;
        Check(amplifier->m_pAmplifier, amplifier->m_pAmplifier->get_Tacho(tacho.put()));
        // The model stores "O" for on and "OF" for off, and takes a boolean.
        const bool on = ValueText(tacho.get()) == kTachoOn;
        Check(tacho, tacho->put_Value(Variant(!on)));
    });
}

void CTQZelkaVRPLinkView::OnPowerOnPort() {
    CComPort* port = SelectedPort();
    CTQZelkaVRPDoc* doc = Doc();
    if (port == nullptr || doc == nullptr || !port->m_pPort) {
        return;
    }
    doc->Guarded([doc, port] {
        // The document's limit of amplifiers per port is passed on, not the number currently
        // known, so amplifiers not yet in the tree are covered too. The call takes a SHORT, hence
        // the cast.
        Check(port->m_pPort, port->m_pPort->PowerOn(static_cast<SHORT>(doc->GetMaxAmpsPerPort())));
    });
}

// Menus.

std::unique_ptr<QMenu> CTQZelkaVRPLinkView::BuildAmplifierMenu() {
    // The menu has the view as its Qt parent and is also owned by the returned pointer. That is no
    // double deletion, since a QObject destroyed first takes itself off its parent's list of
    // children.
    auto menu = std::make_unique<QMenu>(QStringLiteral("Unit"), this);
    AddMenuEntry(*menu, QStringLiteral("&Show Amp Data"), ID_SHOW_AMP);
    AddMenuEntry(*menu, QStringLiteral("&Hide Amp Data"), ID_HIDE_AMP);
    menu->addSeparator();
    // A neutral label to start with; AfterStates replaces it by "Enable Tacho" or "Disable Tacho"
    // once the amplifier's state is read.
    AddMenuEntry(*menu, QStringLiteral("Set Tacho"), ID_SET_TACHO);
    menu->addSeparator();
    AddMenuEntry(*menu, QStringLiteral("Re&call Factory Default"), ID_RECALL_FACTORY_DEFAULT);
    AddMenuEntry(*menu, QStringLiteral("&Update IDs"), ID_UPDATE_AMP_TRANSDUCER_IDS);
    return menu;
}

std::unique_ptr<QMenu> CTQZelkaVRPLinkView::BuildPortMenu() {
    auto menu = std::make_unique<QMenu>(QStringLiteral("COMPort"), this);
    AddMenuEntry(*menu, QStringLiteral("Send Changed &Params"), ID_SEND_PORT_CHANGES);
    menu->addSeparator();
    AddMenuEntry(*menu, QStringLiteral("&Show All Amp Data"), ID_SHOW_PORT_AMPS);
    AddMenuEntry(*menu, QStringLiteral("&Hide All Amp Data"), ID_HIDE_PORT_AMPS);
    menu->addSeparator();
    AddMenuEntry(*menu, QStringLiteral("Re&call Amp. Factory Defaults"),
                 ID_RECALL_PORT_FACTORY_DEFAULTS);
    menu->addSeparator();
    AddMenuEntry(*menu, QStringLiteral("Resca&n (Power On)"), ID_PORT_RESCAN);
    AddMenuEntry(*menu, QStringLiteral("&Update IDs"), ID_UPDATE_PORT_TRANSDUCER_IDS);
    menu->addSeparator();
    AddMenuEntry(*menu, QStringLiteral("Switch O&ff Amps"), ID_SHUT_DOWN_AMPS);
    return menu;
}

// Appends to a menu the caller owns, unlike the two builders above, which create their own.
void CTQZelkaVRPLinkView::AddRootEntries(QMenu& menu) {
    AddMenuEntry(menu, QStringLiteral("&Show All Amp Data"), ID_SHOW_ALL_AMPS);
    AddMenuEntry(menu, QStringLiteral("&Hide All Amp Data"), ID_HIDE_ALL_AMPS);
    menu.addSeparator();
    AddMenuEntry(menu, QStringLiteral("&Rescan all"), ID_ROOT_RESCAN_ALL);
}

void CTQZelkaVRPLinkView::AfterStates(QMenu& menu) {
    const CCondAmp* amplifier = SelectedAmplifier();
    if (amplifier == nullptr || !amplifier->m_pAmplifier) {
        return;
    }
    for (QAction* action : menu.actions()) {
        // The entry is found by the command id kept in the action's data, so its place and its
        // text in the menu may change freely.
        if (action->data().toInt() == ID_SET_TACHO) {
            action->setText(TachoOf(*amplifier) == kTachoOff ? QStringLiteral("Enable Tacho")
                                                             : QStringLiteral("Disable Tacho"));
        }
    }
}

void CTQZelkaVRPLinkView::UpdateAmplifierMenu(CCmdUI& ui) const {
    const CCondAmp* amplifier = SelectedAmplifier();
    if (amplifier == nullptr) {
        ui.Enable(false);
        return;
    }
    // A first row of -1 marks an amplifier that has no rows in the grids. Showing and hiding
    // depend on this alone and stay possible while the amplifier is offline.
    const bool shown = amplifier->m_nFirstRow != -1;
    switch (ui.GetID()) {
    case ID_SHOW_AMP:
        ui.Enable(!shown);
        break;
    case ID_HIDE_AMP:
        ui.Enable(shown);
        break;
    default:
        // Covers the tacho, the factory recall and the ID update, which all need the amplifier
        // online.
        ui.Enable(amplifier->m_nKind != ITEM_OFFLINE);
        break;
    }
}

void CTQZelkaVRPLinkView::UpdatePortMenu(CCmdUI& ui) const {
    const CComPort* port = SelectedPort();
    const CTQZelkaVRPDoc* doc = Doc();
    if (port == nullptr || doc == nullptr) {
        ui.Enable(false);
        return;
    }
    const int amplifiers = static_cast<int>(port->m_Amplifiers.size());
    // A shown amplifier takes two rows. With 3 amplifiers and 4 shown rows, 2 are shown, so both
    // showing and hiding are enabled; with 6 rows showing is greyed, with 0 hiding is.
    const int shown = port->m_nShownRows / 2;
    const bool online = port->GetOnlineAmplifierCount() > 0;
    switch (ui.GetID()) {
    case ID_SHOW_PORT_AMPS:
        ui.Enable(shown < amplifiers);
        break;
    case ID_HIDE_PORT_AMPS:
        ui.Enable(shown > 0);
        break;
    case ID_PORT_RESCAN:
        // Does not ask for an online amplifier, so a port whose amplifiers are off can still be
        // rescanned. It waits for pending operations, the first scan and a probe of this same
        // port.
        ui.Enable(!Pending() && doc->IsScanComplete() && !doc->IsPortProbing(port->m_nPortNumber));
        break;
    case ID_SHUT_DOWN_AMPS:
        ui.Enable(online && !Pending());
        break;
    default:
        // Sending changes, recalling factory defaults and updating IDs need one online amplifier,
        // but unlike the switch-off they do not wait for pending operations.
        ui.Enable(online);
        break;
    }
}

void CTQZelkaVRPLinkView::UpdateRootMenu(CCmdUI& ui) const {
    const CTQZelkaVRPDoc* doc = Doc();
    // Until the scan is complete the whole menu stays greyed, showing and hiding included.
    if (doc == nullptr || !doc->IsScanComplete()) {
        ui.Enable(false);
        return;
    }
    switch (ui.GetID()) {
    case ID_SHOW_ALL_AMPS:
        ui.Enable(doc->GetShownAmplifierCount() < doc->GetAmplifierCount());
        break;
    case ID_HIDE_ALL_AMPS:
        ui.Enable(doc->GetShownAmplifierCount() > 0);
        break;
    default:
        // Rescanning concerns all ports, so a probe on any one of them blocks it, where
        // UpdatePortMenu looks at its own port alone.
        ui.Enable(!doc->IsAnyPortProbing() && !Pending());
        break;
    }
}

} // namespace tq::second_setup_program
