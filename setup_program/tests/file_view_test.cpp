// The file tree on the fake object model and a fake setup file class: new, open, save, save
// as, close and quit with the unsaved-changes question, deleting data sets, menus, drops.

#include "document_fixture.h"
#include "fake_setup_file.h"
#include "mouse.h"

#include "setup_program/file_view.h"

#include "window_classes/command_router.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

namespace tq::setup_program::testing {
namespace {

using window_classes::MessageAnswer;
using window_classes::MessageButtons;
using window_classes::MessageIcon;

// Drives the document, file tree and grids against the fakes, mostly by selecting a node and
// running a command on it. The outcome is then checked in several places: the document's file
// list, the tree nodes, the fakes' call log and the fake disk. Questions and save dialogs are
// answered from queues in dialogs, so a test fills these before it runs the command. A save dialog
// that finds no queued path counts as cancelled. Tests clear the log or the hints just before the
// step they measure, because both collect everything that happened earlier.
class FileViewTest : public DocumentTest {
protected:
    void SetUp() override {
        MakeDocument();
        fileView->OnInitialUpdate();
        // Gives COM3 two amplifiers, which the tests know as AmpItem(0) with serial 101 and
        // AmpItem(1) with serial 102. The log is cleared last, so that the probing does not show
        // up in a test's own calls.
        AddProbedPort(3, 2, 100);
        script.calls.clear();
    }

    // The index is the order of opening. The list holds pointers, so a returned reference survives
    // further files being opened, but not the closing of its own file.
    CZelkaFile& File(std::size_t index = 0) { return *doc->m_ZelkaFiles.at(index); }
    // The data set comes first and the file second: DataSet(0, 1) is the first data set of the
    // second file.
    CCondAmp& DataSet(std::size_t index, std::size_t file = 0) {
        return *File(file).m_Amplifiers.at(index);
    }
    QTreeWidgetItem* Node(const CBaseItem& item) { return CItemTreeView::NodeOf(item); }
    // A new file holding the port's amplifiers.
    CZelkaFile& NewFileWithAmplifiers(std::initializer_list<std::size_t> amps) {
        fileView->NewFile();
        CZelkaFile& file = *doc->m_ZelkaFiles.back();
        for (const std::size_t amp : amps) {
            // Each copy also marks the file as modified, so a file made here with at least one
            // amplifier asks before it closes.
            fileView->CopyAmplifierIntoFile(AmpItem(amp), file);
        }
        return file;
    }
    // A file of these serials on the fake disk, opened.
    CZelkaFile& OpenOnDisk(const QString& path, std::vector<LONG> serials) {
        setupFiles.disk["file://" + path.toStdString()] = std::move(serials);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a reference.
        EXPECT_EQ(fileView->OpenFile(path), std::nullopt);
        return *doc->m_ZelkaFiles.back();
    }
    bool Enabled(int id) {
        window_classes::CCmdUI ui(id);
        fileView->UpdateCommandUI(ui);
        // A command whose update handler sets no state counts as enabled.
        return ui.Enabled().value_or(true);
    }
    // A failed ASSERT leaves only Run, so the calling test still goes on to its next line.
    void Run(int id) { ASSERT_TRUE(fileView->ExecuteCommand(id)) << id; }

    // As a member of the derived class it is built after the base's script, which it refers to,
    // and destroyed before it. It is also in place before SetUp makes the document.
    FakeSetupFileRegistration setupFiles{script};
};

TEST_F(FileViewTest, NewFilesAreNumberedAndTheNumberKeepsRisingAfterAClose) {
    QTreeWidgetItem* root = fileView->GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "Zelka Session");
    EXPECT_EQ(CItemTreeView::ImageOf(root), kSessionRootImage);
    // State image 0 means no state icon. Session and file nodes have none, while data sets show
    // whether they are in the grids.
    EXPECT_EQ(fileView->GetTreeCtrl()->GetItemStateImage(root), 0);

    Run(ID_NEW_ZELKA_FILE);
    ASSERT_EQ(doc->m_ZelkaFiles.size(), 1u);
    EXPECT_EQ(File().m_strName, "Zelka File 1");
    // Until the first save the path is just the name. The save dialog later offers it as the file
    // name.
    EXPECT_EQ(File().m_strPath, "Zelka File 1");
    EXPECT_TRUE(File().m_bNew);
    EXPECT_NE(File().m_pSetupFile, nullptr);
    QTreeWidgetItem* node = Node(File());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent(), root);
    EXPECT_EQ(node->text(0), "Zelka File 1");
    EXPECT_EQ(CItemTreeView::ImageOf(node), kZelkaFileImage);
    EXPECT_EQ(fileView->GetTreeCtrl()->GetItemStateImage(node), 0);
    EXPECT_TRUE(root->isExpanded());

