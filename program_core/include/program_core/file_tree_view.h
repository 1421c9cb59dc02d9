#pragma once

// CFileTreeView: the file tree of both programs, the setup files the user works with. A root,
// one node per open file and under each file one node per amplifier data set in it. From here
// files are made, opened, saved and closed, data sets deleted and shown in the grids, and
// setups copied to the amplifiers by dragging a file or a data set onto the port tree.
//
// A setup file is the user's data: a file that changed is never closed, and the program never
// quits, without the user choosing Save, Don't Save or Cancel; a named file whose data sets
// were all deleted can be saved, so the disk does not keep what the user deleted; a save that
// fails leaves the file under its old name and says why.
//
// A program's view derives from CFileTreeView<Program>, where Program names its tree base
// (TreeView, a CItemTreeView), its document and
// items (Document with m_ZelkaFiles, HideDataSet, HideFileDataSets, ExecuteCommand and
// Guarded; File with m_Amplifiers, m_bNew, m_strPath, m_nShownRows and m_pSetupFile; DataSet
// with m_nFirstRow and m_Channels), and gives what its object model does with a file.

#include "program_core/item_tree_view.h"
#include "program_core/update_hints.h"

#include "window_classes/command_router.h"
#include "window_classes/dialog_service.h"

#include "com/com_error.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QTreeWidgetItem>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tq::program_core {

// Node kinds of the file tree, by their image.
inline constexpr int kSessionRootImage = 8;
inline constexpr int kZelkaFileImage = 27;
inline constexpr int kDataSetImage = 7;

// Node kinds of the port tree, by their image.
inline constexpr int kLinkAmplifierImage = 1;
inline constexpr int kLinkPortImage = 4;
inline constexpr int kLinkRootImage = 6;
inline constexpr int kLinkChannelImage = 9;

// The menus of the file tree: the root's, a file's, a data set's.
inline constexpr int kSessionMenu = 147;
inline constexpr int kZlkFileMenu = 148;
inline constexpr int kDatasetMenu = 150;

// Commands of the file tree; the show and hide commands are the document's.
inline constexpr int kOpenFileCommand = 2026;
inline constexpr int kNewFileCommand = 2004;
inline constexpr int kNewFileToolCommand = 205;
inline constexpr int kCloseFileCommand = 3010;
inline constexpr int kDeleteDataSetCommand = 2018;
inline constexpr int kShowDataSetCommand = 5007;
inline constexpr int kHideDataSetCommand = 5008;
inline constexpr int kShowFileDataSetsCommand = 5009;
inline constexpr int kHideFileDataSetsCommand = 5011;

// What differs between the programs' file trees besides their object models.
struct FileTreeTexts {
    QString root;      // the root's text
    QString newFile;   // a new file's name, %1 its number
    QString openEntry; // the root menu's entries
    QString newEntry;
    QString filter; // the save dialog's
    QString suffix;
    QString changedQuestion; // %1 the file's name
    int saveCommand;
    int saveAsCommand;
    int frameOpenCommand; // the main frame's File/Open
};

// The data sets a file shows in the grids: its shown counter counts each once per grid.
template <class File>
int ShownDataSets(const File& file) {
    return static_cast<int>(std::count_if(file.m_Amplifiers.begin(), file.m_Amplifiers.end(),
                                          [](const auto* d) { return d->m_nFirstRow != -1; }));
}

template <class Program>
class CFileTreeView : public Program::TreeView {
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
    using File = typename Program::File;
    using DataSet = typename Program::DataSet;

    CFileTreeView(window_classes::CDocument* document, FileTreeTexts texts,
                  QWidget* parent = nullptr)
        : Base(document, parent), texts_(std::move(texts)) {
        SetOverlayImages({2});
        SetMenuSupport([this](int menuId) { return MakeMenuResource(menuId); }, nullptr);
        RegisterCommands();
    }

    // What the root's "Open" entry runs: by default the main frame's File/Open along the route.
    void SetOpenCommand(std::function<void()> open) { open_ = std::move(open); }

    void OnInitialUpdate() override {
        Base::OnInitialUpdate();
        Root();
    }
    // The document's hints concern the port tree and the grids.
    void OnUpdate(window_classes::CView*, int, window_classes::CObject*) override {}

    QTreeWidgetItem* GetRootNode() const { return root_; }

