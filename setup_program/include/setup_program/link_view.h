#pragma once

// CTQZelkaVRPLinkView: the port tree of the first program, on the port tree both programs
// share. What is its own: the amplifier menu's monitoring, backlight and stored setups, the
// root's monitoring, backlight and contrast entries, overloads that open their amplifier's
// node, and the three grids it refreshes.

#include "setup_program/file_view.h"
#include "setup_program/item_tree_view.h"

#include "setup_program/zelka_vrp_doc.h"

#include "program_core/port_tree_view.h"

#include <memory>

class QMenu;

namespace tq::setup_program {

class CTQZelkaVRPDoc;

using program_core::kLinkAmplifierImage;
using program_core::kLinkChannelImage;
using program_core::kLinkPortImage;
using program_core::kLinkRootImage;
using program_core::kOverlayAmplifierOffline;
using program_core::kOverlayChannelOffline;
using program_core::kOverlayChannelOverload;

// The menus of the port tree.
inline constexpr int kUnitMenu = 153;
inline constexpr int kComPortMenu = 151;

// Commands of the port tree's own (the others of its menus are the document's).
inline constexpr int ID_ADD_PORT_FIRST = program_core::kAddPortFirstCommand;
inline constexpr int ID_ADD_PORT_LAST = program_core::kAddPortLastCommand;
inline constexpr int ID_SEND_PORT_CHANGES = program_core::kSendPortChangesCommand;

// The first program's document, items and file tree, as the shared port tree names them.
struct ZelkaPortTree {
    using TreeView = CItemTreeView;
    using Document = CTQZelkaVRPDoc;
    using Port = CComPort;
    using Amplifier = CCondAmp;
    using Channel = CAmpChan;
    using File = CZelkaFile;
    using FileView = CTQZelkaVRPFileView;
    static constexpr int kFileViewKind = 0;
};

class CTQZelkaVRPLinkView : public program_core::CPortTreeView<ZelkaPortTree> {
    Q_OBJECT

public:
    explicit CTQZelkaVRPLinkView(window_classes::CDocument* document, QWidget* parent = nullptr);
    ~CTQZelkaVRPLinkView() override;

    void OnInitialUpdate() override;

    // The commands of the port tree's own.
    void OnStoreSetup(int id);
    void OnRecallSetup(int id);

protected:
    std::unique_ptr<QMenu> BuildAmplifierMenu() override;
    std::unique_ptr<QMenu> BuildPortMenu() override;
    void AddRootEntries(QMenu& menu) override;
    QString AmplifierText(const CCondAmp& amplifier) const override;
    bool IsOffline(const CCondAmp& amplifier) const override;
    void SetChannelOverlay(CAmpChan& channel) override;
    void RefreshGrids(CCondAmp& amplifier) override;

private:
    void RegisterCommands();
    void UpdateAmplifierMenu(window_classes::CCmdUI& ui) const;
    void UpdatePortMenu(window_classes::CCmdUI& ui) const;
    void UpdateRootMenu(window_classes::CCmdUI& ui) const;
};

} // namespace tq::setup_program
