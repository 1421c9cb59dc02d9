#include "setup_program/file_view.h"

#include "setup_program/zelka_vrp_doc.h"

#include "window_classes/command_router.h"
#include "window_classes/dialog_service.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/create.h"
#include "com/enum_variant.h"
#include "com/variant.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QTreeWidgetItem>

#include <algorithm>
#include <array>

namespace tq::setup_program {

using window_classes::CCmdUI;
using window_classes::MessageAnswer;
using window_classes::MessageButtons;
using window_classes::MessageIcon;
using window_classes::MessageRequest;

namespace {

// The port tree's nodes a file or a data set drops on.
constexpr int kAmplifierNodeImage = 1;
constexpr int kPortNodeImage = 4;
constexpr int kActivePortsImage = 6;

constexpr ULONG kEnumBatch = 64;

// The main frame's File/Open, which the root's "Open Zelka file" runs.
constexpr int kFrameOpenCommand = 206;

const QString kFilter = QStringLiteral("Zelka (*.zlk)");
const QString kSuffix = QStringLiteral("zlk");

// The device model takes the path of a "file://" address literally (blanks, '#' and '%'
// included), so the address is the path as it stands.
Bstr UrlOf(const QString& path) {
    return Bstr((QStringLiteral("file://") + path).toStdString());
}

// The path an open file is compared by: the file it names, where it exists.
QString Canonical(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The device model's setup file object, in process and running; null when it cannot be made.
ComPtr<ISetupFile> CreateSetupFile(HRESULT* result) {
    ComPtr<IUnknown> object;
    HRESULT hr =
        CoCreateInstance(CLSID_SetupFile, nullptr, CLSCTX_ALL, IID_IUnknown, object.putVoid());
    if (SUCCEEDED(hr)) {
        hr = OleRun(object.get());
    }
    ComPtr<ISetupFile> file;
    if (SUCCEEDED(hr)) {
        hr = object.queryInterface(&file);
    }
    *result = hr;
    return SUCCEEDED(hr) ? file : nullptr;
}

int ShownDataSets(const CZelkaFile& file) {
    return static_cast<int>(std::count_if(file.m_Amplifiers.begin(), file.m_Amplifiers.end(),
                                          [](const CCondAmp* d) { return d->m_nFirstRow != -1; }));
}

struct MenuEntry {
    const char* text;
    int id; // 0: a separator
};

constexpr std::array kSessionEntries{MenuEntry{"&Open Zelka file", ID_OPEN_ZELKA_FILE},
                                     MenuEntry{"&New Zelka file", ID_NEW_ZELKA_FILE}};
constexpr std::array kZlkFileEntries{MenuEntry{"Sho&w all Data Sets", ID_SHOW_FILE_DATA_SETS},
                                     MenuEntry{"&Hide all Data Sets", ID_HIDE_FILE_DATA_SETS},
                                     MenuEntry{nullptr, 0},
                                     MenuEntry{"&Save", ID_SAVE_FILE},
                                     MenuEntry{"Save &As ...", ID_SAVE_FILE_AS},
                                     MenuEntry{nullptr, 0},
                                     MenuEntry{"&Close", ID_CLOSE_FILE}};
constexpr std::array kDatasetEntries{
    MenuEntry{"&Show Data", ID_SHOW_DATA_SET}, MenuEntry{"&Hide Data", ID_HIDE_DATA_SET},
    MenuEntry{nullptr, 0}, MenuEntry{"&Delete", ID_DELETE_DATA_SET}};

// A menu resource: a bar whose first submenu is the pop-up.
template <std::size_t N>
std::unique_ptr<QMenu> MakeMenu(const char* title, const std::array<MenuEntry, N>& entries) {
    auto menu = std::make_unique<QMenu>();
    QMenu* popup = menu->addMenu(QString::fromUtf8(title));
    for (const MenuEntry& entry : entries) {
        if (entry.id == 0) {
            popup->addSeparator();
        } else {
            popup->addAction(QString::fromUtf8(entry.text))->setData(entry.id);
        }
    }
    return menu;
}

} // namespace

CTQZelkaVRPFileView::CTQZelkaVRPFileView(window_classes::CDocument* document, QWidget* parent)
    : CItemTreeView(document, parent) {
    SetOverlayImages({2});
    SetMenuSupport(
        [](int menuId) -> std::unique_ptr<QMenu> {
            switch (menuId) {
            case kSessionMenu:
                return MakeMenu("Session", kSessionEntries);
            case kZlkFileMenu:
                return MakeMenu("Zlk File", kZlkFileEntries);
            case kDatasetMenu:
                return MakeMenu("Dataset", kDatasetEntries);
            default:
                return nullptr;
            }
        },
        nullptr);
    RegisterCommands();
}

CTQZelkaVRPFileView::~CTQZelkaVRPFileView() = default;

void CTQZelkaVRPFileView::SetCommandRouter(window_classes::CommandRouter* router) {
    router_ = router;
}

CTQZelkaVRPDoc* CTQZelkaVRPFileView::Doc() const {
    return static_cast<CTQZelkaVRPDoc*>(GetDocument());
}

void CTQZelkaVRPFileView::RegisterCommands() {
    auto guarded = [this](int id, std::function<void()> operation) {
        OnCommand(id, [this, operation] { Doc()->Guarded(operation); });
    };
    OnCommand(ID_OPEN_ZELKA_FILE, [this] {
        if (open_) {
            open_();
        } else if (router_ != nullptr) {
            router_->Execute(kFrameOpenCommand);
        }
    });
    guarded(ID_NEW_ZELKA_FILE, [this] { NewFile(); });
    guarded(ID_NEW_FILE, [this] { NewFile(); });
    guarded(ID_SAVE_FILE, [this] { OnFileSave(); });
    guarded(ID_SAVE_FILE_AS, [this] { OnFileSaveAs(); });
    guarded(ID_CLOSE_FILE, [this] { OnFileClose(); });
    guarded(ID_DELETE_DATA_SET, [this] { OnDeleteDataSet(); });
    // The document's show and hide commands, also when a pop-up is opened without a route.
    for (const int id :
         {ID_SHOW_DATA_SET, ID_HIDE_DATA_SET, ID_SHOW_FILE_DATA_SETS, ID_HIDE_FILE_DATA_SETS}) {
        OnCommand(id, [this, id] { Doc()->ExecuteCommand(id); });
    }

    OnUpdateCommandUI(ID_SAVE_FILE, [this](CCmdUI& ui) {
        const CZelkaFile* file = SelectedFile();
        // A named file whose data sets were all deleted is written empty, or the disk would
        // keep what the user deleted.
        ui.Enable(file != nullptr &&
                  (!file->m_Amplifiers.empty() || (!file->m_bNew && file->m_bModified)));
    });
    OnUpdateCommandUI(ID_SAVE_FILE_AS, [this](CCmdUI& ui) {
        const CZelkaFile* file = SelectedFile();
        ui.Enable(file != nullptr && !file->m_Amplifiers.empty());
    });
    OnUpdateCommandUI(ID_SHOW_DATA_SET, [this](CCmdUI& ui) {
        const CCondAmp* dataSet = SelectedDataSet();
        ui.Enable(dataSet == nullptr || dataSet->m_nFirstRow == -1);
    });
    OnUpdateCommandUI(ID_HIDE_DATA_SET, [this](CCmdUI& ui) {
        const CCondAmp* dataSet = SelectedDataSet();
        ui.Enable(dataSet == nullptr || dataSet->m_nFirstRow != -1);
    });
    // By the data sets themselves: the file's shown counter counts once per grid.
    OnUpdateCommandUI(ID_SHOW_FILE_DATA_SETS, [this](CCmdUI& ui) {
        const CZelkaFile* file = SelectedFile();
        ui.Enable(file == nullptr ||
                  ShownDataSets(*file) < static_cast<int>(file->m_Amplifiers.size()));
    });
    OnUpdateCommandUI(ID_HIDE_FILE_DATA_SETS, [this](CCmdUI& ui) {
        const CZelkaFile* file = SelectedFile();
        ui.Enable(file == nullptr || ShownDataSets(*file) > 0);
    });
}

QTreeWidgetItem* CTQZelkaVRPFileView::Root() {
    if (root_ == nullptr) {
        root_ = AddRootNode(QStringLiteral("Zelka Session"), kSessionRootImage);
    }
    return root_;
}

void CTQZelkaVRPFileView::OnInitialUpdate() {
    CItemTreeView::OnInitialUpdate();
    Root();
}

CZelkaFile* CTQZelkaVRPFileView::SelectedFile() const {
    return dynamic_cast<CZelkaFile*>(GetSelectedItem());
}

CCondAmp* CTQZelkaVRPFileView::SelectedDataSet() const {
    return dynamic_cast<CCondAmp*>(GetSelectedItem());
}

// Files.

void CTQZelkaVRPFileView::NewFile() {
    auto* file = new CZelkaFile;
    file->m_strName = QStringLiteral("Zelka File %1").arg(newFileCounter_);
    file->m_strPath = file->m_strName;
    HRESULT hr = S_OK;
    file->m_pSetupFile = CreateSetupFile(&hr);
    Doc()->m_ZelkaFiles.push_back(file);
    FillFile(*file);
    ++newFileCounter_;
}

QString CTQZelkaVRPFileView::LoadFailureText(const QString& path, const QString& text) {
    // The object model and the XML layer each put the file before their reason: the user
    // reads its path once and the reason in plain words.
    QString reason = text;
    for (;;) {
        const qsizetype colon = reason.indexOf(QStringLiteral(": "));
        const QString head = reason.left(colon);
        if (colon < 0 || !(head.startsWith(QStringLiteral("Cannot load ")) || head.contains(u'/')))
            break;
        reason = reason.mid(colon + 2);
    }
    if (reason.startsWith(QStringLiteral("No document element"))) {
        reason = QStringLiteral("The file is empty or is not a setup file.");
    } else if (reason.contains(QRegularExpression(QStringLiteral(" at line \\d+, column \\d+$")))) {
        // The XML reader's own words, with where it stopped.
        reason = QStringLiteral("The file is damaged (%1).").arg(reason.toLower());
    } else if (!reason.isEmpty()) {
        reason[0] = reason[0].toUpper();
    }
    return QStringLiteral("Cannot load %1:\n%2").arg(path, reason);
}

std::optional<QString> CTQZelkaVRPFileView::OpenFile(const QString& path) {
    const QString wanted = Canonical(path);
    for (CZelkaFile* open : Doc()->m_ZelkaFiles) {
        if (!open->m_bNew && Canonical(open->m_strPath) == wanted) {
            SelectItem(open);
            return std::nullopt;
        }
    }
    auto file = std::make_unique<CZelkaFile>();
    HRESULT hr = S_OK;
    file->m_pSetupFile = CreateSetupFile(&hr);
    if (file->m_pSetupFile == nullptr) {
        return QStringLiteral("The setup file object cannot be created (%1).")
            .arg(QString::fromUtf8(ComError(hr).what()));
    }
    try {
        Check(file->m_pSetupFile, file->m_pSetupFile->LoadFromURL(UrlOf(path).get()));
    } catch (const ComError& error) {
        return LoadFailureText(path, QString::fromUtf8(error.what()));
    }
    file->m_strPath = path;
    file->m_strName = QFileInfo(path).fileName();
    file->m_bNew = false;
    CZelkaFile& shown = *file.release();
    Doc()->m_ZelkaFiles.push_back(&shown);
    FillFile(shown);
    return std::nullopt;
}

void CTQZelkaVRPFileView::AddFileNode(CZelkaFile& file) {
    AddNode(file, Root(), file.m_strName, kZelkaFileImage);
    Root()->setExpanded(true);
}

void CTQZelkaVRPFileView::FillFile(CZelkaFile& file) {
    AddFileNode(file);
    if (file.m_pSetupFile == nullptr) {
        return;
    }
    ComPtr<IUnknown> unknown;
    Check(file.m_pSetupFile, file.m_pSetupFile->get_EnumAmplifiers(unknown.put()));
    ComPtr<IEnumVARIANT> amplifiers;
    if (unknown == nullptr || FAILED(unknown.queryInterface(&amplifiers))) {
        return;
    }
    for (;;) {
        std::array<Variant, kEnumBatch> batch;
        ULONG fetched = 0;
        amplifiers->Next(kEnumBatch, batch.data(), &fetched);
        if (fetched == 0) {
            break;
        }
        for (ULONG k = 0; k < fetched; ++k) {
            IUnknown* element = batch[k].vt == VT_DISPATCH  ? batch[k].pdispVal
                                : batch[k].vt == VT_UNKNOWN ? batch[k].punkVal
                                                            : nullptr;
            ComPtr<IAmplifier> amplifier;
            if (element != nullptr &&
                SUCCEEDED(element->QueryInterface(IAmplifier::iid, amplifier.putVoid()))) {
                AddDataSet(file, amplifier.get());
            }
        }
    }
}

CCondAmp& CTQZelkaVRPFileView::AddDataSet(CZelkaFile& file, IAmplifier* amplifier) {
    LONG serial = 0;
    Check(ComPtr<IAmplifier>(amplifier), amplifier->get_Serial(&serial));
    auto* dataSet = new CCondAmp(amplifier, Doc()->Dispatcher());
    dataSet->m_strName = QString::number(serial);
    dataSet->m_pParent = &file;
    file.m_Amplifiers.push_back(dataSet);
    AddDataSetNode(*dataSet);
    return *dataSet;
}

void CTQZelkaVRPFileView::AddDataSetNode(CCondAmp& dataSet) {
    LONG serial = 0;
    Check(dataSet.m_pAmplifier, dataSet.m_pAmplifier->get_Serial(&serial));
    AddNode(dataSet, NodeOf(*dataSet.m_pParent), QString::number(serial), kDataSetImage,
            kStateNotShown);
    SelectItem(&dataSet);
}

// Saving.

bool CTQZelkaVRPFileView::NeedsSaving(const CZelkaFile& file) {
    return file.m_bModified && !(file.m_bNew && file.m_Amplifiers.empty());
}

std::optional<QString> CTQZelkaVRPFileView::AskSavePath(const CZelkaFile& file) {
    window_classes::FileRequest request;
    request.caption = QStringLiteral("Save As");
    request.fileName = file.m_strPath;
    request.filter = kFilter;
    request.defaultSuffix = kSuffix;
    const QString path = window_classes::Dialogs().GetSaveFileName(this, request);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    // Two items of one path would overwrite each other's saves.
    for (const CZelkaFile* open : Doc()->m_ZelkaFiles) {
        if (open != &file && !open->m_bNew && Canonical(open->m_strPath) == Canonical(path)) {
            window_classes::ShowMessage(
                this,
                QStringLiteral("%1 is open already. Close it before saving another file under "
                               "its name.")
                    .arg(open->m_strName),
                MessageIcon::Warning);
            return std::nullopt;
        }
    }
    return path;
}

bool CTQZelkaVRPFileView::Write(CZelkaFile& file, const QString& path) {
    if (file.m_pSetupFile == nullptr) {
        return false;
    }
    // The item takes the path only once the file is on disk: a failed save leaves it under
    // the name it had.
    try {
        Check(file.m_pSetupFile, file.m_pSetupFile->SaveToURL(UrlOf(path).get()));
    } catch (const ComError& error) {
        window_classes::ShowMessage(this,
                                    QStringLiteral("%1 could not be saved to %2.\n%3")
                                        .arg(file.m_strName, path, QString::fromUtf8(error.what())),
                                    MessageIcon::Warning);
        return false;
    }
    file.m_strPath = path;
    file.m_strName = QFileInfo(path).fileName();
    file.m_bNew = false;
    file.m_bModified = false;
    if (QTreeWidgetItem* node = NodeOf(file)) {
        node->setText(0, file.m_strName);
    }
    if (ShownDataSets(file) > 0) {
        for (CCondAmp* dataSet : file.m_Amplifiers) {
            for (CAmpChan* channel : dataSet->m_Channels) {
                Doc()->UpdateAllViews(this, HINT_FILE_SAVED, channel);
            }
        }
    }
    return true;
}

bool CTQZelkaVRPFileView::SaveFile(CZelkaFile* file) {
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

bool CTQZelkaVRPFileView::SaveFileAs(CZelkaFile& file) {
    if (file.m_Amplifiers.empty()) {
        return false;
    }
    const std::optional<QString> chosen = AskSavePath(file);
    return chosen && Write(file, *chosen);
}

void CTQZelkaVRPFileView::SaveAllFiles() {
    const std::vector<CZelkaFile*> files = Doc()->m_ZelkaFiles;
    for (CZelkaFile* file : files) {
        SaveFile(file);
    }
}

CTQZelkaVRPFileView::Answer CTQZelkaVRPFileView::AskToSave(const CZelkaFile& file) {
    const MessageRequest request{
        QStringLiteral("The setup file %1 has changed.\nDo you want to save the changes?")
            .arg(file.m_strName),
        QCoreApplication::applicationName(), MessageIcon::Question, MessageButtons::YesNoCancel};
    switch (window_classes::Dialogs().MessageBox(this, request)) {
    case MessageAnswer::Yes:
        return Answer::Save;
    case MessageAnswer::No:
        return Answer::DontSave;
    default:
        return Answer::Cancel;
    }
}

bool CTQZelkaVRPFileView::SaveModifiedFiles() {
    const std::vector<CZelkaFile*> files = Doc()->m_ZelkaFiles;
    for (CZelkaFile* file : files) {
        if (!NeedsSaving(*file)) {
            continue;
        }
        SelectItem(file);
        switch (AskToSave(*file)) {
        case Answer::Save:
            if (!SaveFile(file)) {
                return false;
            }
            break;
        case Answer::DontSave:
            break;
        case Answer::Cancel:
            return false;
        }
    }
    return true;
}

void CTQZelkaVRPFileView::OnFileSave() {
    SaveFile(SelectedFile());
}

void CTQZelkaVRPFileView::OnFileSaveAs() {
    if (CZelkaFile* file = SelectedFile()) {
        SaveFileAs(*file);
    }
}

// Closing and deleting.

void CTQZelkaVRPFileView::OnFileClose() {
    CZelkaFile* file = SelectedFile();
    if (file == nullptr) {
        return;
    }
    if (NeedsSaving(*file)) {
        switch (AskToSave(*file)) {
        case Answer::Save:
            if (!SaveFile(file)) {
                return;
            }
            break;
        case Answer::DontSave:
            break;
        case Answer::Cancel:
            return;
        }
    }
    CloseFile(*file);
}

void CTQZelkaVRPFileView::CloseFile(CZelkaFile& file) {
    SelectItem(&file);
    Doc()->HideFileDataSets();
    RemoveNode(file);
    std::vector<CZelkaFile*>& files = Doc()->m_ZelkaFiles;
    files.erase(std::remove(files.begin(), files.end(), &file), files.end());
    delete &file;
}

void CTQZelkaVRPFileView::OnDeleteDataSet() {
    CCondAmp* dataSet = SelectedDataSet();
    auto* file = dataSet != nullptr ? dynamic_cast<CZelkaFile*>(dataSet->m_pParent) : nullptr;
    if (file == nullptr) {
        return;
    }
    Doc()->HideDataSet();
    LONG serial = 0;
    Check(dataSet->m_pAmplifier, dataSet->m_pAmplifier->get_Serial(&serial));
    // Out of the setup file first: when that fails the data set stays as it was.
    Check(file->m_pSetupFile, file->m_pSetupFile->Remove(serial));
    SelectItem(file);
    RemoveNode(*dataSet);
    std::vector<CCondAmp*>& dataSets = file->m_Amplifiers;
    dataSets.erase(std::remove(dataSets.begin(), dataSets.end(), dataSet), dataSets.end());
    delete dataSet;
    file->m_bModified = true;
}

// Copying from the port tree into a file.

void CTQZelkaVRPFileView::CopyAmplifierIntoFile(CCondAmp& amplifier, CZelkaFile& file) {
    if (file.m_pSetupFile == nullptr) {
        return;
    }
    Check(file.m_pSetupFile, file.m_pSetupFile->AddAmplifier(amplifier.m_pAmplifier.get()));
    file.m_bModified = true;
    const auto held = std::find_if(file.m_Amplifiers.begin(), file.m_Amplifiers.end(),
                                   [&amplifier](const CCondAmp* dataSet) {
                                       return dataSet->m_strName == amplifier.m_strName;
                                   });
    if (held != file.m_Amplifiers.end()) {
        // The data set took the new setup: rows showing it would keep the old values.
        if ((*held)->m_nFirstRow != -1) {
            Doc()->UpdateAllViews(nullptr, HINT_AMPLIFIER, *held);
        }
        return;
    }
    LONG serial = 0;
    Check(amplifier.m_pAmplifier, amplifier.m_pAmplifier->get_Serial(&serial));
    ComPtr<IAmplifier> stored;
    Check(file.m_pSetupFile, file.m_pSetupFile->get_Amplifier(serial, stored.put()));
    if (stored == nullptr) {
        return;
    }
    AddDataSet(file, stored.get()).m_strName = amplifier.m_strName;
}

// Menus.

void CTQZelkaVRPFileView::ApplyStates(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            ApplyStates(*action->menu());
        } else if (action->data().isValid()) {
            CCmdUI ui(action->data().toInt());
            UpdateCommandUI(ui);
            action->setEnabled(ui.Enabled().value_or(true));
        }
    }
}

std::unique_ptr<QMenu> CTQZelkaVRPFileView::BuildMenu(QTreeWidgetItem* node) {
    std::unique_ptr<QMenu> menu;
    switch (ImageOf(node)) {
    case kSessionRootImage:
        menu = MakeMenu("Session", kSessionEntries);
        break;
    case kZelkaFileImage:
        menu = MakeMenu("Zlk File", kZlkFileEntries);
        break;
    case kDataSetImage:
        menu = MakeMenu("Dataset", kDatasetEntries);
        break;
    default:
        return nullptr;
    }
    ApplyStates(*menu);
    return menu;
}

void CTQZelkaVRPFileView::OnContextMenu(const QPoint& globalPos) {
    window_classes::CTreeCtrlEx* tree = GetTreeCtrl();
    const QPoint point = tree->viewport()->mapFromGlobal(globalPos);
    QTreeWidgetItem* node = tree->HitTest(point);
    if (node == nullptr) {
        return;
    }
    tree->setCurrentItem(node);
    if (!tree->visualItemRect(node).contains(point)) {
        return;
    }
    tree->SelectDropTarget(nullptr);
    const std::unique_ptr<QMenu> menu = BuildMenu(node);
    if (menu == nullptr) {
        return;
    }
    QMenu& popup = *menu->actions().front()->menu();
    if (router_ != nullptr) {
        router_->TrackPopupMenu(popup, globalPos, this);
        return;
    }
    if (QAction* chosen = popup.exec(globalPos); chosen != nullptr && chosen->data().isValid()) {
        ExecuteCommand(chosen->data().toInt());
    }
}

void CTQZelkaVRPFileView::contextMenuEvent(QContextMenuEvent* event) {
    OnContextMenu(event->globalPos());
}

// Dragging.

bool CTQZelkaVRPFileView::CanDragItem(QTreeWidgetItem* item) {
    const int image = ImageOf(item);
    return image == kDataSetImage || image == kZelkaFileImage;
}

QTreeWidgetItem* CTQZelkaVRPFileView::GetDropTarget(QTreeWidgetItem* item) {
    QTreeWidgetItem* dragged = GetDragItem();
    if (item == nullptr || dragged == nullptr || item == dragged || item == dragged->parent() ||
        item->treeWidget() == GetTreeCtrl()) {
        return nullptr;
    }
    const int image = ImageOf(item);
    return image == kAmplifierNodeImage || image == kPortNodeImage || image == kActivePortsImage
               ? item
               : nullptr;
}

void CTQZelkaVRPFileView::OnDropOnTree(window_classes::CTreeCtrlEx* tree) {
    tree->SelectDropTarget(nullptr);
    QTreeWidgetItem* dragged = GetDragItem();
    QTreeWidgetItem* target = GetDropItem();
    if (target == nullptr || target->treeWidget() != tree || GetDropTarget(target) == nullptr) {
        return;
    }
    Doc()->Guarded([&] { CopySetup(dragged, target); });
    tree->setCurrentItem(target);
}

void CTQZelkaVRPFileView::CopySetup(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    CBaseItem* source = ItemOf(dragged);
    CBaseItem* destination = ItemOf(target);
    const int targetImage = ImageOf(target);
    if (auto* dataSet = dynamic_cast<CCondAmp*>(source); dataSet != nullptr) {
        IAmplifier* setup = dataSet->m_pAmplifier.get();
        if (targetImage == kActivePortsImage) {
            Check(Doc()->m_pRoot, Doc()->m_pRoot->CopySetupFromAmplifier(setup));
        } else if (auto* port = dynamic_cast<CComPort*>(destination)) {
            Check(port->m_pPort, port->m_pPort->CopySetupFromAmplifier(setup));
        } else if (auto* amplifier = dynamic_cast<CCondAmp*>(destination)) {
            Check(amplifier->m_pAmplifier, amplifier->m_pAmplifier->CopySetupFromAmplifier(setup));
        }
    } else if (auto* file = dynamic_cast<CZelkaFile*>(source); file != nullptr) {
        ISetupFile* setups = file->m_pSetupFile.get();
        if (setups == nullptr) {
            return;
        }
        if (targetImage == kActivePortsImage) {
            Check(Doc()->m_pRoot, Doc()->m_pRoot->CopySetupFromSetupFile(setups));
        } else if (auto* port = dynamic_cast<CComPort*>(destination)) {
            Check(port->m_pPort, port->m_pPort->CopySetupFromSetupFile(setups));
        } else if (auto* amplifier = dynamic_cast<CCondAmp*>(destination)) {
            Check(amplifier->m_pAmplifier, amplifier->m_pAmplifier->CopySetupFromSetupFile(setups));
        }
    }
}

void CTQZelkaVRPFileView::OnDropOnList(QAbstractItemView* list) {
    list->update();
    const int image = ImageOf(GetDragItem());
    if (image == kDataSetImage) {
        Doc()->ExecuteCommand(ID_SHOW_DATA_SET);
    } else if (image == kZelkaFileImage) {
        Doc()->ExecuteCommand(ID_SHOW_FILE_DATA_SETS);
    }
}

} // namespace tq::setup_program
