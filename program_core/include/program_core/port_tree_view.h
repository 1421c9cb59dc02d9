#pragma once

// CPortTreeView: the port tree of both programs, the live link to the amplifiers. A root, one
// node per active port, under each port its amplifiers in the order found and under each
// amplifier its channels. Overlays mark offline amplifiers and channels in overload; the
// pop-up menus give the port, amplifier and all-ports commands of the document; dragging a
// node onto a setup file copies its amplifiers into the file, onto a grid shows them there.
//
// A program's view derives from CPortTreeView<Program>, where Program names its document
// (m_ComPorts, AddPort, IsPortActive, FindView, Guarded, ShowAmplifier, ShowPortAmplifiers,
// ShowAllAmplifiers), its items (Port with m_Amplifiers and m_pPort, Amplifier with m_Channels
// and m_nFirstRow, Channel with m_nChannel, File), its file view (CopyAmplifierIntoFile) and
// the numbers of its hints, and gives its menus and overlays.

#include "program_core/file_tree_view.h"

#include "window_classes/command_router.h"

#include "com/com_error.h"
#include "com/guid.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>
#include <vector>

namespace tq::program_core {

// Overlays of the port tree (numbers of the image list's overlays).
inline constexpr int kOverlayAmplifierOffline = 2;
inline constexpr int kOverlayChannelOverload = 3;
inline constexpr int kOverlayChannelOffline = 4;

// The "Add Port" entries of the root's pop-up: commands 1, 2, 3 ... by their place.
inline constexpr int kAddPortFirstCommand = 1;
inline constexpr int kAddPortLastCommand = 16;
inline constexpr int kSendPortChangesCommand = 2016;

template <class Program>
class CPortTreeView : public Program::TreeView {
public:
    using Base = typename Program::TreeView;
    using Base::AddNode;
    using Base::AddRootNode;
    using Base::ApplyStates;
    using Base::ExecuteCommand;
    using Base::GetCommandRouter;
    using Base::GetDocument;
    using Base::GetDragItem;
    using Base::GetDropItem;
    using Base::GetSelectedItem;
    using Base::GetTreeCtrl;
    using Base::ImageOf;
    using Base::ItemOf;
    using Base::NodeOf;
    using Base::OnCommand;
    using Base::OnCommandRange;
    using Base::OnUpdateCommandUI;
    using Base::OwnNode;
    using Base::RemoveNode;
    using Base::SelectItem;
    using Base::SetMenuSupport;
    using Base::SetOverlayImages;
    using Document = typename Program::Document;
    using Port = typename Program::Port;
    using Amplifier = typename Program::Amplifier;
    using Channel = typename Program::Channel;
    using File = typename Program::File;
    using FileView = typename Program::FileView;

    explicit CPortTreeView(window_classes::CDocument* document, QWidget* parent = nullptr)
        : Base(document, parent) {
        OnCommandRange(kAddPortFirstCommand, kAddPortLastCommand,
                       [this](int id) { OnAddPort(id); });
        OnCommand(kSendPortChangesCommand, [this] { OnSendPortChanges(); });
    }

    // The serial port numbers of the main frame's list, in its order (the "Add Port" entries).
    using SerialPorts = std::function<std::vector<int>()>;
    void SetSerialPorts(SerialPorts ports) { serialPorts_ = std::move(ports); }
    std::vector<int> GetSerialPorts() const {
        return serialPorts_ ? serialPorts_() : std::vector<int>{};
    }
    bool HasSerialPorts() const { return static_cast<bool>(serialPorts_); }

    void OnInitialUpdate() override {
        // The framework's own first update (one without a hint) would do nothing here.
        Root();
    }
    void OnUpdate(window_classes::CView*, int hint, window_classes::CObject* hintObject) override {
        if (hintObject == nullptr) {
            return;
        }
        if (hint == HINT_AMPLIFIER_STATE) {
            if (auto* amplifier = dynamic_cast<Amplifier*>(hintObject)) {
                SetAmplifierOverlays(*amplifier);
            }
        } else if (hint == HINT_OVERLOAD) {
            if (auto* channel = dynamic_cast<Channel*>(hintObject)) {
                SetChannelOverlay(*channel);
            }
        } else if (hint == HINT_AMPLIFIER) {
            if (auto* amplifier = dynamic_cast<Amplifier*>(hintObject);
                amplifier != nullptr && amplifier->m_nFirstRow != -1) {
                RefreshGrids(*amplifier);
            }
        }
    }

