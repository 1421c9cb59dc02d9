#pragma once

// CTQZelkaVRPLinkView: the port tree, the live link to the hardware. A root, one node per
// active port, under each port its amplifiers in daisy-chain order and under each amplifier
// its channels. Overlays mark offline amplifiers and overloaded channels; the pop-up menus give
// the port, amplifier and all-ports commands of the document; dragging a node onto a setup
// file copies the amplifiers into it, onto a grid shows them there.

#include "setup_program/item_tree_view.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace tq::window_classes {
class CommandRouter;
}

namespace tq::setup_program {

class CTQZelkaVRPDoc;

// Node kinds of the port tree, by their image.
inline constexpr int kLinkAmplifierImage = 1;
inline constexpr int kLinkPortImage = 4;
inline constexpr int kLinkRootImage = 6;
inline constexpr int kLinkChannelImage = 9;

// Overlays of the port tree (numbers of the image list's overlays).
inline constexpr int kOverlayAmplifierOffline = 2;
inline constexpr int kOverlayChannelOverload = 3;
inline constexpr int kOverlayChannelOffline = 4;

// The menus of the port tree.
inline constexpr int kUnitMenu = 153;
inline constexpr int kComPortMenu = 151;

// Commands of the port tree's own (the others of its menus are the document's).
inline constexpr int ID_ADD_PORT_FIRST = 1;
inline constexpr int ID_ADD_PORT_LAST = 16;
inline constexpr int ID_SEND_PORT_CHANGES = 2016;

class CTQZelkaVRPLinkView : public CItemTreeView {
    Q_OBJECT

public:
    explicit CTQZelkaVRPLinkView(window_classes::CDocument* document, QWidget* parent = nullptr);
    ~CTQZelkaVRPLinkView() override;

    // The serial port numbers of the main frame's list, in its order (the "Add Port" entries).
    using SerialPorts = std::function<std::vector<int>()>;
    void SetSerialPorts(SerialPorts ports) { serialPorts_ = std::move(ports); }
    // The route the chosen pop-up commands take after this view.
    void SetCommandRouter(window_classes::CommandRouter* router);

    void OnInitialUpdate() override;
    void OnUpdate(window_classes::CView* sender, int hint,
                  window_classes::CObject* hintObject) override;

    // The document's node operations.
    virtual void AddPortNode(CComPort& port);
    virtual void AddAmplifierNode(CCondAmp& amplifier);
    virtual void AddChannelNode(CAmpChan& channel);
    // The amplifier's node with its channel nodes.
    virtual void DeleteAmplifierNode(CCondAmp& amplifier);

    QTreeWidgetItem* GetRootNode() const { return root_; }

    // The pop-up of a node (none for channels), its entries enabled and checked as now.
    std::unique_ptr<QMenu> BuildMenu(QTreeWidgetItem* node);
    // The right button at a screen point: selects the node there and opens its pop-up.
    void OnContextMenu(const QPoint& globalPos);

    // The commands of the port tree's own.
    void OnAddPort(int id);
    void OnSendPortChanges();
    void OnStoreSetup(int id);
    void OnRecallSetup(int id);

protected:
    bool CanDragItem(QTreeWidgetItem* item) override;
    QTreeWidgetItem* GetDropTarget(QTreeWidgetItem* item) override;
    void OnDropOnTree(window_classes::CTreeCtrlEx* tree) override;
    void OnDropOnList(QAbstractItemView* list) override;

private:
    CTQZelkaVRPDoc* Doc() const;
    QTreeWidgetItem* Root();
    void RegisterCommands();
    void UpdateAmplifierMenu(window_classes::CCmdUI& ui) const;
    void UpdatePortMenu(window_classes::CCmdUI& ui) const;
    void UpdateRootMenu(window_classes::CCmdUI& ui) const;
    void ApplyStates(QMenu& menu);
    std::unique_ptr<QMenu> BuildRootMenu();
    // The item's node when it is in this tree.
    QTreeWidgetItem* OwnNode(const CBaseItem& item) const;
    void SetAmplifierOverlays(CCondAmp& amplifier);
    void SetChannelOverlay(CAmpChan& channel);
    void RefreshGrids(CCondAmp& amplifier);

    QTreeWidgetItem* root_ = nullptr;
    SerialPorts serialPorts_;
    QPointer<window_classes::CommandRouter> router_;
};

} // namespace tq::setup_program
