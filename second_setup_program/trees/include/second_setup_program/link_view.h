#pragma once

// CTQZelkaVRPLinkView: the second program's port tree "Active Ports", on the port tree both
// programs share. What is its own: its menus (tacho output, factory recall, transducer
// identification, power off, rescan with power-on), every "Add Port" entry adding its port, the
// disabled-channel overlay, and the two grids it refreshes.

#include "second_setup_program/file_view.h"
#include "second_setup_program/items.h"
#include "second_setup_program/program_views.h"
#include "second_setup_program/zelka_vrp_doc.h"

#include "program_core/port_tree_view.h"

#include <memory>

class QMenu;

namespace tq::second_setup_program {

using program_core::kLinkAmplifierImage;
using program_core::kLinkChannelImage;
using program_core::kLinkPortImage;
using program_core::kLinkRootImage;
using program_core::kOverlayAmplifierOffline;
using program_core::kOverlayChannelOffline;
using program_core::kOverlayChannelOverload;
// A disabled channel that is not in overload.
inline constexpr int kOverlayChannelDisabled = 5;

// A grid other than the program's grid views that rewrites every cell of an amplifier's rows.
class AmplifierRowsRefresh {
public:
    virtual ~AmplifierRowsRefresh() = default;
    virtual void RefreshAmplifierRows(CCondAmp& amplifier) = 0;
};

struct HovlekPortTree {
    using TreeView = program_core::CItemTreeView;
    using Document = CTQZelkaVRPDoc;
    using Port = CComPort;
    using Amplifier = CCondAmp;
    using Channel = CAmpChan;
    using File = CZelkaFile;
    using FileView = CTQZelkaVRPFileView;
    static constexpr int kFileViewKind = kFileView;
};

class CTQZelkaVRPLinkView : public program_core::CPortTreeView<HovlekPortTree>,
                            public ProgramView,
                            public ItemTree,
                            public PortTree {
    Q_OBJECT

public:
    explicit CTQZelkaVRPLinkView(window_classes::CDocument* document, QWidget* parent = nullptr);
    ~CTQZelkaVRPLinkView() override;

    int ViewKind() const override { return kLinkView; }
    CBaseItem* GetSelectedItem() const override { return CItemTreeView::GetSelectedItem(); }
    void SetStateImage(CBaseItem& item, int state) override {
        CItemTreeView::SetStateImage(item, state);
    }
    void AddPortNode(CComPort& port) override { CPortTreeView::AddPortNode(port); }
    void AddAmplifierNode(CCondAmp& amplifier) override {
        CPortTreeView::AddAmplifierNode(amplifier);
    }
    void AddChannelNode(CAmpChan& channel) override { CPortTreeView::AddChannelNode(channel); }
    void DeleteAmplifierNode(CCondAmp& amplifier) override {
        CPortTreeView::DeleteAmplifierNode(amplifier);
    }

    // The commands of the port tree's own, on the selected node.
    void OnRecallFactoryDefault();
    void OnSetTacho();
    void OnPowerOnPort();

protected:
    std::unique_ptr<QMenu> BuildAmplifierMenu() override;
    std::unique_ptr<QMenu> BuildPortMenu() override;
    void AddRootEntries(QMenu& menu) override;
    void AfterStates(QMenu& menu) override;
    bool AddsPortsPastTheSixteenth() const override { return true; }
    QString AmplifierText(const CCondAmp& amplifier) const override;
    bool IsOffline(const CCondAmp& amplifier) const override;
    void SetChannelOverlay(CAmpChan& channel) override;
    void RefreshGrids(CCondAmp& amplifier) override;

private:
    void RegisterCommands();
    CComPort* SelectedPort() const;
    CCondAmp* SelectedAmplifier() const;
    bool Pending() const;
    void UpdateAmplifierMenu(window_classes::CCmdUI& ui) const;
    void UpdatePortMenu(window_classes::CCmdUI& ui) const;
    void UpdateRootMenu(window_classes::CCmdUI& ui) const;
};

} // namespace tq::second_setup_program