    fileView->SelectItem(&File());
    Run(ID_CLOSE_FILE);
    EXPECT_TRUE(doc->m_ZelkaFiles.empty());
    EXPECT_TRUE(dialogs.messages.empty()); // nothing in it, nothing to ask
    // A second command identifier that also makes a new file. The list is empty again here, so the
    // 2 comes from a running counter and not from the number of open files.
    Run(ID_NEW_FILE);
    EXPECT_EQ(File().m_strName, "Zelka File 2");
    EXPECT_EQ(root->childCount(), 1);
}

TEST_F(FileViewTest, AFileWithoutASetupFileObjectShowsWithoutDataSets) {
    // The fake class now fails each creation, so the file item is made without an object behind
    // it. It still gets its node, and copying an amplifier into it must do nothing.
    setupFiles.refuse = true;
    fileView->NewFile();
    EXPECT_EQ(File().m_pSetupFile, nullptr);
    EXPECT_NE(Node(File()), nullptr);
    fileView->CopyAmplifierIntoFile(AmpItem(0), File());
    EXPECT_TRUE(File().m_Amplifiers.empty());
}

TEST_F(FileViewTest, AnOpenedFileShowsItsDataSetsBySerial) {
    // The serials are deliberately out of order. The fake keeps its amplifiers in a map by serial
    // and enumerates them as 100, 300, so DataSet(0) is 100 although 300 stands first on the disk.
    CZelkaFile& file = OpenOnDisk("/data/a.zlk", {300, 100});
    EXPECT_TRUE(script.Logged("file LoadFromURL file:///data/a.zlk"));
    EXPECT_EQ(file.m_strName, "a.zlk");
    EXPECT_EQ(file.m_strPath, "/data/a.zlk");
    EXPECT_FALSE(file.m_bNew);
    EXPECT_FALSE(file.m_bModified);
    QTreeWidgetItem* node = Node(file);
    ASSERT_EQ(node->childCount(), 2);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        QTreeWidgetItem* child = node->child(k);
        EXPECT_EQ(child->text(0), k == 0 ? "100" : "300");
        EXPECT_EQ(CItemTreeView::ImageOf(child), kDataSetImage);
        EXPECT_EQ(fileView->GetTreeCtrl()->GetItemStateImage(child), kStateNotShown);
        CCondAmp& dataSet = DataSet(k);
        EXPECT_EQ(CItemTreeView::ItemOf(child), &dataSet);
        EXPECT_EQ(dataSet.m_nKind, ITEM_DATA_SET);
        EXPECT_EQ(dataSet.m_pParent, &file);
        EXPECT_EQ(dataSet.m_strName, child->text(0));
    }
    EXPECT_EQ(fileView->GetSelectedItem(), &DataSet(1)); // the last node added
}

TEST_F(FileViewTest, AFileThatCannotBeLoadedAddsNothing) {
    // The first pass creates the object but finds no such address on the disk; the second already
    // fails at the creation. Both must return a text and leave neither a file nor a node behind.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "no setup file object" : "no such file");
        setupFiles.refuse = refused;
        const std::optional<QString> error = doc->OpenSetupFile("/data/missing.zlk");
        ASSERT_TRUE(error.has_value());
        EXPECT_FALSE(error->isEmpty());
        EXPECT_TRUE(doc->m_ZelkaFiles.empty());
        EXPECT_EQ(fileView->GetRootNode()->childCount(), 0);
    }
}

TEST_F(FileViewTest, AFileAlreadyOpenIsSelectedNotOpenedTwice) {
    CZelkaFile& file = OpenOnDisk("/data/a.zlk", {100});
    fileView->SelectItem(nullptr);
    // Paths are compared after "." and ".." are resolved: "/data/./a.zlk" and "/data/x/../a.zlk"
    // both become "/data/a.zlk". The selection was cleared before, so the first pass shows that
    // the open itself selects the file.
    for (const char* path : {"/data/a.zlk", "/data/./a.zlk", "/data/x/../a.zlk"}) {
        SCOPED_TRACE(path);
        script.calls.clear();
        EXPECT_EQ(doc->OpenSetupFile(path), std::nullopt);
        EXPECT_EQ(doc->m_ZelkaFiles.size(), 1u);
        EXPECT_EQ(fileView->GetSelectedItem(), &file);
        EXPECT_FALSE(script.Logged("file LoadFromURL file://" + std::string(path)));
    }
}