    // A new file "... File n", shown at once; its first save asks for a name. The number only
    // grows.
    void NewFile() {
        auto file = std::make_unique<File>();
        file->m_strName = texts_.newFile.arg(newFileCounter_);
        file->m_strPath = file->m_strName;
        CreateSetupFile(*file);
        File& shown = *file.release();
        Doc()->m_ZelkaFiles.push_back(&shown);
        FillFile(shown);
        ++newFileCounter_;
    }

    // Loads the setup file at path and shows it: the error text when it cannot be loaded
    // (nothing is added). A file already open under that path is selected instead.
    std::optional<QString> OpenFile(const QString& path) {
        const QString wanted = CanonicalPath(path);
        for (File* open : Doc()->m_ZelkaFiles) {
            if (!open->m_bNew && CanonicalPath(open->m_strPath) == wanted) {
                SelectItem(open);
                return std::nullopt;
            }
        }
        auto file = std::make_unique<File>();
        if (std::optional<QString> error = LoadSetupFile(*file, path)) {
            return error;
        }
        file->m_strPath = path;
        file->m_strName = QFileInfo(path).fileName();
        file->m_bNew = false;
        File& shown = *file.release();
        Doc()->m_ZelkaFiles.push_back(&shown);
        FillFile(shown);
        return std::nullopt;
    }

    // Shows a file item with the data sets of its setup file.
    void FillFile(File& file) {
        AddFileNode(file);
        if (file.m_pSetupFile != nullptr) {
            AddDataSets(file);
        }
    }
    // The file's node, last under the root.
    virtual void AddFileNode(File& file) {
        AddNode(file, Root(), file.m_strName, kZelkaFileImage);
        Root()->setExpanded(true);
    }
    // The data set's node, last under its file's node, not shown, selected.
    virtual void AddDataSetNode(DataSet& dataSet) {
        AddNode(dataSet, NodeOf(*dataSet.m_pParent), DataSetText(dataSet), kDataSetImage,
                kStateNotShown);
        SelectItem(&dataSet);
    }

    // Writes the file (a new one asks for its path first): false when nothing was written
    // (a new file without data sets, the dialog cancelled, or the save failed and was told).
    bool SaveFile(File* file) {
        if (file == nullptr || (file->m_Amplifiers.empty() && file->m_bNew)) {
            return false;
        }
        QString path = file->m_strPath;
        if (file->m_bNew) {
            const std::optional<QString> chosen = AskSavePath(*file);
            if (!chosen) {
                return false;
            }
            path = *chosen;
        }
        return Write(*file, path);
    }
    // Writes the file under a path the user chooses, starting at its present one.
    bool SaveFileAs(File& file) {
        if (file.m_Amplifiers.empty()) {
            return false;
        }
        const std::optional<QString> chosen = AskSavePath(file);
        return chosen && Write(file, *chosen);
    }
    // Saves every open file in the document's order.
    void SaveAllFiles() {
        const std::vector<File*> files = Doc()->m_ZelkaFiles;
        for (File* file : files) {
            SaveFile(file);
        }
    }
    // Asks Save / Don't Save / Cancel for each file that changed since it was loaded or saved:
    // false when the user cancelled or a save did not happen, so the program must not close.
    bool SaveModifiedFiles() {
        const std::vector<File*> files = Doc()->m_ZelkaFiles;
        for (File* file : files) {
            if (!NeedsSaving(*file)) {
                continue;
            }
            SelectItem(file);
            if (!SaveIfWanted(*file)) {
                return false;
            }
        }
        return true;
    }
    // Whether the file holds changes that a save would keep.
    bool NeedsSaving(const File& file) const {
        return IsModified(file) && !(file.m_bNew && file.m_Amplifiers.empty());
    }

    // Copies an amplifier of the port tree into a file: a serial the file holds takes the
    // setup into its data set (whose rows are refreshed), a new one gets a data set and node.
    void CopyAmplifierIntoFile(DataSet& amplifier, File& file) {
        if (file.m_pSetupFile == nullptr) {
            return;
        }
        AddToSetupFile(file, amplifier);
        SetModified(file);
        const auto held = std::find_if(file.m_Amplifiers.begin(), file.m_Amplifiers.end(),
                                       [&amplifier](const DataSet* dataSet) {
                                           return dataSet->m_strName == amplifier.m_strName;
                                       });
        if (held != file.m_Amplifiers.end()) {
            // The data set took the new setup: rows showing it would keep the old values.
            if ((*held)->m_nFirstRow != -1) {
                Doc()->UpdateAllViews(nullptr, HINT_AMPLIFIER, *held);
            }
            return;
        }
        std::unique_ptr<DataSet> dataSet = TakeDataSet(file, amplifier);
        if (dataSet != nullptr) {
            dataSet->m_strName = amplifier.m_strName;
            AdoptDataSet(file, std::move(dataSet));
        }
    }

