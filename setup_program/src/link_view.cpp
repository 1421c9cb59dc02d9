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

constexpr int kSetups = 5;

QAction* AddEntry(QMenu& menu, const QString& text, int id) {
    QAction* action = menu.addAction(text);
    action->setData(id);
    return action;
}

// Whether a point of the tree's viewport is on the node's state box, picture or label.
bool IsOnNode(const CTreeCtrlEx& tree, QTreeWidgetItem* node, const QPoint& at) {
    const QRect cell = tree.visualItemRect(node);
    const int labelEnd = cell.left() + tree.iconSize().width() + 8 +
                         tree.fontMetrics().horizontalAdvance(node->text(0));
    return cell.contains(at) && at.x() <= labelEnd;
}

bool IsAncestor(const QTreeWidgetItem* ancestor, const QTreeWidgetItem* node) {
    for (const QTreeWidgetItem* up = node != nullptr ? node->parent() : nullptr; up != nullptr;
         up = up->parent()) {
        if (up == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

CTQZelkaVRPLinkView::CTQZelkaVRPLinkView(window_classes::CDocument* document, QWidget* parent)
    : CItemTreeView(document, parent) {
    SetOverlayImages({5, 2, 10, 28});
    CTreeCtrlEx* tree = GetTreeCtrl();
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this,
            [this, tree](const QPoint& at) { OnContextMenu(tree->viewport()->mapToGlobal(at)); });
    RegisterCommands();
}

CTQZelkaVRPLinkView::~CTQZelkaVRPLinkView() = default;

CTQZelkaVRPDoc* CTQZelkaVRPLinkView::Doc() const {
    return dynamic_cast<CTQZelkaVRPDoc*>(GetDocument());
}

void CTQZelkaVRPLinkView::SetCommandRouter(window_classes::CommandRouter* router) {
    router_ = router;
}

QTreeWidgetItem* CTQZelkaVRPLinkView::Root() {
    if (root_ == nullptr) {
        root_ = AddRootNode(QStringLiteral("Active Ports"), kLinkRootImage);
    }
    return root_;
}

void CTQZelkaVRPLinkView::OnInitialUpdate() {
    // The framework's own first update (one without a hint) would do nothing here.
    Root();
    // In the main frame the "Add Port" entries are the frame's port list and the chosen
    // commands take the frame's route.
    if (auto* mainFrame = qobject_cast<frame::CMainFrame*>(window())) {
        if (!serialPorts_) {
            serialPorts_ = [mainFrame = QPointer<frame::CMainFrame>(mainFrame)] {
                return mainFrame != nullptr ? mainFrame->GetSerialPorts() : std::vector<int>{};
            };
        }
        if (router_ == nullptr) {
            router_ = &mainFrame->Router();
        }
    }
}

void CTQZelkaVRPLinkView::OnUpdate(window_classes::CView*, int hint,
                                   window_classes::CObject* hintObject) {
    if (hintObject == nullptr) {
        return;
    }
    switch (hint) {
    case HINT_AMPLIFIER_STATE:
        if (auto* amplifier = dynamic_cast<CCondAmp*>(hintObject)) {
            SetAmplifierOverlays(*amplifier);
        }
        break;
    case HINT_OVERLOAD:
        if (auto* channel = dynamic_cast<CAmpChan*>(hintObject)) {
            SetChannelOverlay(*channel);
        }
        break;
    case HINT_AMPLIFIER:
        if (auto* amplifier = dynamic_cast<CCondAmp*>(hintObject);
            amplifier != nullptr && amplifier->m_nFirstRow != -1) {
            RefreshGrids(*amplifier);
        }
        break;
    default:
        break;
    }
}

QTreeWidgetItem* CTQZelkaVRPLinkView::OwnNode(const CBaseItem& item) const {
    // A data set's node is in the file tree.
    QTreeWidgetItem* node = NodeOf(item);
    return node != nullptr && node->treeWidget() == GetTreeCtrl() ? node : nullptr;
}

void CTQZelkaVRPLinkView::SetAmplifierOverlays(CCondAmp& amplifier) {
    const bool offline = amplifier.m_nKind == ITEM_OFFLINE;
    CTreeCtrlEx* tree = GetTreeCtrl();
    tree->SetItemOverlay(OwnNode(amplifier), offline ? kOverlayAmplifierOffline : 0);
    for (CAmpChan* channel : amplifier.m_Channels) {
        tree->SetItemOverlay(OwnNode(*channel), offline ? kOverlayChannelOffline : 0);
    }
}

void CTQZelkaVRPLinkView::SetChannelOverlay(CAmpChan& channel) {
    QTreeWidgetItem* node = OwnNode(channel);
    if (node == nullptr) {
        return;
    }
    CTreeCtrlEx* tree = GetTreeCtrl();
    if (channel.m_bOverload) {
        tree->SetItemOverlay(node, kOverlayChannelOverload);
        if (node->parent() != nullptr) {
            node->parent()->setExpanded(true);
        }
        tree->scrollToItem(node);
        return;
    }
    // A channel of an offline amplifier stays crossed out when its overload goes (the reset
    // of the overload indicators sends this hint for every channel).
    const auto* amplifier = dynamic_cast<const CCondAmp*>(channel.m_pParent);
    const bool offline = amplifier != nullptr && amplifier->m_nKind == ITEM_OFFLINE;
    tree->SetItemOverlay(node, offline ? kOverlayChannelOffline : 0);
}

void CTQZelkaVRPLinkView::RefreshGrids(CCondAmp& amplifier) {
    CTQZelkaVRPDoc* doc = Doc();
    if (doc == nullptr) {
        return;
    }
    for (const int kind : {kAmpSetupView, kTranSetupView, kTestSetupView}) {
        if (auto* grid = dynamic_cast<CAmpGridListView*>(doc->FindView(kind))) {
            grid->GetListCtrl().RefreshAmplifierRows(amplifier);
        }
    }
}

// Nodes.

void CTQZelkaVRPLinkView::AddPortNode(CComPort& port) {
    QTreeWidgetItem* root = Root();
    AddNode(port, root, port.m_strName, kLinkPortImage);
    root->setExpanded(true);
}

void CTQZelkaVRPLinkView::AddAmplifierNode(CCondAmp& amplifier) {
    LONG serial = 0;
    QString text = amplifier.m_strName;
    if (amplifier.m_pAmplifier && SUCCEEDED(amplifier.m_pAmplifier->get_Serial(&serial))) {
        text = QString::number(serial);
    }
    QTreeWidgetItem* port = amplifier.m_pParent != nullptr ? NodeOf(*amplifier.m_pParent) : nullptr;
    AddNode(amplifier, port != nullptr ? port : Root(), text, kLinkAmplifierImage, kStateNotShown);
    if (port != nullptr) {
        port->setExpanded(true);
    }
}

void CTQZelkaVRPLinkView::AddChannelNode(CAmpChan& channel) {
    QTreeWidgetItem* amplifier =
        channel.m_pParent != nullptr ? NodeOf(*channel.m_pParent) : nullptr;
    if (amplifier == nullptr) {
        return;
    }
    AddNode(channel, amplifier, QString::number(channel.m_nChannel), kLinkChannelImage);
}

void CTQZelkaVRPLinkView::DeleteAmplifierNode(CCondAmp& amplifier) {
    RemoveNode(amplifier);
}

// Commands.

void CTQZelkaVRPLinkView::RegisterCommands() {
    for (const int id : kDocumentCommands) {
        OnCommand(id, [this, id] {
            if (CTQZelkaVRPDoc* doc = Doc()) {
                doc->ExecuteCommand(id);
            }
        });
    }
    OnCommandRange(ID_ADD_PORT_FIRST, ID_ADD_PORT_LAST, [this](int id) { OnAddPort(id); });
    OnCommand(ID_SEND_PORT_CHANGES, [this] { OnSendPortChanges(); });
    OnCommandRange(ID_STORE_SETUP_1, ID_STORE_SETUP_5, [this](int id) { OnStoreSetup(id); });
    OnCommandRange(ID_RECALL_SETUP_1, ID_RECALL_FACTORY, [this](int id) { OnRecallSetup(id); });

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

void CTQZelkaVRPLinkView::OnAddPort(int id) {
    const std::vector<int> ports = serialPorts_ ? serialPorts_() : std::vector<int>{};
    if (id < ID_ADD_PORT_FIRST || id > ID_ADD_PORT_LAST || id > static_cast<int>(ports.size())) {
        return;
    }
    if (CTQZelkaVRPDoc* doc = Doc()) {
        doc->AddPort(ports[id - ID_ADD_PORT_FIRST]);
    }
}

void CTQZelkaVRPLinkView::OnSendPortChanges() {
    auto* port = dynamic_cast<CComPort*>(GetSelectedItem());
    CTQZelkaVRPDoc* doc = Doc();
    if (port == nullptr || !port->m_pPort || doc == nullptr) {
        return;
    }
    doc->Guarded([port] { Check(port->m_pPort, port->m_pPort->SendChangedParameters()); });
}

void CTQZelkaVRPLinkView::OnStoreSetup(int id) {
    if (CTQZelkaVRPDoc* doc = Doc()) {
        doc->Guarded([doc, id] { doc->StoreSetup(id - ID_STORE_SETUP_1 + 1); });
    }
}

void CTQZelkaVRPLinkView::OnRecallSetup(int id) {
    CTQZelkaVRPDoc* doc = Doc();
    if (doc == nullptr) {
        return;
    }
    doc->Guarded([doc, id] {
        if (id == ID_RECALL_FACTORY) {
            doc->RecallFactorySetup();
        } else {
            doc->RecallSetup(id - ID_RECALL_SETUP_1 + 1);
        }
    });
}

// Menus.

void CTQZelkaVRPLinkView::UpdateAmplifierMenu(CCmdUI& ui) const {
    auto* amplifier = dynamic_cast<CCondAmp*>(GetSelectedItem());
    CTQZelkaVRPDoc* doc = Doc();
    if (amplifier == nullptr || doc == nullptr) {
        ui.Enable(false);
        return;
    }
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
        break;
    case ID_ROOT_TOGGLE_BACKLIGHTS:
        ui.SetCheck(complete && doc->IsBacklightAll() ? 1 : 0);
        break;
    default:
        break;
    }
}

void CTQZelkaVRPLinkView::ApplyStates(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            ApplyStates(*action->menu());
            continue;
        }
        if (!action->data().isValid()) {
            continue;
        }
        CCmdUI ui(action->data().toInt());
        if (!UpdateCommandUI(ui)) {
            continue;
        }
        action->setEnabled(ui.Enabled().value_or(true));
        if (ui.Check()) {
            action->setCheckable(true);
            action->setChecked(*ui.Check() != 0);
        }
    }
}