TEST_F(FileViewTest, PathsWithBlanksHashesAndPercentSignsStayAsTheyAre) {
    const QString path = QStringLiteral("/data/my setups/#2 50%20.zlk");
    CZelkaFile& file = OpenOnDisk(path, {100});
    EXPECT_TRUE(script.Logged("file LoadFromURL file:///data/my setups/#2 50%20.zlk"));
    EXPECT_EQ(file.m_strName, "#2 50%20.zlk");
    fileView->CopyAmplifierIntoFile(AmpItem(1), file);
    fileView->SelectItem(&file);
    Run(ID_SAVE_FILE);
    EXPECT_TRUE(script.Logged("file SaveToURL file:///data/my setups/#2 50%20.zlk"));
    // The fake writes its serials in ascending order: 100 from the disk, then 102 from the copied
    // amplifier.
    EXPECT_EQ(setupFiles.disk["file:///data/my setups/#2 50%20.zlk"],
              (std::vector<LONG>{100, 102}));
}

TEST_F(FileViewTest, TheFirstSaveOfANewFileAsksForAPathAndRenamesTheNode) {
    CZelkaFile& file = NewFileWithAmplifiers({1});
    fileView->SelectItem(&file);
    EXPECT_TRUE(Enabled(ID_SAVE_FILE));
    EXPECT_TRUE(Enabled(ID_SAVE_FILE_AS));
    dialogs.paths.push_back("/data/b.zlk");
    Run(ID_SAVE_FILE);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].fileName, "Zelka File 1");
    EXPECT_EQ(dialogs.fileRequests[0].filter, "Zelka (*.zlk)");
    EXPECT_EQ(dialogs.fileRequests[0].defaultSuffix, "zlk");
    EXPECT_TRUE(script.Logged("file SaveToURL file:///data/b.zlk"));
    EXPECT_EQ(setupFiles.disk["file:///data/b.zlk"], std::vector<LONG>{102});
    EXPECT_EQ(file.m_strName, "b.zlk");
    EXPECT_EQ(file.m_strPath, "/data/b.zlk");
    EXPECT_EQ(Node(file)->text(0), "b.zlk");
    EXPECT_FALSE(file.m_bNew);
    EXPECT_FALSE(file.m_bModified);
    EXPECT_TRUE(dialogs.messages.empty());

    // Later saves go to the same path without asking.
    Run(ID_SAVE_FILE);
    EXPECT_EQ(dialogs.fileRequests.size(), 1u);
}