    // The commands on the selected node.
    void OnFileSave() { SaveFile(SelectedFile()); }
    void OnFileSaveAs() {
        if (File* file = SelectedFile()) {
            SaveFileAs(*file);
        }
    }
    void OnFileClose() {
        File* file = SelectedFile();
        if (file == nullptr || (NeedsSaving(*file) && !SaveIfWanted(*file))) {
            return;
        }
        CloseFile(*file);
    }
    void OnDeleteDataSet() {
        DataSet* dataSet = SelectedDataSet();
        File* file = dataSet != nullptr ? dynamic_cast<File*>(dataSet->m_pParent) : nullptr;
        if (file == nullptr) {
            return;
        }
        Doc()->HideDataSet();
        // Out of the setup file first: when that fails the data set stays as it was.
        RemoveFromSetupFile(*file, *dataSet);
        SelectItem(file);
        RemoveNode(*dataSet);
        std::vector<DataSet*>& dataSets = file->m_Amplifiers;
        dataSets.erase(std::remove(dataSets.begin(), dataSets.end(), dataSet), dataSets.end());
        delete dataSet;
        SetModified(*file);
    }

    std::unique_ptr<QMenu> BuildMenu(QTreeWidgetItem* node) override {
        std::unique_ptr<QMenu> menu;
        switch (ImageOf(node)) {
        case kSessionRootImage:
            menu = MakeMenuResource(kSessionMenu);
            break;
        case kZelkaFileImage:
            menu = MakeMenuResource(kZlkFileMenu);
            break;
        case kDataSetImage:
            menu = MakeMenuResource(kDatasetMenu);
            break;
        default:
            return nullptr;
        }
        ApplyStates(*menu);
        return menu;
    }

protected:
    // What the object model does with a file. Failures are thrown (com::ComError) unless said.
    // The file's setup file object for a new file.
    virtual void CreateSetupFile(File& file) = 0;
    // Loads the file at path into a new item: the message when it cannot (nothing thrown).
    virtual std::optional<QString> LoadSetupFile(File& file, const QString& path) = 0;
    // Makes a data-set item for every amplifier of the file's setup file (AdoptDataSet).
    virtual void AddDataSets(File& file) = 0;
    // The text of a data set's node.
    virtual QString DataSetText(const DataSet& dataSet) const = 0;
    // Writes the setup file to path.
    virtual void WriteSetupFile(File& file, const QString& path) = 0;
    virtual void RemoveFromSetupFile(File& file, DataSet& dataSet) = 0;
    // Adds the amplifier to the setup file (or merges it into the one of its serial).
    virtual void AddToSetupFile(File& file, DataSet& amplifier) = 0;
    // A data set of the file's own copy of the amplifier, without name and node; null for none.
    virtual std::unique_ptr<DataSet> TakeDataSet(File& file, DataSet& amplifier) = 0;
    // Copies the setup of a dragged data set or file onto a node of the port tree.
    virtual void CopySetup(CBaseItem& source, QTreeWidgetItem* target) = 0;
    // Whether the file changed since it was loaded or saved; a change made here.
    virtual bool IsModified(const File& file) const = 0;
    virtual void SetModified(File&) {}
    virtual void SetSaved(File&) {}

    // Takes a new data set into the file, with its node.
    DataSet& AdoptDataSet(File& file, std::unique_ptr<DataSet> dataSet) {
        DataSet& adopted = *dataSet.release();
        adopted.m_pParent = &file;
        file.m_Amplifiers.push_back(&adopted);
        AddDataSetNode(adopted);
        return adopted;
    }

    Document* Doc() const { return static_cast<Document*>(GetDocument()); }
    File* SelectedFile() const { return dynamic_cast<File*>(GetSelectedItem()); }
    DataSet* SelectedDataSet() const { return dynamic_cast<DataSet*>(GetSelectedItem()); }
    const FileTreeTexts& Texts() const { return texts_; }

    QMenu& PopupOf(QMenu& menu) const override { return *menu.actions().front()->menu(); }

