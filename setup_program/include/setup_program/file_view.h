#pragma once

// CTQZelkaVRPFileView: the file tree of the setup files (".zlk") the user works with, on the
// file tree both programs share. What is the first program's own: its texts and the setup
// file objects of its object model, addressed by "file://" addresses.

#include "setup_program/item_tree_view.h"

#include "setup_program/zelka_vrp_doc.h"

#include "program_core/file_tree_view.h"

#include <QString>

#include <optional>

namespace tq::setup_program {

class CTQZelkaVRPDoc;

using program_core::kDataSetImage;
using program_core::kDatasetMenu;
using program_core::kSessionMenu;
using program_core::kSessionRootImage;
using program_core::kZelkaFileImage;
using program_core::kZlkFileMenu;

// Commands of the file tree's own (the show and hide commands are the document's).
inline constexpr int ID_OPEN_ZELKA_FILE = program_core::kOpenFileCommand;
inline constexpr int ID_NEW_ZELKA_FILE = program_core::kNewFileCommand;
inline constexpr int ID_NEW_FILE = program_core::kNewFileToolCommand;
inline constexpr int ID_SAVE_FILE = 123;
inline constexpr int ID_SAVE_FILE_AS = 124;
inline constexpr int ID_CLOSE_FILE = program_core::kCloseFileCommand;
inline constexpr int ID_DELETE_DATA_SET = program_core::kDeleteDataSetCommand;

// The first program's document and items, as the shared file tree names them.
struct ZelkaFileTree {
    using TreeView = CItemTreeView;
    using Document = CTQZelkaVRPDoc;
    using File = CZelkaFile;
    using DataSet = CCondAmp;
};

class CTQZelkaVRPFileView : public program_core::CFileTreeView<ZelkaFileTree> {
    Q_OBJECT

public:
    explicit CTQZelkaVRPFileView(window_classes::CDocument* document, QWidget* parent = nullptr);
    ~CTQZelkaVRPFileView() override;

    // The message of a file that could not be loaded: its path once, then the reason.
    static QString LoadFailureText(const QString& path, const QString& text);

protected:
    void CreateSetupFile(CZelkaFile& file) override;
    std::optional<QString> LoadSetupFile(CZelkaFile& file, const QString& path) override;
    void AddDataSets(CZelkaFile& file) override;
    QString DataSetText(const CCondAmp& dataSet) const override;
    void WriteSetupFile(CZelkaFile& file, const QString& path) override;
    void RemoveFromSetupFile(CZelkaFile& file, CCondAmp& dataSet) override;
    void AddToSetupFile(CZelkaFile& file, CCondAmp& amplifier) override;
    std::unique_ptr<CCondAmp> TakeDataSet(CZelkaFile& file, CCondAmp& amplifier) override;
    void CopySetup(CBaseItem& source, QTreeWidgetItem* target) override;
    bool IsModified(const CZelkaFile& file) const override { return file.m_bModified; }
    void SetModified(CZelkaFile& file) override { file.m_bModified = true; }
    void SetSaved(CZelkaFile& file) override { file.m_bModified = false; }
    // Anywhere on the node's row opens its menu.
    bool OpensMenuAt(QTreeWidgetItem* node, const QPoint& viewportPoint) const override;

private:
    std::unique_ptr<CCondAmp> MakeDataSet(IAmplifier* amplifier);
};

} // namespace tq::setup_program
