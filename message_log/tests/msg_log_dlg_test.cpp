/*
 * Checks the log window on its own, without COM: its menu and columns, adding and clearing rows,
 * column widths, hiding, and saving. Actions are triggered through the menu or with key presses,
 * and results are read from the table model or from the saved file. Save and its error message
 * open modal boxes that block the caller, so those tests schedule a timer beforehand that answers
 * the box from inside its own event loop.
 */
#include "msg_log_dlg.h"

#include "log_file.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tq::msglog {
namespace {

// Fixes every cell but the description, the one these tests tell rows apart by.
LogRow Row(std::string text) {
    return LogRow{{"12:00:00", "3", "all", "all", "910", std::move(text)}};
}

// Reads through the model the view shows, not through Rows(), so changes made for display are
// included.
QString Cell(const CMsgLogDlg& dlg, int row, int column) {
    const QAbstractItemModel* model = dlg.List()->model();
    return model->data(model->index(row, column)).toString();
}

TEST(MsgLogDlgTest, HiddenToolWindowWithMenuAndColumns) {
    CMsgLogDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Message log");
    // The mask leaves just the window type, so hints such as the title bar buttons do not disturb
    // the comparison.
    EXPECT_EQ(dlg.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(dlg.isVisible());

    const QMenuBar* menuBar = dlg.findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    ASSERT_EQ(menuBar->actions().size(), 1);
    const QAction* file = menuBar->actions().front();
    EXPECT_EQ(file->text(), "&File");
    ASSERT_NE(file->menu(), nullptr);
    // The exact list also fails when an item is added or the order changes; another test relies on
    // New being the first.
    QStringList items;
    for (const QAction* action : file->menu()->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{"&New", "&Save"}));

    const QTableView* list = dlg.List();
    const QStringList headings{"Time", "Port #", "Amp #", "Ch #", "Error #", "Description"};
    ASSERT_EQ(list->model()->columnCount(), headings.size());
    for (int column = 0; column < headings.size(); ++column)
        EXPECT_EQ(list->model()->headerData(column, Qt::Horizontal).toString(), headings[column]);
    // The last column is left out, as its width is computed from what the others leave.
    for (int column = 0; column < 5; ++column)
        EXPECT_GE(list->columnWidth(column), 50);
    // Measured in the list's own font, so the check that a time fits holds with any font.
    EXPECT_GT(list->columnWidth(0), list->fontMetrics().horizontalAdvance("00:00:00"));
    EXPECT_GE(list->columnWidth(5), 200);
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    // Rows stay in the order they were added; headings that cannot be clicked fit that.
    EXPECT_FALSE(list->isSortingEnabled());
    EXPECT_FALSE(list->horizontalHeader()->sectionsClickable());
    EXPECT_EQ(list->model()->rowCount(), 0);
}

TEST(MsgLogDlgTest, RowsShowTheirCellsOnOneLine) {
    CMsgLogDlg dlg;
    dlg.AddRows({Row("Time-out\n"), LogRow{{"12:00:01", "1", "2", "4", "0", "a\tb"}}});
    ASSERT_EQ(dlg.List()->model()->rowCount(), 2);
    const QStringList first{"12:00:00", "3", "all", "all", "910", "Time-out"};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(Cell(dlg, 0, column), first[column]);
    // The tab is replaced for display, since a cell shows a single line.
    EXPECT_EQ(Cell(dlg, 1, 5), "a b");
}

TEST(MsgLogDlgTest, NewClearsAndTheNextRowIsTheFirst) {
    CMsgLogDlg dlg;
    dlg.AddRows({Row("one"), Row("two")});
    // The first action of the first menu is New. Triggering it takes the same path as a user's
    // click, which also tests the connection.
    QAction* newAction = dlg.findChild<QMenuBar*>()->actions().front()->menu()->actions().front();
    newAction->trigger();
    EXPECT_EQ(dlg.List()->model()->rowCount(), 0);
    EXPECT_TRUE(dlg.Rows().empty());
    // A row added after clearing must start again at index 0, without traces of the old ones.
    dlg.AddRows({Row("three")});
    ASSERT_EQ(dlg.List()->model()->rowCount(), 1);
    EXPECT_EQ(Cell(dlg, 0, 5), "three");
}

TEST(MsgLogDlgTest, DescriptionTakesTheWidthLeftAtLeast200) {
    // 800 - 250 leaves 550, used as it is. 450 - 250 is exactly the minimum of 200, and 300 - 250
    // leaves 50, which is raised to 200.
    EXPECT_EQ(DescriptionWidth(800, 250), 550);
    EXPECT_EQ(DescriptionWidth(450, 250), 200);
    EXPECT_EQ(DescriptionWidth(300, 250), 200);

    CMsgLogDlg dlg;
    dlg.MakeVisible();
    const QTableView* list = dlg.List();
    // The width expected for the description: the dialog's width less the frame on both sides and
    // the five other columns. It reads their widths at the time of the call, so it follows later
    // changes.
    const auto left = [list](int width) {
        int others = 0;
        for (int column = 0; column < 5; ++column)
            others += list->columnWidth(column);
        return width - 2 * list->frameWidth() - others;
    };
    dlg.resize(800, 300);
    // Lets the pending layout and resize events through before the widths are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->columnWidth(5), left(800));
    dlg.resize(300, 300);
    QCoreApplication::processEvents();
    // The minimum wins in a narrow window, and the table is then wider than its view.
    EXPECT_EQ(list->columnWidth(5), 200);
    // A widened first column is taken from the description.
    dlg.List()->setColumnWidth(0, 150);
    // The widths are compared after a fresh resize, the event in which the dialog can fit the
    // description again.
    dlg.resize(900, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->columnWidth(5), left(900));
}

TEST(MsgLogDlgTest, EscapeAndCloseHideAndKeepTheRows) {
    CMsgLogDlg dlg;
    dlg.AddRows({Row("kept")});
    dlg.MakeVisible();
    EXPECT_TRUE(dlg.isVisible());
    // Escape rejects a QDialog, which hides it without closing it; close() further down takes the
    // other route.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    dlg.MakeVisible();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.close());
    EXPECT_FALSE(dlg.isVisible());
    // The same dialog is shown again after each way of hiding, so neither may destroy it.
    dlg.MakeVisible();
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(dlg.List()->model()->rowCount(), 1);
    EXPECT_EQ(Cell(dlg, 0, 5), "kept");
}

TEST(MsgLogDlgTest, SaveWritesTheRows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CMsgLogDlg dlg;
    dlg.AddRows({Row("one\n"), Row("two")});
    const QString path = dir.filePath("saved.log");
    EXPECT_TRUE(dlg.SaveToFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares with the formatter's own result; the exact format is tested where the formatter is.
    EXPECT_EQ(file.readAll().toStdString(), FormatLogFile(dlg.Rows()));
}

// What File, Save asked; the dialog is answered with fileName, or cancelled when it is empty.
struct SaveDialogSeen {
    QStringList filters;
    QString suffix;
    // True when the dialog is in save mode and its overwrite question has not been switched off.
    bool confirmsOverwrite = false;
};

SaveDialogSeen SaveThroughTheDialog(CMsgLogDlg& dlg, const QString& fileName) {
    SaveDialogSeen seen;
    // Save blocks until its dialog is closed, so the answer is queued first and runs in the
    // dialog's event loop. The lambda captures locals by reference, which works because they live
    // until Save has returned.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        seen.filters = dialog->nameFilters();
        seen.suffix = dialog->defaultSuffix();
        seen.confirmsOverwrite = dialog->acceptMode() == QFileDialog::AcceptSave &&
                                 !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        // The settings are recorded before this branch, so they are available after a cancel as
        // well.
        if (fileName.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(fileName);
        // QFileDialog declares accept as protected, while QDialog has it public. The cast gets
        // past that, and the virtual call still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept(); // as the Save button does
    });
    dlg.Save();
    return seen;
}

TEST(MsgLogDlgTest, SaveAsksForALogFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CMsgLogDlg dlg;
    dlg.AddRows({Row("one")});

    // An empty name cancels the dialog, after which no file may exist.
    SaveThroughTheDialog(dlg, {});
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // The name has no extension; the default suffix turns "events" into "events.log", the file
    // opened below.
    const SaveDialogSeen seen = SaveThroughTheDialog(dlg, dir.filePath("events"));
    EXPECT_EQ(seen.filters, (QStringList{"Log Files (*.log)", "All Files (*.*)"}));
    EXPECT_EQ(seen.suffix, "log");
    EXPECT_TRUE(seen.confirmsOverwrite);
    QFile file(dir.filePath("events.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), FormatLogFile(dlg.Rows()));
}

// The failure must reach the user with both the path and the system's reason, and the caller as
// false.
TEST(MsgLogDlgTest, FailedSaveIsReportedInAMessageBox) {
    CMsgLogDlg dlg;
    dlg.AddRows({Row("one")});
    const QString path = "/nonexistent-folder-of-the-test/saved.log";
    QString shown;
    QWidget* owner = nullptr;
    // Queued before the save, because the message box blocks SaveToFile until it is accepted.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            // Remembered to check that the box belongs to the log window and so stays in front of
            // it.
            owner = box->parentWidget();
            box->accept();
        }
    });
    EXPECT_FALSE(dlg.SaveToFile(path));
    EXPECT_TRUE(shown.contains(path)) << shown.toStdString();
    EXPECT_TRUE(shown.contains("No such file or directory")) << shown.toStdString();
    EXPECT_EQ(owner, &dlg);
    // The rows stay for another try.
    EXPECT_EQ(dlg.Rows().size(), 1u);
}

} // namespace
} // namespace tq::msglog