std::unique_ptr<QMenu> CTQZelkaVRPLinkView::BuildRootMenu() {
    auto menu = std::make_unique<QMenu>(this);
    QMenu* add = menu->addMenu(QStringLiteral("&Add Port"));
    const std::vector<int> ports = serialPorts_ ? serialPorts_() : std::vector<int>{};
    CTQZelkaVRPDoc* doc = Doc();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const int id = static_cast<int>(i) + ID_ADD_PORT_FIRST;
        // An entry past the handled ones carries no command: choosing it does nothing (its
        // number could be another view's command).
        QAction* entry = id <= ID_ADD_PORT_LAST
                             ? AddEntry(*add, QStringLiteral("COM%1").arg(ports[i]), id)
                             : add->addAction(QStringLiteral("COM%1").arg(ports[i]));
        entry->setEnabled(doc == nullptr || !doc->IsPortActive(ports[i]));
    }
    menu->addSeparator();
    AddEntry(*menu, QStringLiteral("&Show All Amp Data"), ID_SHOW_ALL_AMPS);
    AddEntry(*menu, QStringLiteral("&Hide All Amp Data"), ID_HIDE_ALL_AMPS);
    menu->addSeparator();
    AddEntry(*menu, QStringLiteral("Toggle &Monitoring"), ID_ROOT_MONITORING);
    AddEntry(*menu, QStringLiteral("&Rescan all"), ID_ROOT_RESCAN_ALL);
    menu->addSeparator();
    AddEntry(*menu, QStringLiteral("Toggle Amp &Backlights"), ID_ROOT_TOGGLE_BACKLIGHTS);
    AddEntry(*menu, QStringLiteral("Set Amps Display &Contrast"), ID_ROOT_DISPLAY_CONTRAST);
    return menu;
}

