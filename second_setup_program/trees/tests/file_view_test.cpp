// The file tree "Rv40 Session" on the second object model's data files: new, open, save, save
// as, close and quit with the unsaved-changes question, failed saves, awkward paths, deleting
// data sets, menus, and drags by mouse onto the port tree and a grid.

#include "trees_fixture.h"

#include <QMenu>

namespace tq::second_setup_program::testing {
namespace {

using window_classes::MessageAnswer;
using window_classes::MessageButtons;

// Works the file tree through its commands, as a menu would, and checks three places: the
// document's file objects, the tree's nodes and the files on disk. Dialogs are scripted: a test
// queues answers and paths in dialogs beforehand and afterwards reads which messages and file
// requests came.
class FileViewTest : public TreesTest {
protected:
    // Looks the file up by its present position, so after a close the same index can name another
    // file. at() throws for an index out of range instead of reading past the end.
    CZelkaFile& File(std::size_t index = 0) { return *doc->m_ZelkaFiles.at(index); }
    // The assertion sits in a helper, so a command that is refused ends Run and fails the test,
    // but the test body goes on.
    void Run(int id) { ASSERT_TRUE(fileView->ExecuteCommand(id)) << id; }
    // A new file holding copies of the data sets of another.
    CZelkaFile& NewFileWith(CZelkaFile& source, std::initializer_list<std::size_t> sets) {
        // NewFile appends, which is why back() is the new file. The copied data sets leave it
        // changed and not yet saved, the state that the save and close tests start from.
        fileView->NewFile();
        CZelkaFile& file = *doc->m_ZelkaFiles.back();
        for (const std::size_t k : sets) {
            fileView->CopyAmplifierIntoFile(*source.m_Amplifiers.at(k), file);
        }
        return file;
    }
    static std::string Entries(QMenu* menu) {
        QStringList texts;
        // The entries sit one level down, in the submenu of the pop-up's first action. Greyed
        // entries are marked in the text, so one string comparison checks order, separators and
        // enabling together.
        for (QAction* action : menu->actions().front()->menu()->actions()) {
            texts << (action->isSeparator()
                          ? QStringLiteral("-")
                          : action->text() + (action->isEnabled() ? "" : " (greyed)"));
        }
        return texts.join(", ").toStdString();
    }
};

TEST_F(FileViewTest, NewFilesAreNumberedAndTheNumberKeepsRising) {
    QTreeWidgetItem* root = fileView->GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "Rv40 Session");
    EXPECT_EQ(program_core::CItemTreeView::ImageOf(root), kSessionRootImage);
    Run(ID_NEW_DATA_FILE);
    EXPECT_EQ(File().m_strName, "Data File 1");
    EXPECT_EQ(File().m_strPath, "Data File 1");
    EXPECT_TRUE(File().m_bNew);
    ASSERT_NE(File().m_pSetupFile, nullptr);
    EXPECT_EQ(Node(File())->text(0), "Data File 1");
    // Closing acts on the selected file, so the selection has to be set first.
    fileView->SelectItem(&File());
    Run(ID_CLOSE_FILE);
    EXPECT_TRUE(dialogs.messages.empty()); // empty and unchanged: nothing to ask
    Run(ID_FILE_NEW);
    // The first file is gone, so index 0 is now the second one. Its number is 2 and not 1 again:
    // the counter does not fall back when a file closes.
    EXPECT_EQ(File().m_strName, "Data File 2");
    EXPECT_EQ(root->childCount(), 1);
}

TEST_F(FileViewTest, AnOpenedFileShowsItsDataSetsByTypeAndIsNotOpenedTwice) {
    // Blanks, "#" and "%" are parts of a plain path.
    const QString path = CopyOfThree(QStringLiteral("my sets/#2 50%20.dat"));
    CZelkaFile& file = Open(path);
    // The name is the last part of the path, taken literally; "%20" is not turned into a blank.
    EXPECT_EQ(file.m_strName, "#2 50%20.dat");
    EXPECT_FALSE(file.m_bNew);
    QTreeWidgetItem* node = Node(file);
    ASSERT_EQ(node->childCount(), 3);
    const char* texts[] = {"1000001", "1000002 (B)", "1000003"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(node->child(k)->text(0), texts[k]);
        EXPECT_EQ(program_core::CItemTreeView::ImageOf(node->child(k)), kDataSetImage);
        EXPECT_EQ(fileView->GetStateImage(*file.m_Amplifiers[k]), kStateHidden);
        EXPECT_EQ(file.m_Amplifiers[k]->m_nKind, ITEM_DATA_SET);
    }
    // The item's own name is the bare serial; the " (B)" appears in the node's text alone.
    EXPECT_EQ(file.m_Amplifiers[1]->m_strName, "1000002");
    // The selection is cleared so that finding the file selected below proves that the second
    // opening selected it.
    fileView->SelectItem(nullptr);
    // The added "./" makes the path text differ while it still names the same file, so a plain
    // comparison of the two strings would open it twice.
    EXPECT_EQ(fileView->OpenFile(folder.filePath("my sets/./#2 50%20.dat")), std::nullopt);
    EXPECT_EQ(doc->m_ZelkaFiles.size(), 1u);
    EXPECT_EQ(fileView->GetSelectedItem(), &file);
    // A file that cannot be loaded says why and adds nothing.
    const std::optional<QString> error = fileView->OpenFile(folder.filePath("missing.dat"));
    // Stops here when no error came back, because the next line dereferences it.
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_EQ(doc->m_ZelkaFiles.size(), 1u);
}

TEST_F(FileViewTest, TheFirstSaveOfANewFileAsksForAPathThenSaveAsStartsThere) {
    CZelkaFile& source = Open(CopyOfThree(QStringLiteral("a.dat")));
    // Index 1 is the data set with serial 1000002, the one serial expected on disk below.
    CZelkaFile& file = NewFileWith(source, {1});
    fileView->SelectItem(&file);
    EXPECT_TRUE(Enabled(*fileView, ID_FILE_SAVE));
    const QString path = folder.filePath("new #1.dat");
    dialogs.paths.push_back(path);
    Run(ID_FILE_SAVE);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    // A file without a path of its own offers its placeholder name as the starting point.
    EXPECT_EQ(dialogs.fileRequests[0].fileName, "Data File 1");
    EXPECT_EQ(dialogs.fileRequests[0].filter, "Data file (*.dat)");
    EXPECT_EQ(dialogs.fileRequests[0].defaultSuffix, "dat");
    EXPECT_EQ(SerialsOnDisk(path), std::vector<LONG>{1000002});
    EXPECT_EQ(file.m_strName, "new #1.dat");
    EXPECT_EQ(Node(file)->text(0), "new #1.dat");
    EXPECT_FALSE(file.m_bNew);
    EXPECT_FALSE(fileView->NeedsSaving(file)); // the model's flag is clear again

    // Save As on a file that now has a path: the request starts at that path, and the file takes
    // the newly chosen one.
    const QString other = folder.filePath("other.dat");
    dialogs.paths.push_back(other);
    Run(ID_FILE_SAVE_AS);
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(dialogs.fileRequests[1].fileName, path);
    EXPECT_EQ(SerialsOnDisk(other), std::vector<LONG>{1000002});
    EXPECT_EQ(file.m_strPath, other);
    // Cancelled, nothing changes.
    Run(ID_FILE_SAVE_AS);
    // No path was queued for this request, and the scripted dialog then counts as cancelled.
    EXPECT_EQ(file.m_strPath, other);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(ampGrid->savedCells.empty()); // none of its data sets was shown
    // With a data set shown, the grids rewrite the file name of every channel of the file.
    CZelkaFile& shown = NewFileWith(source, {0, 2});
    // One of the two data sets is shown, the second, so that the count below can tell a rewrite of
    // the shown set from one of the whole file.
    fileView->SelectItem(shown.m_Amplifiers[1]);
    doc->ExecuteCommand(ID_SHOW_DATA_SET);
    fileView->SelectItem(&shown);
    dialogs.paths.push_back(folder.filePath("shown.dat"));
    Run(ID_FILE_SAVE);
    // 2 data sets with 16 channels make 32 cells, including the 16 of the set that is not shown.
    // The first and last entries pin the order: data set by data set, channels ascending.
    ASSERT_EQ(ampGrid->savedCells.size(), 32u);
    EXPECT_EQ(ampGrid->savedCells.front(), shown.m_Amplifiers[0]->m_Channels[0]);
    EXPECT_EQ(ampGrid->savedCells.back(), shown.m_Amplifiers[1]->m_Channels[15]);
}

TEST_F(FileViewTest, AFileWhoseDataSetsWereAllDeletedCanBeSaved) {
    // A new file without data sets: nothing to write, nothing asked.
    fileView->NewFile();
    fileView->SelectItem(&File());
    EXPECT_FALSE(Enabled(*fileView, ID_FILE_SAVE));
    EXPECT_FALSE(Enabled(*fileView, ID_FILE_SAVE_AS));
    // Refused before the dialog opens, as the empty request list confirms.
    EXPECT_FALSE(fileView->SaveFile(&File()));
    EXPECT_TRUE(dialogs.fileRequests.empty());

    const QString path = CopyOfThree(QStringLiteral("a.dat"));
    CZelkaFile& named = Open(path);
    // Deleting shortens the list, so front() is the next data set each time round. It has to be
    // selected anew, since a deletion leaves the file selected instead.
    while (!named.m_Amplifiers.empty()) {
        fileView->SelectItem(named.m_Amplifiers.front());
        Run(ID_DELETE_DATA_SET);
    }
    EXPECT_EQ(Node(named)->childCount(), 0);
    EXPECT_EQ(SerialsOnDisk(path).size(), 3u); // the disk changes only at a save
    fileView->SelectItem(&named);
    // Saving needs a change, and the deletions are one; Save As stays greyed because the file
    // holds no data set.
    EXPECT_TRUE(Enabled(*fileView, ID_FILE_SAVE));
    EXPECT_FALSE(Enabled(*fileView, ID_FILE_SAVE_AS));
    Run(ID_FILE_SAVE);
    // The save replaces the three stored data sets by none, so an empty list here means that the
    // file was written.
    EXPECT_TRUE(SerialsOnDisk(path).empty());
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_FALSE(Enabled(*fileView, ID_FILE_SAVE)); // nothing changed since
}

TEST_F(FileViewTest, AFailedSaveKeepsTheOldNameAndSaysWhy) {
    CZelkaFile& source = Open(CopyOfThree(QStringLiteral("a.dat")));
    CZelkaFile& file = NewFileWith(source, {0});
    const QString path = folder.filePath("no such folder/b.dat");
    dialogs.paths.push_back(path);
    // Called directly, not as a command, because its return value is what tells a caller that the
    // file was not written.
    EXPECT_FALSE(fileView->SaveFile(&file));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Data File 1 could not be saved to " + path))
        << dialogs.messages[0].text.toStdString();
    // Name, path and node text change after a successful write and not before, so a failure leaves
    // the file as it was, still new and still in need of saving.
    EXPECT_EQ(file.m_strName, "Data File 1");
    EXPECT_EQ(file.m_strPath, "Data File 1");
    EXPECT_EQ(Node(file)->text(0), "Data File 1");
    EXPECT_TRUE(file.m_bNew);
    EXPECT_TRUE(fileView->NeedsSaving(file));
}

TEST_F(FileViewTest, ClosingAChangedFileAsks) {
    // An empty path means that none is queued, so a save dialog that opens is cancelled. The
    // second case shows the effect: answering Yes and then cancelling the dialog neither saves nor
    // closes the file.
    struct Case {
        const char* name;
        MessageAnswer answer;
        QString path; // answered in the save dialog
        bool saved;
        bool closed;
    };
    const Case cases[] = {
        {"save", MessageAnswer::Yes, "s.dat", true, true},
        {"save, but the dialog is cancelled", MessageAnswer::Yes, {}, false, false},
        {"don't save", MessageAnswer::No, {}, false, true},
        {"cancel", MessageAnswer::Cancel, {}, false, false},
    };
    CZelkaFile& source = Open(CopyOfThree(QStringLiteral("a.dat")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        CZelkaFile& file = NewFileWith(source, {0, 2});
        // Copied now, because the message is compared after the close, when the file object may be
        // gone.
        const QString name = file.m_strName;
        fileView->SelectItem(&file);
        doc->ExecuteCommand(ID_SHOW_FILE_DATA_SETS);
        ASSERT_EQ(ampGrid->rows.size(), 2u);
        dialogs.answers.push_back(c.answer);
        if (!c.path.isEmpty()) {
            dialogs.paths.push_back(folder.filePath(c.path));
        }
        Run(ID_CLOSE_FILE);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text,
                  "The data file " + name + " has changed.\nDo you want to save the changes?");
        EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(QFile::exists(folder.filePath("s.dat")), c.saved);
        // The source file stays open throughout, so one remaining file means that the new one was
        // closed and two that it was kept.
        EXPECT_EQ(doc->m_ZelkaFiles.size() == 1, c.closed);
        if (c.closed) {
            EXPECT_TRUE(ampGrid->rows.empty()); // its rows went with it
            EXPECT_TRUE(tranGrid->rows.empty());
        } else {
            // A file that was kept is closed without saving, so the next case starts again with
            // the source alone.
            fileView->SelectItem(&file);
            dialogs.answers.push_back(MessageAnswer::No);
            Run(ID_CLOSE_FILE);
        }
        ASSERT_EQ(doc->m_ZelkaFiles.size(), 1u);
        // Without this, the file written by the first case would make the later ones look saved.
        QFile::remove(folder.filePath("s.dat"));
    }
}

TEST_F(FileViewTest, QuittingAsksForEachChangedFile) {
    const QString firstPath = CopyOfThree(QStringLiteral("first.dat"));
    const QString secondPath = CopyOfThree(QStringLiteral("second.dat"));
    CZelkaFile& first = Open(firstPath);
    CZelkaFile& unchanged = Open(CopyOfThree(QStringLiteral("unchanged.dat")));
    CZelkaFile& second = Open(secondPath);
    for (CZelkaFile* file : {&first, &second}) {
        // One of three data sets goes from each file: 2 remain in memory while both disk copies
        // still hold 3.
        fileView->SelectItem(file->m_Amplifiers.front());
        Run(ID_DELETE_DATA_SET);
    }
    // Cancel at the first: the program stays.
    dialogs.answers = {MessageAnswer::Cancel};
    EXPECT_FALSE(fileView->SaveModifiedFiles());
    // A single message shows that the Cancel ended the round before the second file was asked
    // about.
    EXPECT_EQ(dialogs.messages.size(), 1u);
    // Don't save the first, save the second; the unchanged file is not asked about.
    dialogs.messages.clear();
    dialogs.answers = {MessageAnswer::No, MessageAnswer::Yes};
    EXPECT_TRUE(fileView->SaveModifiedFiles());
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("first.dat"));
    EXPECT_TRUE(dialogs.messages[1].text.contains("second.dat"));
    // The declined file keeps its 3 data sets on disk; the saved one is down to 2. The first file
    // thus still counts as changed and is asked about again below.
    EXPECT_EQ(SerialsOnDisk(firstPath).size(), 3u);
    EXPECT_EQ(SerialsOnDisk(secondPath).size(), 2u);
    EXPECT_FALSE(fileView->NeedsSaving(unchanged));
    // A save that fails keeps the program open (a folder now stands where the file was).
    ASSERT_TRUE(QFile::remove(firstPath));
    ASSERT_TRUE(QDir().mkdir(firstPath));
    dialogs.messages.clear();
    dialogs.answers = {MessageAnswer::Yes};
    EXPECT_FALSE(fileView->SaveModifiedFiles());
    // The second file was saved in the round before, so it adds no question here.
    ASSERT_EQ(dialogs.messages.size(), 2u); // the question and the failure
    EXPECT_TRUE(dialogs.messages[1].text.contains("could not be saved"));
}