    bool CanDragItem(QTreeWidgetItem* item) override {
        const int image = ImageOf(item);
        return image == kDataSetImage || image == kZelkaFileImage;
    }
    QTreeWidgetItem* GetDropTarget(QTreeWidgetItem* item) override {
        QTreeWidgetItem* dragged = GetDragItem();
        if (item == nullptr || dragged == nullptr || item == dragged || item == dragged->parent() ||
            item->treeWidget() == GetTreeCtrl()) {
            return nullptr;
        }
        const int image = ImageOf(item);
        return image == kLinkAmplifierImage || image == kLinkPortImage || image == kLinkRootImage
                   ? item
                   : nullptr;
    }
    void OnDropOnTree(window_classes::CTreeCtrlEx* tree) override {
        tree->SelectDropTarget(nullptr);
        QTreeWidgetItem* dragged = GetDragItem();
        QTreeWidgetItem* target = GetDropItem();
        if (target == nullptr || target->treeWidget() != tree || GetDropTarget(target) == nullptr) {
            return;
        }
        if (CBaseItem* source = ItemOf(dragged)) {
            Doc()->Guarded([&] { CopySetup(*source, target); });
        }
        tree->setCurrentItem(target);
    }
    void OnDropOnList(QAbstractItemView* list) override {
        list->update();
        const int image = ImageOf(GetDragItem());
        if (image == kDataSetImage) {
            Doc()->ExecuteCommand(kShowDataSetCommand);
        } else if (image == kZelkaFileImage) {
            Doc()->ExecuteCommand(kShowFileDataSetsCommand);
        }
    }

private:
    QTreeWidgetItem* Root() {
        if (root_ == nullptr) {
            root_ = AddRootNode(texts_.root, kSessionRootImage);
        }
        return root_;
    }

    std::unique_ptr<QMenu> MakeMenuResource(int menuId) const {
        const std::array<MenuEntry, 7> file{
            MenuEntry{"Sho&w all Data Sets", kShowFileDataSetsCommand},
            MenuEntry{"&Hide all Data Sets", kHideFileDataSetsCommand},
            MenuEntry{nullptr, 0},
            MenuEntry{"&Save", texts_.saveCommand},
            MenuEntry{"Save &As ...", texts_.saveAsCommand},
            MenuEntry{nullptr, 0},
            MenuEntry{"&Close", kCloseFileCommand}};
        const std::array<MenuEntry, 4> dataSet{MenuEntry{"&Show Data", kShowDataSetCommand},
                                               MenuEntry{"&Hide Data", kHideDataSetCommand},
                                               MenuEntry{nullptr, 0},
                                               MenuEntry{"&Delete", kDeleteDataSetCommand}};
        switch (menuId) {
        case kSessionMenu: {
            auto menu = std::make_unique<QMenu>();
            QMenu* popup = menu->addMenu(QStringLiteral("Session"));
            AddMenuEntry(*popup, texts_.openEntry, kOpenFileCommand);
            AddMenuEntry(*popup, texts_.newEntry, kNewFileCommand);
            return menu;
        }
        case kZlkFileMenu:
            return MakeMenu(QStringLiteral("Zlk File"), file);
        case kDatasetMenu:
            return MakeMenu(QStringLiteral("Dataset"), dataSet);
        default:
            return nullptr;
        }
    }

    void RegisterCommands() {
        auto guarded = [this](int id, std::function<void()> operation) {
            OnCommand(id, [this, operation] { Doc()->Guarded(operation); });
        };
        OnCommand(kOpenFileCommand, [this] {
            if (open_) {
                open_();
            } else if (GetCommandRouter() != nullptr) {
                GetCommandRouter()->Execute(texts_.frameOpenCommand);
            }
        });
        guarded(kNewFileCommand, [this] { NewFile(); });
        guarded(kNewFileToolCommand, [this] { NewFile(); });
        guarded(texts_.saveCommand, [this] { OnFileSave(); });
        guarded(texts_.saveAsCommand, [this] { OnFileSaveAs(); });
        guarded(kCloseFileCommand, [this] { OnFileClose(); });
        guarded(kDeleteDataSetCommand, [this] { OnDeleteDataSet(); });
        // The document's show and hide commands, also when a pop-up is opened without a route.
        for (const int id : {kShowDataSetCommand, kHideDataSetCommand, kShowFileDataSetsCommand,
                             kHideFileDataSetsCommand}) {
            OnCommand(id, [this, id] { Doc()->ExecuteCommand(id); });
        }

        OnUpdateCommandUI(texts_.saveCommand, [this](window_classes::CCmdUI& ui) {
            const File* file = SelectedFile();
            // A named file whose data sets were all deleted is written empty, or the disk
            // would keep what the user deleted.
            ui.Enable(file != nullptr &&
                      (!file->m_Amplifiers.empty() || (!file->m_bNew && IsModified(*file))));
        });
        OnUpdateCommandUI(texts_.saveAsCommand, [this](window_classes::CCmdUI& ui) {
            const File* file = SelectedFile();
            ui.Enable(file != nullptr && !file->m_Amplifiers.empty());
        });
        OnUpdateCommandUI(kShowDataSetCommand, [this](window_classes::CCmdUI& ui) {
            const DataSet* dataSet = SelectedDataSet();
            ui.Enable(dataSet == nullptr || dataSet->m_nFirstRow == -1);
        });
        OnUpdateCommandUI(kHideDataSetCommand, [this](window_classes::CCmdUI& ui) {
            const DataSet* dataSet = SelectedDataSet();
            ui.Enable(dataSet == nullptr || dataSet->m_nFirstRow != -1);
        });
        // By the data sets themselves: the file's shown counter counts once per grid.
        OnUpdateCommandUI(kShowFileDataSetsCommand, [this](window_classes::CCmdUI& ui) {
            const File* file = SelectedFile();
            ui.Enable(file == nullptr ||
                      ShownDataSets(*file) < static_cast<int>(file->m_Amplifiers.size()));
        });
        OnUpdateCommandUI(kHideFileDataSetsCommand, [this](window_classes::CCmdUI& ui) {
            const File* file = SelectedFile();
            ui.Enable(file == nullptr || ShownDataSets(*file) > 0);
        });
    }