std::unique_ptr<QMenu> CTQZelkaVRPLinkView::BuildMenu(QTreeWidgetItem* node) {
    std::unique_ptr<QMenu> menu;
    switch (GetTreeCtrl()->GetItemImageIndex(node)) {
    case kLinkAmplifierImage: {
        menu = std::make_unique<QMenu>(QStringLiteral("Unit"), this);
        AddEntry(*menu, QStringLiteral("&Show Amp Data"), ID_SHOW_AMP);
        AddEntry(*menu, QStringLiteral("&Hide Amp Data"), ID_HIDE_AMP);
        menu->addSeparator();
        AddEntry(*menu, QStringLiteral("&Monitoring"), ID_AMP_MONITORING);
        AddEntry(*menu, QStringLiteral("&Backlight"), ID_AMP_BACKLIGHT);
        menu->addSeparator();
        QMenu* store = menu->addMenu(QStringLiteral("Store Setup"));
        QMenu* recall = menu->addMenu(QStringLiteral("Recall Setup"));
        for (int setup = 1; setup <= kSetups; ++setup) {
            AddEntry(*store, QString::number(setup), ID_STORE_SETUP_1 + setup - 1);
            AddEntry(*recall, QString::number(setup), ID_RECALL_SETUP_1 + setup - 1);
        }
        menu->addSeparator();
        AddEntry(*menu, QStringLiteral("Factory"), ID_RECALL_FACTORY);
        break;
    }
    case kLinkPortImage:
        menu = std::make_unique<QMenu>(QStringLiteral("COMPort"), this);
        AddEntry(*menu, QStringLiteral("Send Changed &Params"), ID_SEND_PORT_CHANGES);
        menu->addSeparator();
        AddEntry(*menu, QStringLiteral("&Show All Amp Data"), ID_SHOW_PORT_AMPS);
        AddEntry(*menu, QStringLiteral("&Hide All Amp Data"), ID_HIDE_PORT_AMPS);
        menu->addSeparator();
        AddEntry(*menu, QStringLiteral("Resca&n"), ID_PORT_RESCAN);
        break;
    case kLinkRootImage:
        menu = BuildRootMenu();
        break;
    default:
        return nullptr;
    }
    ApplyStates(*menu);
    return menu;
}