TEST_F(FileViewTest, MenusByNodeAndTheirEnabling) {
    EXPECT_EQ(Entries(fileView->BuildMenu(fileView->GetRootNode()).get()),
              "&Open data file, &New data file");
    CZelkaFile& file = Open(CopyOfThree(QStringLiteral("a.dat")));
    fileView->SelectItem(&file);
    EXPECT_EQ(Entries(fileView->BuildMenu(Node(file)).get()),
              "Sho&w all Data Sets, &Hide all Data Sets (greyed), -, &Save, Save &As ..., -, "
              "&Close");
    fileView->SelectItem(file.m_Amplifiers[1]);
    // With one of three data sets shown, the file's menu offers both showing and hiding, as
    // checked below; with none or all shown, one of the two is greyed.
    doc->ExecuteCommand(ID_SHOW_DATA_SET);
    EXPECT_EQ(fileView->GetStateImage(*file.m_Amplifiers[1]), kStateShown);
    EXPECT_EQ(Entries(fileView->BuildMenu(Node(*file.m_Amplifiers[1])).get()),
              "&Show Data (greyed), &Hide Data, -, &Delete");
    fileView->SelectItem(&file);
    EXPECT_EQ(Entries(fileView->BuildMenu(Node(file)).get()),
              "Sho&w all Data Sets, &Hide all Data Sets, -, &Save, Save &As ..., -, &Close");
    doc->ExecuteCommand(ID_SHOW_FILE_DATA_SETS);
    EXPECT_EQ(Entries(fileView->BuildMenu(Node(file)).get()),
              "Sho&w all Data Sets (greyed), &Hide all Data Sets, -, &Save, Save &As ..., -, "
              "&Close");
    // Deleting a shown data set takes its rows and its node.
    fileView->SelectItem(file.m_Amplifiers[1]);
    Run(ID_DELETE_DATA_SET);
    // Three data sets were shown, so two rows remain, and the selection moves up to the file that
    // held the deleted one.
    EXPECT_EQ(ampGrid->rows.size(), 2u);
    EXPECT_EQ(Node(file)->childCount(), 2);
    EXPECT_EQ(fileView->GetSelectedItem(), &file);
}

