#pragma once

// Both trees of the second program on its document, with the second object model in process:
// data files are real ".dat" files in a folder of the test's own, the port tree's amplifiers
// are those of a setup file standing in for a probed chain, and a grid keeps the rows shown.

#include "mouse.h"
#include "rows_grid.h"
#include "scripted_dialogs.h"

#include "second_setup_program/file_view.h"
#include "second_setup_program/link_view.h"
#include "second_setup_program/program_views.h"
#include "second_setup_program/zelka_vrp_doc.h"

#include "test_support/server_registration.h"

#include "com/bstr.h"
#include "com/enum_variant.h"
#include "com/variant.h"

#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tq::second_setup_program::testing {

class TreesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(com::testing::RunRegsvr(TQ_SERVER_PATH_TQRV40DATA), 0);
        ASSERT_EQ(com::testing::RunRegsvr(TQ_SERVER_PATH_TQMESSAGELOG), 0);
    }
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        doc = std::make_unique<CTQZelkaVRPDoc>([] { FAIL() << "no controller"; });
        ASSERT_TRUE(doc->OnNewDocument());
        fileView = std::make_unique<CTQZelkaVRPFileView>(doc.get());
        linkView = std::make_unique<CTQZelkaVRPLinkView>(doc.get());
        ampGrid = std::make_unique<RowsGrid>(doc.get(), kAmpSetupView);
        tranGrid = std::make_unique<RowsGrid>(doc.get(), kTranSetupView);
        fileView->OnInitialUpdate();
        linkView->OnInitialUpdate();
    }
    void TearDown() override {
        tranGrid.reset();
        ampGrid.reset();
        linkView.reset();
        fileView.reset();
        doc.reset();
    }

    // The three amplifiers' file (serials 1000001, 1000002 of model B, 1000003) under a name
    // in the test's folder.
    QString CopyOfThree(const QString& name) {
        const QString path = folder.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QStringLiteral(TQ_THREE_AMPLIFIERS), path));
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }
    CZelkaFile& Open(const QString& path) {
        EXPECT_EQ(fileView->OpenFile(path), std::nullopt);
        return *doc->m_ZelkaFiles.back();
    }
    // A port whose amplifiers are those of a setup file, online, with their nodes.
    CComPort& PortOfThree(int number = 3) {
        CZelkaFile& source = Open(CopyOfThree(QStringLiteral("chain%1.dat").arg(number)));
        auto* port = new CComPort;
        port->m_nPortNumber = number;
        port->m_strName = QStringLiteral("COM%1").arg(number);
        doc->m_ComPorts.push_back(port);
        linkView->AddPortNode(*port);
        for (CCondAmp* dataSet : source.m_Amplifiers) {
            auto* amplifier = new CCondAmp(dataSet->m_pAmplifier.get());
            amplifier->m_nKind = ITEM_ONLINE;
            amplifier->m_strName = dataSet->m_strName;
            amplifier->m_pParent = port;
            port->m_Amplifiers.push_back(amplifier);
            linkView->AddAmplifierNode(*amplifier);
            for (CAmpChan* channel : amplifier->m_Channels) {
                linkView->AddChannelNode(*channel);
            }
        }
        doc->m_bScanComplete = true;
        return *port;
    }
    static QTreeWidgetItem* Node(const CBaseItem& item) {
        return program_core::CItemTreeView::NodeOf(item);
    }
    // The serials a ".dat" file on disk holds, read back by a new setup file.
    std::vector<LONG> SerialsOnDisk(const QString& path) {
        ComPtr<rv40data::ISetupFile> file;
        EXPECT_EQ(doc->GetController()->CreateSetupFile(file.put()), S_OK);
        EXPECT_EQ(file->Load(Bstr(path.toStdString()).get()), S_OK);
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(file->get_EnumAmplifiers(unknown.put()), S_OK);
        ComPtr<IEnumVARIANT> amplifiers;
        EXPECT_EQ(unknown.queryInterface(&amplifiers), S_OK);
        std::vector<LONG> serials;
        for (;;) {
            Variant element;
            ULONG fetched = 0;
            if (amplifiers->Next(1, &element, &fetched) != S_OK || fetched == 0) {
                return serials;
            }
            ComPtr<rv40data::IAmplifier> amplifier;
            if (element.vt == VT_DISPATCH && SUCCEEDED(element.pdispVal->QueryInterface(
                                                 rv40data::IAmplifier::iid, amplifier.putVoid()))) {
                LONG serial = 0;
                amplifier->get_Serial(&serial);
                serials.push_back(serial);
            }
        }
    }
    static QPoint Centre(window_classes::CTreeCtrlEx* tree, QTreeWidgetItem* node) {
        QRect rect = tree->visualItemRect(node);
        rect.setWidth(40);
        return tree->viewport()->mapToGlobal(rect.center());
    }
    // Drags node of a tree view with the mouse to a global point and releases it there.
    static void DragTo(program_core::CItemTreeView& view, QTreeWidgetItem* node,
                       const QPoint& target) {
        QWidget* viewport = view.GetTreeCtrl()->viewport();
        const QPoint at = viewport->mapFromGlobal(Centre(view.GetTreeCtrl(), node));
        window_classes::testing::Press(viewport, at);
        window_classes::testing::MoveHeld(viewport, at + QPoint(0, 12));
        window_classes::testing::MoveHeld(viewport, viewport->mapFromGlobal(target));
        window_classes::testing::Release(viewport, viewport->mapFromGlobal(target));
    }
    // Each tree and the grid a window of its own, side by side.
    void ShowWindows() {
        int x = 0;
        for (QWidget* window :
             std::initializer_list<QWidget*>{fileView.get(), linkView.get(), &grid}) {
            window->setGeometry(x, 0, 280, 600);
            window->show();
            x += 300;
        }
        fileView->GetTreeCtrl()->expandAll();
    }
    bool Enabled(window_classes::CCmdTarget& view, int id) {
        window_classes::CCmdUI ui(id);
        view.UpdateCommandUI(ui);
        return ui.Enabled().value_or(true);
    }

    QTemporaryDir folder;
    window_classes::testing::ScriptedDialogs dialogs;
    std::unique_ptr<CTQZelkaVRPDoc> doc;
    std::unique_ptr<CTQZelkaVRPFileView> fileView;
    std::unique_ptr<CTQZelkaVRPLinkView> linkView;
    std::unique_ptr<RowsGrid> ampGrid;
    std::unique_ptr<RowsGrid> tranGrid;
    QTableView grid;
};

} // namespace tq::second_setup_program::testing