TEST_F(FileViewTest, ACancelledSaveDialogLeavesTheFileNewAndSaysNothing) {
    CZelkaFile& file = NewFileWithAmplifiers({0});
    // No path was queued, so the dialog is cancelled and SaveFile returns false.
    EXPECT_FALSE(fileView->SaveFile(&file));
    EXPECT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_TRUE(file.m_bNew);
    EXPECT_TRUE(file.m_bModified);
    EXPECT_EQ(file.m_strName, "Zelka File 1");
    // The name that stands in for the path of a new file must not be used as an address.
    EXPECT_FALSE(script.Logged("file SaveToURL file://Zelka File 1"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FileViewTest, AnEmptyFile) {
    // A new file without data sets: nothing to write, nothing asked, save disabled.
    fileView->NewFile();
    fileView->SelectItem(&File());
    EXPECT_FALSE(Enabled(ID_SAVE_FILE));
    EXPECT_FALSE(Enabled(ID_SAVE_FILE_AS));
    EXPECT_FALSE(fileView->SaveFile(&File()));
    EXPECT_TRUE(dialogs.fileRequests.empty());
    // An empty log is possible here because the fake logs neither its creation nor InitNew.
    EXPECT_TRUE(script.calls.empty());

    // A named file whose data sets were all deleted is written empty, so the deleted data
    // sets do not stay on disk.
    CZelkaFile& named = OpenOnDisk("/data/a.zlk", {100});
    // front() is a pointer, so [0] gives the data set it points to, not one of its channels.
    fileView->SelectItem(&named.m_Amplifiers.front()[0]);
    Run(ID_DELETE_DATA_SET);
    EXPECT_TRUE(named.m_Amplifiers.empty());
    // Deleting changes only the setup file object; serial 100 stays on the disk until the save
    // below.
    EXPECT_EQ(setupFiles.disk["file:///data/a.zlk"], std::vector<LONG>{100});
    EXPECT_TRUE(Enabled(ID_SAVE_FILE));
    // Save As needs at least one data set, even for a named file. Save is also enabled for an
    // empty named file as long as it has unsaved changes.
    EXPECT_FALSE(Enabled(ID_SAVE_FILE_AS));
    Run(ID_SAVE_FILE);
    EXPECT_TRUE(setupFiles.disk["file:///data/a.zlk"].empty());
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_FALSE(Enabled(ID_SAVE_FILE)); // nothing changed since
}

TEST_F(FileViewTest, SaveAsStartsAtThePresentPath) {
    CZelkaFile& file = OpenOnDisk("/data/a.zlk", {100});
    fileView->SelectItem(&file);
    dialogs.paths.push_back("/data/c.zlk");
    Run(ID_SAVE_FILE_AS);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    // A file that has been on the disk offers its full path, where a new one offers only its name.
    EXPECT_EQ(dialogs.fileRequests[0].fileName, "/data/a.zlk");
    EXPECT_EQ(setupFiles.disk["file:///data/c.zlk"], std::vector<LONG>{100});
    EXPECT_EQ(file.m_strName, "c.zlk");
    EXPECT_EQ(Node(file)->text(0), "c.zlk");
    // Cancelled, it changes nothing.
    Run(ID_SAVE_FILE_AS);
    EXPECT_EQ(file.m_strPath, "/data/c.zlk");
    EXPECT_TRUE(dialogs.messages.empty());
    // The path of another open file is refused: their saves would overwrite each other.
    OpenOnDisk("/data/d.zlk", {200});
    fileView->SelectItem(&file);
    // Written with "/./" so that the clash is found only if the paths are compared after cleaning.
    // With the log cleared next, a save attempted in spite of the clash would show up.
    dialogs.paths.push_back("/data/./d.zlk");
    script.calls.clear();
    Run(ID_SAVE_FILE_AS);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "d.zlk is open already. Close it before saving another file under its name.");
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(file.m_strPath, "/data/c.zlk");
}

TEST_F(FileViewTest, AFailedSaveKeepsTheOldNameAndSaysWhy) {
    CZelkaFile& file = NewFileWithAmplifiers({0});
    // Failures are set by object and method, without the argument, so a save to whatever address
    // fails.
    script.failing.insert("file SaveToURL");
    dialogs.paths.push_back("/readonly/b.zlk");
    EXPECT_FALSE(fileView->SaveFile(&file));
    EXPECT_TRUE(script.Logged("file SaveToURL file:///readonly/b.zlk"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    // Only the first line is checked; the reason that follows the line break is left open.
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Zelka File 1 could not be saved to "
                                                    "/readonly/b.zlk.\n"))
        << dialogs.messages[0].text.toStdString();
    // The name, the path and both flags change only after a successful save, so the file can
    // simply be saved again.
    EXPECT_EQ(file.m_strName, "Zelka File 1");
    EXPECT_EQ(file.m_strPath, "Zelka File 1");
    EXPECT_EQ(Node(file)->text(0), "Zelka File 1");
    EXPECT_TRUE(file.m_bNew);
    EXPECT_TRUE(file.m_bModified);
}

TEST_F(FileViewTest, SavingAFileWithShownDataSetsTellsTheGrids) {
    CZelkaFile& file = OpenOnDisk("/data/a.zlk", {100, 200});
    fileView->SelectItem(&DataSet(1));
    doc->ExecuteCommand(ID_SHOW_DATA_SET);
    hints->hints.clear();
    fileView->SaveFile(&file);
    int saved = 0;
    for (const auto& [hint, item] : hints->hints) {
        saved += hint == HINT_FILE_SAVED ? 1 : 0;
    }
    // The fake makes each amplifier with two channels, so two data sets give 2 x 2 = 4 hints. Only
    // the second data set is shown, so the hints do not depend on what the grids hold.
    EXPECT_EQ(saved, 4); // every channel of both data sets
}

TEST_F(FileViewTest, ClosingAChangedFileAsks) {
    struct Case {
        const char* name;
        std::vector<MessageAnswer> answers;
        QString path; // answered in the save dialog
        bool saved;
        bool closed;
    };
    const Case cases[] = {
        {"save", {MessageAnswer::Yes}, "/data/s.zlk", true, true},
        {"save, but the dialog is cancelled", {MessageAnswer::Yes}, {}, false, false},
        {"don't save", {MessageAnswer::No}, {}, false, true},
        {"cancel", {MessageAnswer::Cancel}, {}, false, false},
    };
    // Each case starts and must end without open files, because File() and the node counts rely on
    // there being just one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        setupFiles.disk.clear();
        CZelkaFile& file = NewFileWithAmplifiers({0});
        // A copy, since the file is gone by the time the message is compared in the cases that
        // close it. It is read from the file because the number in the name rises from case to
        // case.
        const QString name = file.m_strName;
        fileView->SelectItem(&file);
        // Puts rows into the grids, so that closing has something to take out of them.
        doc->ExecuteCommand(ID_SHOW_FILE_DATA_SETS);
        dialogs.answers.assign(c.answers.begin(), c.answers.end());
        // Without a queued path the save dialog is cancelled, which must also stop the close
        // although the answer was yes.
        if (!c.path.isEmpty()) {
            dialogs.paths.push_back(c.path);
        }
        Run(ID_CLOSE_FILE);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text,
                  "The setup file " + name + " has changed.\nDo you want to save the changes?");
        EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(setupFiles.disk.count("file://" + c.path.toStdString()) != 0, c.saved);
        const bool open = !doc->m_ZelkaFiles.empty();
        EXPECT_EQ(open, !c.closed);
        if (c.closed) {
            // Its rows went before the node.
            EXPECT_EQ(ampGrid->GetListCtrl().GetItemCount(), 0);
            EXPECT_EQ(fileView->GetRootNode()->childCount(), 0);
        } else {
            // A file that stayed open is closed here without saving, so the next case starts from
            // an empty list.
            fileView->SelectItem(&File());
            Answer({MessageAnswer::No});
            Run(ID_CLOSE_FILE);
        }
        ASSERT_TRUE(doc->m_ZelkaFiles.empty());
    }
}