TEST_F(FileViewTest, DragsByMouseOntoThePortTreeAndAGrid) {
    CComPort& port = PortOfThree();
    CZelkaFile& file = Open(CopyOfThree(QStringLiteral("a.dat")));
    ShowWindows();
    window_classes::CTreeCtrlEx* portTree = linkView->GetTreeCtrl();
    // The root does not drag.
    DragTo(*fileView, fileView->GetRootNode(), Centre(portTree, Node(port)));
    // Dropping the root would have brought a message or a copy if it could be dragged; the list
    // stays empty.
    EXPECT_TRUE(dialogs.messages.empty());
    // A data set onto an amplifier of another serial: the model's text.
    DragTo(*fileView, Node(*file.m_Amplifiers[0]), Centre(portTree, Node(*port.m_Amplifiers[1])));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(dialogs.messages[0].text.isEmpty());
    // The node under the drop becomes the current one even though the model refused the data.
    EXPECT_EQ(portTree->currentItem(), Node(*port.m_Amplifiers[1]));
    // The same serial, a file onto the root, onto a channel: no message.
    dialogs.messages.clear();
    DragTo(*fileView, Node(*file.m_Amplifiers[1]), Centre(portTree, Node(*port.m_Amplifiers[1])));
    DragTo(*fileView, Node(file), Centre(portTree, linkView->GetRootNode()));
    // A channel is no target for a file, and the drop is ignored without a message, unlike the
    // mismatched serial above.
    DragTo(*fileView, Node(file), Centre(portTree, Node(*port.m_Amplifiers[0]->m_Channels[3])));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(fileView->IsDragging());
    // Onto a grid: shown.
    const QPoint onGrid = grid.viewport()->mapToGlobal(grid.viewport()->rect().center());
    DragTo(*fileView, Node(*file.m_Amplifiers[2]), onGrid);
    ASSERT_EQ(ampGrid->rows.size(), 1u);
    EXPECT_EQ(ampGrid->rows[0], file.m_Amplifiers[2]);
    DragTo(*fileView, Node(file), onGrid);
    // The third data set is already shown, so dropping the whole file adds the other two: 1 row
    // becomes 3, not 4.
    EXPECT_EQ(ampGrid->rows.size(), 3u);
}

} // namespace
} // namespace tq::second_setup_program::testing