void CTQZelkaVRPLinkView::OnContextMenu(const QPoint& globalPos) {
    CTreeCtrlEx* tree = GetTreeCtrl();
    const QPoint at = tree->viewport()->mapFromGlobal(globalPos);
    QTreeWidgetItem* node = tree->HitTest(at);
    if (node == nullptr) {
        return;
    }
    tree->setCurrentItem(node);
    if (!IsOnNode(*tree, node, at)) {
        return;
    }
    tree->SelectDropTarget(nullptr);
    std::unique_ptr<QMenu> menu = BuildMenu(node);
    if (menu == nullptr) {
        return;
    }
    QPoint shownAt = globalPos;
    if (tree->GetItemImageIndex(node) == kLinkRootImage) {
        shownAt.rx() -= menu->sizeHint().width() / 2;
    }
    if (router_ != nullptr) {
        router_->TrackPopupMenu(*menu, shownAt, this);
        return;
    }
    QAction* chosen = menu->exec(shownAt);
    if (chosen != nullptr && chosen->data().isValid()) {
        ExecuteCommand(chosen->data().toInt());
    }
}

// Dragging.

bool CTQZelkaVRPLinkView::CanDragItem(QTreeWidgetItem* item) {
    switch (GetTreeCtrl()->GetItemImageIndex(item)) {
    case kLinkAmplifierImage:
    case kLinkChannelImage:
        return true;
    case kLinkPortImage:
        return item->childCount() > 0;
    case kLinkRootImage:
        for (int i = 0; i < item->childCount(); ++i) {
            if (item->child(i)->childCount() > 0) {
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

QTreeWidgetItem* CTQZelkaVRPLinkView::GetDropTarget(QTreeWidgetItem* item) {
    QTreeWidgetItem* dragged = GetDragItem();
    if (item == nullptr || dragged == nullptr || item == dragged || item == dragged->parent()) {
        return nullptr;
    }
    switch (GetTreeCtrl()->GetItemImageIndex(dragged)) {
    case kLinkAmplifierImage:
    case kLinkPortImage:
    case kLinkRootImage:
        return item->treeWidget() != GetTreeCtrl() && ImageOf(item) == kZelkaFileImage ? item
                                                                                       : nullptr;
    case kLinkChannelImage:
        return item;
    default:
        return nullptr;
    }
}

void CTQZelkaVRPLinkView::OnDropOnTree(CTreeCtrlEx* tree) {
    tree->SelectDropTarget(nullptr);
    QTreeWidgetItem* dragged = GetDragItem();
    QTreeWidgetItem* target = GetDropItem();
    if (target == nullptr || dragged == nullptr || target == dragged ||
        IsAncestor(dragged, target) || GetDropTarget(target) == nullptr) {
        return;
    }
    target->setExpanded(true);
    auto* file = dynamic_cast<CZelkaFile*>(ItemOf(target));
    CTQZelkaVRPDoc* doc = Doc();
    if (file == nullptr || doc == nullptr) {
        return;
    }
    std::vector<CCondAmp*> amplifiers;
    switch (GetTreeCtrl()->GetItemImageIndex(dragged)) {
    case kLinkAmplifierImage:
        if (auto* amplifier = dynamic_cast<CCondAmp*>(ItemOf(dragged))) {
            amplifiers.push_back(amplifier);
        }
        break;
    case kLinkPortImage:
        if (auto* port = dynamic_cast<CComPort*>(ItemOf(dragged))) {
            amplifiers = port->m_Amplifiers;
        }
        break;
    case kLinkRootImage:
        for (CComPort* port : doc->m_ComPorts) {
            amplifiers.insert(amplifiers.end(), port->m_Amplifiers.begin(),
                              port->m_Amplifiers.end());
        }
        break;
    default:
        return;
    }
    auto* files = dynamic_cast<CTQZelkaVRPFileView*>(doc->FindView(kFileView));
    if (files == nullptr) {
        return;
    }
    doc->Guarded([&] {
        for (CCondAmp* amplifier : amplifiers) {
            files->CopyAmplifierIntoFile(*amplifier, *file);
        }
    });
    target->setExpanded(true);
}

void CTQZelkaVRPLinkView::OnDropOnList(QAbstractItemView* list) {
    list->viewport()->update();
    CTQZelkaVRPDoc* doc = Doc();
    if (doc == nullptr) {
        return;
    }
    switch (GetTreeCtrl()->GetItemImageIndex(GetDragItem())) {
    case kLinkAmplifierImage:
        doc->Guarded([doc] { doc->ShowAmplifier(); });
        break;
    case kLinkPortImage:
        doc->Guarded([doc] { doc->ShowPortAmplifiers(); });
        break;
    case kLinkRootImage:
        doc->Guarded([doc] { doc->ShowAllAmplifiers(); });
        break;
    default:
        break;
    }
}

} // namespace tq::setup_program