TEST_F(FileViewTest, ClosingAnUnchangedFileAsksNothing) {
    OpenOnDisk("/data/a.zlk", {100});
    fileView->SelectItem(&File());
    Run(ID_CLOSE_FILE);
    EXPECT_TRUE(doc->m_ZelkaFiles.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FileViewTest, QuittingAsksForEachChangedFile) {
    struct Case {
        const char* name;
        std::vector<MessageAnswer> answers;
        bool saveFails;
        bool mayClose;
        std::size_t questions;
        bool secondSaved;
    };
    const Case cases[] = {
        {"don't save the first, save the second",
         {MessageAnswer::No, MessageAnswer::Yes},
         false,
         true,
         2,
         true},
        {"cancel at the first", {MessageAnswer::Cancel}, false, false, 1, false},
        {"a save that fails", {MessageAnswer::No, MessageAnswer::Yes}, true, false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        script.failing.clear();
        setupFiles.disk.clear();
        CZelkaFile& first = OpenOnDisk("/data/first.zlk", {100});
        // This file has no changes and must not be asked about: with two changed files there are
        // two questions, not three.
        CZelkaFile& unchanged = OpenOnDisk("/data/unchanged.zlk", {100});
        CZelkaFile& second = OpenOnDisk("/data/second.zlk", {100});
        fileView->CopyAmplifierIntoFile(AmpItem(1), first);
        fileView->CopyAmplifierIntoFile(AmpItem(1), second);
        if (c.saveFails) {
            script.failing.insert("file SaveToURL");
        }
        dialogs.answers.assign(c.answers.begin(), c.answers.end());
        // False means that the program must stay open. The files are asked about in the order they
        // were opened, so the first answer belongs to first.zlk.
        EXPECT_EQ(doc->SaveModifiedFiles(), c.mayClose);
        // The messages include the warning about the failed save: two questions and one warning
        // make 3.
        const std::size_t questions = c.saveFails ? 3 : c.questions; // and the failure
        EXPECT_EQ(dialogs.messages.size(), questions);
        EXPECT_TRUE(dialogs.messages[0].text.contains("first.zlk"));
        // A saved second file holds 100 and the copied 102, so 2 serials; unsaved it still has the
        // 1 it was opened with. The first file is not saved in these cases, so its size stays 1.
        EXPECT_EQ(setupFiles.disk["file:///data/second.zlk"].size(), c.secondSaved ? 2u : 1u);
        EXPECT_EQ(setupFiles.disk["file:///data/first.zlk"].size(), 1u);
        EXPECT_EQ(second.m_bModified, !c.secondSaved);
        for (CZelkaFile* file : {&first, &unchanged, &second}) {
            fileView->SelectItem(file);
            // With the flag cleared, the close asks nothing and needs no queued answer.
            file->m_bModified = false;
            Run(ID_CLOSE_FILE);
        }
    }
}

TEST_F(FileViewTest, DeletingADataSetTakesItOutOfTheSetupFileNotOffTheDisk) {
    CZelkaFile& file = OpenOnDisk("/data/a.zlk", {100, 200});
    CCondAmp& dataSet = DataSet(0);
    fileView->SelectItem(&dataSet);
    doc->ExecuteCommand(ID_SHOW_DATA_SET);
    // One data set takes two rows, one for each channel. Deleting it must remove them as well as
    // the node.
    ASSERT_EQ(ampGrid->GetListCtrl().GetItemCount(), 2);
    Run(ID_DELETE_DATA_SET);
    EXPECT_TRUE(script.Logged("file Remove 100"));
    EXPECT_EQ(ampGrid->GetListCtrl().GetItemCount(), 0);
    ASSERT_EQ(file.m_Amplifiers.size(), 1u);
    EXPECT_EQ(file.m_Amplifiers[0]->m_strName, "200");
    EXPECT_EQ(Node(file)->childCount(), 1);
    // The selection moves up to the file, which is why a second delete below finds no data set to
    // act on.
    EXPECT_EQ(fileView->GetSelectedItem(), &file);
    EXPECT_TRUE(file.m_bModified);
    EXPECT_EQ(setupFiles.disk["file:///data/a.zlk"], (std::vector<LONG>{100, 200}));
    // A file node selected: nothing to delete.
    Run(ID_DELETE_DATA_SET);
    EXPECT_EQ(file.m_Amplifiers.size(), 1u);
}

TEST_F(FileViewTest, AnEditOfADataSetIsAChangeOfItsFile) {
    CZelkaFile& file = OpenOnDisk("/data/a.zlk", {100});
    EXPECT_FALSE(file.m_bModified);
    // The object created last belongs to the file just opened. The event is raised on its fake
    // channel and reaches the document only with Deliver; it must mark the file, not just the data
    // set.
    setupFiles.created.back()->amplifiers.at(100)->channels[0]->FireParameterChanged(508);
    Deliver();
    EXPECT_TRUE(file.m_bModified);
}

TEST_F(FileViewTest, MenusByNodeAndTheirEnabling) {
    auto entries = [](QMenu* menu) {
        QStringList texts;
        // The entries sit in a submenu under the menu's first action, so the helper goes down one
        // level before it lists them.
        for (QAction* action : menu->actions().front()->menu()->actions()) {
            texts << (action->isSeparator()
                          ? QStringLiteral("-")
                          : action->text() + (action->isEnabled() ? "" : " (greyed)"));
        }
        return texts.join(", ").toStdString();
    };
    EXPECT_EQ(entries(fileView->BuildMenu(fileView->GetRootNode()).get()),
              "&Open Zelka file, &New Zelka file");
    // Four data sets allow the three states tested below. With none shown only Show is enabled,
    // with two shown both are, and with four shown only Hide is. Save is enabled although nothing
    // has changed, because the file has data sets.
    CZelkaFile& file = OpenOnDisk("/data/a.zlk", {1, 2, 3, 4});
    fileView->SelectItem(&file);
    EXPECT_EQ(entries(fileView->BuildMenu(Node(file)).get()),
              "Sho&w all Data Sets, &Hide all Data Sets (greyed), -, &Save, Save &As ..., -, "
              "&Close");
    for (std::size_t k : {0u, 2u}) {
        fileView->SelectItem(&DataSet(k));
        doc->ExecuteCommand(ID_SHOW_DATA_SET);
    }
    fileView->SelectItem(&file);
    EXPECT_EQ(entries(fileView->BuildMenu(Node(file)).get()),
              "Sho&w all Data Sets, &Hide all Data Sets, -, &Save, Save &As ..., -, &Close");
    doc->ExecuteCommand(ID_SHOW_FILE_DATA_SETS);
    EXPECT_EQ(entries(fileView->BuildMenu(Node(file)).get()),
              "Sho&w all Data Sets (greyed), &Hide all Data Sets, -, &Save, Save &As ..., -, "
              "&Close");
    fileView->SelectItem(&DataSet(1));
    EXPECT_EQ(entries(fileView->BuildMenu(Node(DataSet(1))).get()),
              "&Show Data (greyed), &Hide Data, -, &Delete");
    // Hides a single data set, so that its own two entries swap their greying.
    Run(ID_HIDE_DATA_SET);
    EXPECT_EQ(entries(fileView->BuildMenu(Node(DataSet(1))).get()),
              "&Show Data, &Hide Data (greyed), -, &Delete");
    EXPECT_EQ(fileView->GetStateImage(DataSet(1)), kStateNotShown);
    EXPECT_EQ(fileView->BuildMenu(nullptr), nullptr);
}

TEST_F(FileViewTest, TheRootsOpenEntryRunsTheFramesOpen) {
    window_classes::CCmdTarget frameTarget;
    int opened = 0;
    // The entry has no handler of its own for opening: it sends command 206 through the router,
    // where this target picks it up.
    frameTarget.OnCommand(206, [&] { ++opened; });
    window_classes::CommandRouter router([&] {
        return std::vector<window_classes::CCmdTarget*>{fileView.get(), &frameTarget};
    });
    fileView->SetCommandRouter(&router);
    Run(ID_OPEN_ZELKA_FILE);
    EXPECT_EQ(opened, 1);
    // A command set here replaces the way through the router. The count goes from 1 to 11; it
    // would be 12 if both ran.
    fileView->SetOpenCommand([&] { opened += 10; });
    Run(ID_OPEN_ZELKA_FILE);
    EXPECT_EQ(opened, 11);
}

TEST_F(FileViewTest, AnAmplifierDroppedOnAFile) {
    CZelkaFile& file = OpenOnDisk("/data/a.zlk", {101});
    // A serial the file does not hold: a new data set and node, selected.
    fileView->CopyAmplifierIntoFile(AmpItem(1), file);
    EXPECT_TRUE(script.Logged("file AddAmplifier 102"));
    ASSERT_EQ(file.m_Amplifiers.size(), 2u);
    EXPECT_EQ(DataSet(1).m_strName, "102");
    EXPECT_EQ(Node(file)->child(1)->text(0), "102");
    EXPECT_EQ(fileView->GetSelectedItem(), &DataSet(1));
    EXPECT_TRUE(file.m_bModified);

    // A serial it holds takes the setup; no second node, and the shown rows are refreshed.
    fileView->SelectItem(&DataSet(0));
    doc->ExecuteCommand(ID_SHOW_DATA_SET);
    hints->hints.clear();
    script.calls.clear();
    // Amplifier 101 is already in the file as DataSet(0). The setup file object is still called,
    // but the item is kept, so the count stays at 2 and one refresh hint goes out for it.
    fileView->CopyAmplifierIntoFile(AmpItem(0), file);
    EXPECT_TRUE(script.Logged("file AddAmplifier 101"));
    EXPECT_EQ(file.m_Amplifiers.size(), 2u);
    EXPECT_EQ(Node(file)->childCount(), 2);
    EXPECT_EQ(hints->Count(HINT_AMPLIFIER, &DataSet(0)), 1);
}

// Drags with the mouse from the file tree onto the port tree and a grid, each view a window.
class FileViewDropTest : public FileViewTest {
protected:
    void SetUp() override {
        FileViewTest::SetUp();
        activePorts = linkView->GetTreeCtrl()->InsertItem("Active Ports", kLinkRoot);
        file = &OpenOnDisk("/data/a.zlk", {100});
        // A node under a collapsed parent has no visible rectangle, and the drags below aim at the
        // centres of these rectangles.
        fileView->GetTreeCtrl()->expandAll();
        linkView->GetTreeCtrl()->expandAll();
        grid.setModel(&model);
        int x = 0;
        for (QWidget* window :
             std::initializer_list<QWidget*>{fileView.get(), linkView.get(), &grid}) {
            // Windows 280 wide at x = 0, 300 and 600 do not overlap, so a global point lies in one
            // of them at most.
            window->setGeometry(x, 0, 280, 400);
            window->show();
            x += 300;
        }
        script.calls.clear();
    }
    static QPoint Centre(window_classes::CTreeCtrlEx* tree, QTreeWidgetItem* node) {
        // visualItemRect is in viewport coordinates, so it is the viewport that has to map them,
        // not the tree.
        return tree->viewport()->mapToGlobal(tree->visualItemRect(node).center());
    }
    // Drags node of the file tree to a global point and releases it there.
    void DragTo(QTreeWidgetItem* node, const QPoint& target) {
        // The events all go to the viewport where the button was pressed, as they do while Qt
        // holds the mouse for it. The target is mapped back into its coordinates and may well lie
        // outside it.
        QWidget* viewport = fileView->GetTreeCtrl()->viewport();
        const QPoint at = fileView->GetTreeCtrl()->visualItemRect(node).center();
        window_classes::testing::Press(viewport, at);
        // Moves 12 pixels first, more than Qt's default drag distance of 10, so that the drag has
        // begun before the pointer goes to the target.
        window_classes::testing::MoveHeld(viewport, at + QPoint(0, 12));
        window_classes::testing::MoveHeld(viewport, viewport->mapFromGlobal(target));
        window_classes::testing::Release(viewport, viewport->mapFromGlobal(target));
    }
    QTreeWidgetItem* LinkNode(const CBaseItem& item) { return CItemTreeView::NodeOf(item); }

    static constexpr int kLinkRoot = 6;
    QTreeWidgetItem* activePorts = nullptr;
    CZelkaFile* file = nullptr;
    // Declared before the grid that shows it, so it is destroyed after it.
    QStandardItemModel model{3, 2};
    QTableView grid;
};

TEST_F(FileViewDropTest, FilesAndDataSetsDroppedOnThePortTreeCopyTheirSetups) {
    struct Case {
        const char* name;
        bool dragFile;
        // A function, so that the node is looked up right before its own drag.
        std::function<QTreeWidgetItem*()> target;
        const char* call; // none: nothing happens
    };
    const Case cases[] = {
        {"data set on the root", false, [&] { return activePorts; }, "root CopySetupFromAmplifier"},
        {"data set on a port", false, [&] { return LinkNode(PortItem()); },
         "COM3 CopySetupFromAmplifier"},
        {"data set on an amplifier", false, [&] { return LinkNode(AmpItem(1)); },
         "amp 102 CopySetupFromAmplifier"},
        {"file on the root", true, [&] { return activePorts; }, "root CopySetupFromSetupFile"},
        {"file on a port", true, [&] { return LinkNode(PortItem()); },
         "COM3 CopySetupFromSetupFile"},
        {"file on an amplifier", true, [&] { return LinkNode(AmpItem(0)); },
         "amp 101 CopySetupFromSetupFile"},
        {"data set on a channel", false, [&] { return LinkNode(ChanItem(0, 1)); }, nullptr},
        {"file on a channel", true, [&] { return LinkNode(ChanItem(1, 0)); }, nullptr},
    };
    window_classes::CTreeCtrlEx* portTree = linkView->GetTreeCtrl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.calls.clear();
        QTreeWidgetItem* target = c.target();
        ASSERT_NE(target, nullptr);
        DragTo(c.dragFile ? Node(*file) : Node(DataSet(0)), Centre(portTree, target));
        EXPECT_FALSE(fileView->IsDragging());
        EXPECT_EQ(portTree->GetDropHilightItem(), nullptr);
        if (c.call != nullptr) {
            // Compares the whole log, so exactly one call may be made, and on the object under the
            // pointer: the root, COM3 or the amplifier with that serial.
            EXPECT_EQ(script.calls, std::vector<std::string>{c.call});
            EXPECT_EQ(portTree->currentItem(), target);
        } else {
            // A channel takes no setup. front() is reached only if the expectation fails, when the
            // log has at least one entry.
            EXPECT_TRUE(script.calls.empty()) << script.calls.front();
        }
    }
}

TEST_F(FileViewDropTest, TheRightButtonSelectsTheNodeAndItsMenuRunsOnIt) {
    window_classes::CCmdTarget frameTarget;
    window_classes::CommandRouter router([&] {
        // The document is among the targets here, so that menu entries the view does not handle
        // itself can reach it.
        return std::vector<window_classes::CCmdTarget*>{fileView.get(), doc.get(), &frameTarget};
    });
    fileView->SetCommandRouter(&router);
    window_classes::CTreeCtrlEx* tree = fileView->GetTreeCtrl();
    QTreeWidgetItem* node = Node(DataSet(0));
    // "&Show Data", then "&Delete" past the greyed "&Hide Data" and the separator.
    QTimer::singleShot(50, [] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, tree->visualItemRect(node).center(),
                            Centre(tree, node));
    QApplication::sendEvent(tree->viewport(), &event);
    EXPECT_TRUE(script.Logged("file Remove 100"));
    EXPECT_TRUE(file->m_Amplifiers.empty());
    // The data set was not selected beforehand, so its deletion shows that the right button
    // selected it. The selection then moves to its file.
    EXPECT_EQ(fileView->GetSelectedItem(), file);
}

TEST_F(FileViewDropTest, WhatCanBeDraggedAndWhereItIsHighlighted) {
    window_classes::CTreeCtrlEx* tree = fileView->GetTreeCtrl();
    window_classes::CTreeCtrlEx* portTree = linkView->GetTreeCtrl();
    // The session root cannot be dragged, but pressing on it still makes it the current node.
    fileView->BeginDrag(fileView->GetRootNode(), QPoint());
    EXPECT_FALSE(fileView->IsDragging());
    EXPECT_EQ(tree->currentItem(), fileView->GetRootNode());

    fileView->BeginDrag(Node(DataSet(0)), Centre(tree, Node(DataSet(0))));
    ASSERT_TRUE(fileView->IsDragging());
    fileView->DragMove(Centre(portTree, LinkNode(AmpItem(0))));
    EXPECT_EQ(portTree->GetDropHilightItem(), LinkNode(AmpItem(0)));
    fileView->DragMove(Centre(portTree, LinkNode(ChanItem(0, 0))));
    // Moving on to a node that takes no drop must also clear the highlight of the amplifier before
    // it.
    EXPECT_EQ(portTree->GetDropHilightItem(), nullptr);
    fileView->DragMove(Centre(tree, Node(*file))); // its own file: no target
    EXPECT_EQ(tree->GetDropHilightItem(), nullptr);
    // Letting go over a place that is no target ends the drag without a call to the object model.
    fileView->Drop(Centre(tree, Node(*file)));
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(FileViewDropTest, DroppedOnAGridTheyAreShown) {
    fileView->NewFile();
    CZelkaFile& second = File(1);
    fileView->CopyAmplifierIntoFile(AmpItem(0), second);
    fileView->CopyAmplifierIntoFile(AmpItem(1), second);
    fileView->GetTreeCtrl()->expandAll();
    // This grid is a plain table view with a model of its own. It only serves as the place to drop
    // on; the rows appear in the document's ampGrid.
    const QPoint onGrid = grid.viewport()->mapToGlobal(grid.viewport()->rect().center());
    DragTo(Node(DataSet(0)), onGrid);
    // The grids were empty, so the first data set shown starts at row 0. A first row of -1 means
    // that a data set is not shown.
    EXPECT_EQ(DataSet(0).m_nFirstRow, 0);
    DragTo(Node(second), onGrid);
    EXPECT_NE(DataSet(0, 1).m_nFirstRow, -1);
    EXPECT_NE(DataSet(1, 1).m_nFirstRow, -1);
    // One data set of the first file and two of the second, with two channels each: 3 x 2 = 6
    // rows.
    EXPECT_EQ(ampGrid->GetListCtrl().GetItemCount(), 6);
    EXPECT_EQ(fileView->GetStateImage(DataSet(1, 1)), kStateShown);
}

} // namespace
} // namespace tq::setup_program::testing