    std::optional<QString> AskSavePath(const File& file) {
        window_classes::FileRequest request;
        request.caption = QStringLiteral("Save As");
        request.fileName = file.m_strPath;
        request.filter = texts_.filter;
        request.defaultSuffix = texts_.suffix;
        const QString path = window_classes::Dialogs().GetSaveFileName(this, request);
        if (path.isEmpty()) {
            return std::nullopt;
        }
        // Two items of one path would overwrite each other's saves.
        for (const File* open : Doc()->m_ZelkaFiles) {
            if (open != &file && !open->m_bNew &&
                CanonicalPath(open->m_strPath) == CanonicalPath(path)) {
                window_classes::ShowMessage(
                    this,
                    QStringLiteral("%1 is open already. Close it before saving another file "
                                   "under its name.")
                        .arg(open->m_strName),
                    window_classes::MessageIcon::Warning);
                return std::nullopt;
            }
        }
        return path;
    }

    bool Write(File& file, const QString& path) {
        if (file.m_pSetupFile == nullptr) {
            return false;
        }
        // The item takes the path only once the file is on disk: a failed save leaves it under
        // the name it had.
        try {
            WriteSetupFile(file, path);
        } catch (const ComError& error) {
            window_classes::ShowMessage(
                this,
                QStringLiteral("%1 could not be saved to %2.\n%3")
                    .arg(file.m_strName, path, QString::fromUtf8(error.what())),
                window_classes::MessageIcon::Warning);
            return false;
        }
        file.m_strPath = path;
        file.m_strName = QFileInfo(path).fileName();
        file.m_bNew = false;
        SetSaved(file);
        if (QTreeWidgetItem* node = NodeOf(file)) {
            node->setText(0, file.m_strName);
        }
        if (ShownDataSets(file) > 0) {
            for (DataSet* dataSet : file.m_Amplifiers) {
                for (auto* channel : dataSet->m_Channels) {
                    Doc()->UpdateAllViews(this, HINT_FILE_SAVED, channel);
                }
            }
        }
        return true;
    }

    // Asks whether to save the changed file and saves it when asked: false when the file must
    // stay (cancelled, or the save did not happen).
    bool SaveIfWanted(File& file) {
        const window_classes::MessageRequest request{
            texts_.changedQuestion.arg(file.m_strName), QCoreApplication::applicationName(),
            window_classes::MessageIcon::Question, window_classes::MessageButtons::YesNoCancel};
        switch (window_classes::Dialogs().MessageBox(this, request)) {
        case window_classes::MessageAnswer::Yes:
            return SaveFile(&file);
        case window_classes::MessageAnswer::No:
            return true;
        default:
            return false;
        }
    }

    void CloseFile(File& file) {
        SelectItem(&file);
        Doc()->HideFileDataSets();
        RemoveNode(file);
        std::vector<File*>& files = Doc()->m_ZelkaFiles;
        files.erase(std::remove(files.begin(), files.end(), &file), files.end());
        delete &file;
    }

    FileTreeTexts texts_;
    QTreeWidgetItem* root_ = nullptr;
    std::uint32_t newFileCounter_ = 1;
    std::function<void()> open_;
};

} // namespace tq::program_core