    QTreeWidgetItem* GetRootNode() const { return root_; }

    // The document's node operations.
    virtual void AddPortNode(Port& port) {
        QTreeWidgetItem* root = Root();
        AddNode(port, root, port.m_strName, kLinkPortImage);
        root->setExpanded(true);
    }
    virtual void AddAmplifierNode(Amplifier& amplifier) {
        QTreeWidgetItem* port =
            amplifier.m_pParent != nullptr ? NodeOf(*amplifier.m_pParent) : nullptr;
        AddNode(amplifier, port != nullptr ? port : Root(), AmplifierText(amplifier),
                kLinkAmplifierImage, kStateNotShown);
        if (port != nullptr) {
            port->setExpanded(true);
        }
    }
    virtual void AddChannelNode(Channel& channel) {
        QTreeWidgetItem* amplifier =
            channel.m_pParent != nullptr ? NodeOf(*channel.m_pParent) : nullptr;
        if (amplifier != nullptr) {
            AddNode(channel, amplifier, QString::number(channel.m_nChannel), kLinkChannelImage);
        }
    }
    // The amplifier's node with its channel nodes.
    virtual void DeleteAmplifierNode(Amplifier& amplifier) { RemoveNode(amplifier); }

    std::unique_ptr<QMenu> BuildMenu(QTreeWidgetItem* node) override {
        std::unique_ptr<QMenu> menu;
        switch (GetTreeCtrl()->GetItemImageIndex(node)) {
        case kLinkAmplifierImage:
            menu = BuildAmplifierMenu();
            break;
        case kLinkPortImage:
            menu = BuildPortMenu();
            break;
        case kLinkRootImage:
            menu = BuildRootMenu();
            break;
        default:
            return nullptr;
        }
        ApplyStates(*menu);
        AfterStates(*menu);
        return menu;
    }

    // Adds the port at that place of the list ("Add Port" entry id).
    void OnAddPort(int id) {
        const std::vector<int> ports = GetSerialPorts();
        if (id < kAddPortFirstCommand || id > kAddPortLastCommand ||
            id > static_cast<int>(ports.size())) {
            return;
        }
        if (Document* doc = Doc()) {
            doc->AddPort(ports[id - kAddPortFirstCommand]);
        }
    }
    void OnSendPortChanges() {
        auto* port = dynamic_cast<Port*>(GetSelectedItem());
        Document* doc = Doc();
        if (port == nullptr || !port->m_pPort || doc == nullptr) {
            return;
        }
        doc->Guarded([port] {
            ThrowIfFailed(port->m_pPort->SendChangedParameters(), port->m_pPort.get(),
                          uuidof<typename std::remove_reference_t<decltype(*port->m_pPort)>>());
        });
    }

protected:
    // The amplifier's and the port's pop-ups, and the root's entries after "Add Port".
    virtual std::unique_ptr<QMenu> BuildAmplifierMenu() = 0;
    virtual std::unique_ptr<QMenu> BuildPortMenu() = 0;
    virtual void AddRootEntries(QMenu& menu) = 0;
    // Texts that follow the state, once the entries are enabled and checked.
    virtual void AfterStates(QMenu&) {}
    // Whether "Add Port" entries past the sixteenth add their port too (no command carries
    // them, the entry's own action does).
    virtual bool AddsPortsPastTheSixteenth() const { return false; }
    // The text of an amplifier's node.
    virtual QString AmplifierText(const Amplifier& amplifier) const = 0;
    virtual bool IsOffline(const Amplifier& amplifier) const = 0;
    virtual void SetChannelOverlay(Channel& channel) = 0;
    // The grids rewrite every cell of the shown amplifier's rows.
    virtual void RefreshGrids(Amplifier& amplifier) = 0;

    Document* Doc() const { return dynamic_cast<Document*>(GetDocument()); }

    QTreeWidgetItem* Root() {
        if (root_ == nullptr) {
            root_ = AddRootNode(QStringLiteral("Active Ports"), kLinkRootImage);
        }
        return root_;
    }

    void SetAmplifierOverlays(Amplifier& amplifier) {
        const bool offline = IsOffline(amplifier);
        window_classes::CTreeCtrlEx* tree = GetTreeCtrl();
        tree->SetItemOverlay(OwnNode(amplifier), offline ? kOverlayAmplifierOffline : 0);
        for (Channel* channel : amplifier.m_Channels) {
            tree->SetItemOverlay(OwnNode(*channel), offline ? kOverlayChannelOffline : 0);
        }
    }

