#pragma once

// CTQZelkaVRPFileView: the second program's file tree "Rv40 Session", the data files (".dat")
// the user works with, on the file tree both programs share. What is its own: its texts, the
// data files of the second object model (made by the controller, read and written under their
// plain paths, their changes told by the model's dirty flag), and data-set nodes named by the
// amplifier's type.

#include "second_setup_program/items.h"
#include "second_setup_program/program_views.h"
#include "second_setup_program/zelka_vrp_doc.h"

#include "program_core/file_tree_view.h"

#include <QString>

#include <memory>
#include <optional>

namespace tq::second_setup_program {

using program_core::kDataSetImage;
using program_core::kSessionRootImage;
using program_core::kZelkaFileImage;

// The text of an amplifier's or data set's node: its serial, " (B)" for the B model, " (?)"
// for a type the program does not know.
QString AmplifierNodeText(const CCondAmp& amplifier);

struct HovlekFileTree {
    using TreeView = program_core::CItemTreeView;
    using Document = CTQZelkaVRPDoc;
    using File = CZelkaFile;
    using DataSet = CCondAmp;
};

class CTQZelkaVRPFileView : public program_core::CFileTreeView<HovlekFileTree>,
                            public ProgramView,
                            public ItemTree {
    Q_OBJECT

public:
    explicit CTQZelkaVRPFileView(window_classes::CDocument* document, QWidget* parent = nullptr);
    ~CTQZelkaVRPFileView() override;

    int ViewKind() const override { return kFileView; }
    CBaseItem* GetSelectedItem() const override { return CItemTreeView::GetSelectedItem(); }
    void SetStateImage(CBaseItem& item, int state) override {
        CItemTreeView::SetStateImage(item, state);
    }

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
    bool IsModified(const CZelkaFile& file) const override;
};

} // namespace tq::second_setup_program
