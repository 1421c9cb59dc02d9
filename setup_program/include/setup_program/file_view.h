#pragma once

// CTQZelkaVRPFileView: the file tree, the setup files the user works with. A root, one node
// per open setup file and under each file one node per amplifier data set in it. From here
// files are made, opened, saved and closed, data sets deleted and shown in the grids, and
// setups copied to the amplifiers by dragging a file or a data set onto the port tree.
//
// A setup file is the user's data: a file that changed is never closed, and the program never
// quits, without the user choosing Save, Don't Save or Cancel; a save that fails leaves the
// file under its old name and says why.

#include "setup_program/item_tree_view.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace tq::window_classes {
class CommandRouter;
}

namespace tq::setup_program {

class CTQZelkaVRPDoc;

// Node kinds of the file tree, by their image.
inline constexpr int kSessionRootImage = 8;
inline constexpr int kZelkaFileImage = 27;
inline constexpr int kDataSetImage = 7;

// The menus of the file tree: the root's, a file's, a data set's.
inline constexpr int kSessionMenu = 147;
inline constexpr int kZlkFileMenu = 148;
inline constexpr int kDatasetMenu = 150;

// Commands of the file tree's own (the show and hide commands are the document's).
inline constexpr int ID_OPEN_ZELKA_FILE = 2026;
inline constexpr int ID_NEW_ZELKA_FILE = 2004;
inline constexpr int ID_NEW_FILE = 205;
inline constexpr int ID_SAVE_FILE = 123;
inline constexpr int ID_SAVE_FILE_AS = 124;
inline constexpr int ID_CLOSE_FILE = 3010;
inline constexpr int ID_DELETE_DATA_SET = 2018;

class CTQZelkaVRPFileView : public CItemTreeView {
    Q_OBJECT

public:
    explicit CTQZelkaVRPFileView(window_classes::CDocument* document, QWidget* parent = nullptr);
    ~CTQZelkaVRPFileView() override;

    // The route the chosen pop-up commands take after this view.
    void SetCommandRouter(window_classes::CommandRouter* router);
    // What the root's "Open Zelka file" runs: by default the main frame's File/Open along the
    // route.
    void SetOpenCommand(std::function<void()> open) { open_ = std::move(open); }

    void OnInitialUpdate() override;
    // The document's hints concern the port tree and the grids.
    void OnUpdate(window_classes::CView*, int, window_classes::CObject*) override {}

    QTreeWidgetItem* GetRootNode() const { return root_; }

    // A new file "Zelka File n", shown at once; its first save asks for a name.
    void NewFile();
    // Loads the setup file at path and shows it: the device model's error text when it cannot
    // be loaded (nothing is added). A file already open under that path is selected instead.
    // The message of a file that could not be loaded: its path once, then the reason.
    static QString LoadFailureText(const QString& path, const QString& text);
    std::optional<QString> OpenFile(const QString& path);
    // Shows a file item with the data sets of its setup file.
    void FillFile(CZelkaFile& file);
    // The file's node, last under the root.
    virtual void AddFileNode(CZelkaFile& file);
    // The data set's node, last under its file's node, not shown, selected.
    virtual void AddDataSetNode(CCondAmp& dataSet);

    // Writes the file (a new one asks for its path first): false when nothing was written
    // (a new file without data sets, the dialog cancelled, or the save failed and was told).
    bool SaveFile(CZelkaFile* file);
    // Writes the file under a path the user chooses, starting at its present one.
    bool SaveFileAs(CZelkaFile& file);
    // Saves every open file in the document's order.
    void SaveAllFiles();
    // Asks Save / Don't Save / Cancel for each file that changed since it was loaded or saved:
    // false when the user cancelled or a save did not happen, so the program must not close.
    bool SaveModifiedFiles();
    // Whether the file holds changes that a save would keep.
    static bool NeedsSaving(const CZelkaFile& file);

    // Copies an amplifier of the port tree into a file: a serial the file holds takes the
    // setup into its data set (whose rows are refreshed), a new one gets a data set and node.
    void CopyAmplifierIntoFile(CCondAmp& amplifier, CZelkaFile& file);

    // The commands on the selected node.
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileClose();
    void OnDeleteDataSet();

    // The pop-up of a node (none for unknown nodes), its entries enabled as now.
    std::unique_ptr<QMenu> BuildMenu(QTreeWidgetItem* node);
    // The right button at a screen point: selects the node there and opens its pop-up.
    void OnContextMenu(const QPoint& globalPos);

protected:
    bool CanDragItem(QTreeWidgetItem* item) override;
    QTreeWidgetItem* GetDropTarget(QTreeWidgetItem* item) override;
    void OnDropOnTree(window_classes::CTreeCtrlEx* tree) override;
    void OnDropOnList(QAbstractItemView* list) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class Answer { Save, DontSave, Cancel };

    CTQZelkaVRPDoc* Doc() const;
    QTreeWidgetItem* Root();
    void RegisterCommands();
    void ApplyStates(QMenu& menu);
    CZelkaFile* SelectedFile() const;
    CCondAmp* SelectedDataSet() const;
    CCondAmp& AddDataSet(CZelkaFile& file, IAmplifier* amplifier);
    // The file as the user knows it and what the save dialog needs.
    std::optional<QString> AskSavePath(const CZelkaFile& file);
    bool Write(CZelkaFile& file, const QString& path);
    Answer AskToSave(const CZelkaFile& file);
    void CloseFile(CZelkaFile& file);
    void CopySetup(QTreeWidgetItem* dragged, QTreeWidgetItem* target);

    QTreeWidgetItem* root_ = nullptr;
    std::uint32_t newFileCounter_ = 1;
    std::function<void()> open_;
    QPointer<window_classes::CommandRouter> router_;
};

} // namespace tq::setup_program