    QPoint MenuPosition(QTreeWidgetItem* node, const QMenu& menu,
                        const QPoint& globalPos) const override {
        QPoint shownAt = globalPos;
        if (GetTreeCtrl()->GetItemImageIndex(node) == kLinkRootImage) {
            shownAt.rx() -= menu.sizeHint().width() / 2;
        }
        return shownAt;
    }

    bool CanDragItem(QTreeWidgetItem* item) override {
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
    QTreeWidgetItem* GetDropTarget(QTreeWidgetItem* item) override {
        QTreeWidgetItem* dragged = GetDragItem();
        if (item == nullptr || dragged == nullptr || item == dragged || item == dragged->parent()) {
            return nullptr;
        }
        switch (GetTreeCtrl()->GetItemImageIndex(dragged)) {
        case kLinkAmplifierImage:
        case kLinkPortImage:
        case kLinkRootImage:
            return item->treeWidget() != GetTreeCtrl() && ImageOf(item) == kZelkaFileImage
                       ? item
                       : nullptr;
        case kLinkChannelImage:
            return item;
        default:
            return nullptr;
        }
    }
    void OnDropOnTree(window_classes::CTreeCtrlEx* tree) override {
        tree->SelectDropTarget(nullptr);
        QTreeWidgetItem* dragged = GetDragItem();
        QTreeWidgetItem* target = GetDropItem();
        if (target == nullptr || dragged == nullptr || target == dragged ||
            IsAncestor(dragged, target) || GetDropTarget(target) == nullptr) {
            return;
        }
        target->setExpanded(true);
        auto* file = dynamic_cast<File*>(ItemOf(target));
        Document* doc = Doc();
        if (file == nullptr || doc == nullptr) {
            return;
        }
        std::vector<Amplifier*> amplifiers;
        switch (GetTreeCtrl()->GetItemImageIndex(dragged)) {
        case kLinkAmplifierImage:
            if (auto* amplifier = dynamic_cast<Amplifier*>(ItemOf(dragged))) {
                amplifiers.push_back(amplifier);
            }
            break;
        case kLinkPortImage:
            if (auto* port = dynamic_cast<Port*>(ItemOf(dragged))) {
                amplifiers = port->m_Amplifiers;
            }
            break;
        case kLinkRootImage:
            for (Port* port : doc->m_ComPorts) {
                amplifiers.insert(amplifiers.end(), port->m_Amplifiers.begin(),
                                  port->m_Amplifiers.end());
            }
            break;
        default:
            return;
        }
        auto* files = dynamic_cast<FileView*>(doc->FindView(Program::kFileViewKind));
        if (files == nullptr) {
            return;
        }
        doc->Guarded([&] {
            for (Amplifier* amplifier : amplifiers) {
                files->CopyAmplifierIntoFile(*amplifier, *file);
            }
        });
        target->setExpanded(true);
    }
    void OnDropOnList(QAbstractItemView* list) override {
        list->viewport()->update();
        Document* doc = Doc();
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

private:
    std::unique_ptr<QMenu> BuildRootMenu() {
        auto menu = std::make_unique<QMenu>(this);
        QMenu* add = menu->addMenu(QStringLiteral("&Add Port"));
        const std::vector<int> ports = GetSerialPorts();
        Document* doc = Doc();
        for (std::size_t i = 0; i < ports.size(); ++i) {
            const int id = static_cast<int>(i) + kAddPortFirstCommand;
            const QString text = QStringLiteral("COM%1").arg(ports[i]);
            QAction* entry = nullptr;
            if (id <= kAddPortLastCommand) {
                entry = AddMenuEntry(*add, text, id);
            } else {
                // Past the numbered entries no command id is free to carry the place (the
                // next numbers are other views' commands).
                entry = add->addAction(text);
                if (AddsPortsPastTheSixteenth()) {
                    QObject::connect(entry, &QAction::triggered, this, [this, port = ports[i]] {
                        if (Document* owner = Doc()) {
                            owner->AddPort(port);
                        }
                    });
                }
            }
            entry->setEnabled(doc == nullptr || !doc->IsPortActive(ports[i]));
        }
        menu->addSeparator();
        AddRootEntries(*menu);
        return menu;
    }

    QTreeWidgetItem* root_ = nullptr;
    SerialPorts serialPorts_;
};

} // namespace tq::program_core
