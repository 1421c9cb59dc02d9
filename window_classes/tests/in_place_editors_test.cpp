/*
 * Opens text and combo box editors over grid cells and checks where they lie, which value they
 * start with and what they hand back. However an edit ends, the result arrives through the grid's
 * end hook and is recorded in ends: a text to write, or none when the edit was cancelled or no new
 * choice was made. Ending an edit can take several turns of the event loop, so the tests that read
 * ends hold the editor in a QPointer and call Settle first.
 */
#include "grid_test_support.h"

#include "window_classes/in_place_combo.h"
#include "window_classes/in_place_edit.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

using testing::GridWindow;
using testing::LabelEdit;

// Three choices shown as words and committed as their protocol values.
class WordChoices : public InPlaceComboChoices {
public:
    QStringList EntryTexts(int) const override { return {"Low", "Mid", "High"}; }
    // Entry 2 is shown as "High" but committed as "V2", so a test can tell a committed value from
    // the displayed word.
    QString CommitText(int entry, int) const override { return QStringLiteral("V%1").arg(entry); }
};

// Offers no entries at all, a case in which the grid must not open a combo box.
class EmptyChoices : public InPlaceComboChoices {
public:
    QStringList EntryTexts(int) const override { return {}; }
    QString CommitText(int, int) const override { return {}; }
};

// Runs the event loop until an ended editor has been reported and deleted. It makes several rounds
// because handling one event can post another.
void Settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // processEvents does not carry out deferred deletions requested at this loop level, so they
    // are sent explicitly; the null receiver means all objects.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

enum class Ending { Return, Escape, FocusLoss, Close };

struct EditCase {
    const char* name;
    Ending ending;
    // No value stands for a cancelled edit.
    std::optional<QString> result;
};

TEST(InPlaceEditTest, EndsWithTheTextOrNoneWhenCancelled) {
    const EditCase cases[] = {
        {"Return commits", Ending::Return, QString("r1c2x")},
        {"Escape cancels", Ending::Escape, std::nullopt},
        {"focus loss commits", Ending::FocusLoss, QString("r1c2x")},
        {"closing commits", Ending::Close, QString("r1c2x")},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        GridWindow<> w;
        QPointer<CInPlaceEdit> edit = w.grid->ShowInPlaceEdit(1, 2, "r1c2");
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->textCursor().selectedText(), "r1c2") << "all text selected";
        // The editor opens with its whole text selected, so typing at once would replace it. End
        // drops the selection and puts the cursor last, and the x then gives "r1c2x".
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_X);
        switch (c.ending) {
        case Ending::Return:
            QTest::keyClick(edit, Qt::Key_Return);
            break;
        case Ending::Escape:
            QTest::keyClick(edit, Qt::Key_Escape);
            break;
        case Ending::FocusLoss:
            w.other->setFocus();
            break;
        case Ending::Close:
            edit->Close();
            break;
        }
        Settle();
        // Comparing the whole list also proves that the end is reported once, even though an
        // editor that closes can lose the focus on its way out.
        EXPECT_EQ(w.grid->ends, (std::vector<LabelEdit>{{1, 2, c.result}}));
        EXPECT_TRUE(edit.isNull()) << "the editor is gone";
        EXPECT_EQ(w.grid->OpenInPlaceEdit(), nullptr);
        EXPECT_EQ(w.grid->GetItemText(1, 2), "r1c2") << "the grid leaves the text to its owner";
    }
}

TEST(InPlaceEditTest, LiesOverTheCellAndGrowsWithItsText) {
    GridWindow<> w(4, 5, 100);
    CInPlaceEdit* edit = w.grid->ShowInPlaceEdit(2, 1, "");
    ASSERT_NE(edit, nullptr);
    const QRect cell = w.grid->GetCellRect(2, 1);
    // The editor begins 4 pixels inside the cell and is 3 pixels narrower than the column, 97 of
    // 100.
    EXPECT_EQ(edit->geometry().left(), cell.left() + 4);
    EXPECT_EQ(edit->geometry().top(), cell.top());
    EXPECT_EQ(edit->width(), 100 - 3);
    const QSize before = edit->size();
    // Forty wide letters need far more than 97 pixels, so the editor has to grow and runs into its
    // limit at the viewport's edge.
    QTest::keyClicks(edit, QString(40, u'W'));
    EXPECT_GT(edit->width(), before.width()) << "grows to the right";
    // The last pixel column of the viewport is width - 1, so a right edge of at most width - 2
    // leaves at least one pixel free.
    EXPECT_LE(edit->geometry().right(), w.grid->viewport()->width() - 2);
    EXPECT_GE(edit->height(), before.height());
    QTest::keyClick(edit, Qt::Key_Escape);
}

// A box taller than its row would cover the row below; the value stays where the cell showed
// it.
TEST(InPlaceEditTest, KeepsTheRowsHeightAndTheColumnsAlignment) {
    const std::pair<int, Qt::Alignment> cases[] = {{kColumnFormatLeft, Qt::AlignLeft},
                                                   {kColumnFormatRight, Qt::AlignRight},
                                                   {kColumnFormatCenter, Qt::AlignHCenter}};
    for (const auto& [format, alignment] : cases) {
        SCOPED_TRACE(format);
        GridWindow<> w(4, 5, 100);
        // Works on a copy of the column, so that setting it back changes the format and keeps the
        // title and width.
        GridColumn column = *w.grid->GetColumn(1);
        column.format = format;
        ASSERT_TRUE(w.grid->SetColumn(1, column));
        CInPlaceEdit* edit = w.grid->ShowInPlaceEdit(2, 1, "1.000");
        ASSERT_NE(edit, nullptr);
        const QRect cell = w.grid->GetCellRect(2, 1);
        EXPECT_EQ(edit->geometry().top(), cell.top());
        EXPECT_EQ(edit->height(), cell.height());
        // QRect's bottom() is the last pixel row inside, so an editor ending one above the next
        // row's top does not overlap it.
        EXPECT_LE(edit->geometry().bottom(), w.grid->GetCellRect(3, 1).top() - 1);
        // The mask removes the vertical flags, which would otherwise make the comparison fail.
        EXPECT_EQ(edit->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask,
                  alignment);
        QTest::keyClick(edit, Qt::Key_Escape);
    }
}

TEST(InPlaceEditTest, ClipboardKeysStayWithTheEditor) {
    GridWindow<> w;
    bool stolen = false;
    auto* copy = new QAction(&w.window);
    // Qt offers a key to window shortcuts before the focused widget handles it, unless that widget
    // claims it first. The editor has to do so, or this action would take Ctrl+C.
    copy->setShortcut(QKeySequence::Copy);
    QObject::connect(copy, &QAction::triggered, [&] { stolen = true; });
    w.window.addAction(copy);
    CInPlaceEdit* edit = w.grid->ShowInPlaceEdit(0, 1, "abc");
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(stolen);
    // The text is still fully selected from the opening, so one Delete empties the editor.
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->toPlainText(), "");
    QTest::keyClick(edit, Qt::Key_Escape);
}

TEST(InPlaceEditorsTest, NoEditorOnATooNarrowColumnOrAMissingCell) {
    GridWindow<> w;
    // The text editor starts 4 pixels into the cell: a width of 4 leaves it nothing, a width of 9
    // leaves it 5 pixels.
    w.grid->SetColumnWidth(1, 4);
    w.grid->SetColumnWidth(2, 9);
    EXPECT_EQ(w.grid->ShowInPlaceEdit(0, 1, "x"), nullptr);
    EXPECT_NE(w.grid->ShowInPlaceEdit(0, 2, "x"), nullptr) << "5 pixels are enough for text";
    // Ends the text editor opened just above, so that the refusal of the combo box comes from the
    // column's width and not from an edit in progress.
    w.grid->setFocus();
    Settle();
    EXPECT_EQ(w.grid->ShowInPlaceCombo(0, 2, std::make_unique<WordChoices>(), 0, 7), nullptr);
    EXPECT_EQ(w.grid->ShowInPlaceEdit(0, 4, "x"), nullptr) << "beyond the header";
    EXPECT_EQ(w.grid->ShowInPlaceEdit(9, 0, "x"), nullptr) << "no such row";
    // Column 3 exists and has its full width, so the empty list of entries is the reason for the
    // refusal.
    EXPECT_EQ(w.grid->ShowInPlaceCombo(0, 3, std::make_unique<EmptyChoices>(), 0, 7), nullptr);
}

TEST(InPlaceEditorsTest, AnEditorOnACellThatMovesIsCancelled) {
    GridWindow<> w;
    QPointer<CInPlaceEdit> edit = w.grid->ShowInPlaceEdit(3, 1, "r3c1");
    ASSERT_NE(edit, nullptr);
    // Row 3 becomes row 2, so a text committed for row 3 would land in the wrong row. The edit
    // ends without a text and is reported under its old position.
    w.grid->DeleteItem(0);
    Settle();
    EXPECT_EQ(w.grid->ends, (std::vector<LabelEdit>{{3, 1, std::nullopt}}));
    EXPECT_TRUE(edit.isNull());

    QPointer<CInPlaceCombo> combo =
        w.grid->ShowInPlaceCombo(1, 2, std::make_unique<WordChoices>(), 0, 7);
    ASSERT_NE(combo, nullptr);
    // The cell shows "r1c2", which is no entry, so the combo box opens on entry 0 and Down chooses
    // entry 1. Without the deletion this would be written as "V1".
    QTest::keyClick(combo, Qt::Key_Down); // a choice is made ...
    w.grid->DeleteColumn(0);              // ... but the column moves
    Settle();
    // The list already holds the cancelled text edit, so only the newest entry is compared.
    EXPECT_EQ(w.grid->ends.back(), (LabelEdit{1, 2, std::nullopt}));
    EXPECT_TRUE(combo.isNull());
}

TEST(InPlaceEditorsTest, AScrolledAwayRowIsBroughtBackForTheEditor) {
    GridWindow<> w(3, 60);
    // Row 55 of 60 lies far below the visible part of a window 240 pixels high, so the grid must
    // scroll before it places the editor.
    CInPlaceEdit* edit = w.grid->ShowInPlaceEdit(55, 1, "r55c1");
    ASSERT_NE(edit, nullptr);
    const QRect cell = w.grid->GetCellRect(55, 1);
    EXPECT_GE(cell.top(), 0);
    EXPECT_LT(cell.top(), w.grid->viewport()->height());
    // The cell's rectangle is taken after the scrolling; an editor placed by the earlier position
    // would miss it.
    EXPECT_EQ(edit->geometry().top(), cell.top());
    QTest::keyClick(edit, Qt::Key_Escape);
}

struct ComboCase {
    const char* name;
    QString cellText;          // the value the cell shows
    std::vector<Qt::Key> keys; // pressed in the closed editor
    Ending ending;
    int openedOn; // the entry selected when opened
    // No value means that the cell is to be left as it is.
    std::optional<QString> committed;
};

TEST(InPlaceComboTest, OpensOnTheCurrentValueAndWritesOnlyAChoice) {
    const ComboCase cases[] = {
        {"clicking away writes nothing", "Mid", {}, Ending::FocusLoss, 1, std::nullopt},
        {"Return without a choice writes nothing", "Mid", {}, Ending::Return, 1, std::nullopt},
        {"a choice is written on Return", "Mid", {Qt::Key_Down}, Ending::Return, 1, QString("V2")},
        {"a choice is written on focus loss",
         "Mid",
         {Qt::Key_Up},
         Ending::FocusLoss,
         1,
         QString("V0")},
        {"Escape after a choice writes nothing",
         "Mid",
         {Qt::Key_Down},
         Ending::Escape,
         1,
         std::nullopt},
        {"choosing the value back writes nothing",
         "Mid",
         {Qt::Key_Down, Qt::Key_Up},
         Ending::Return,
         1,
         std::nullopt},
        {"an unknown value opens on the initial entry",
         "???",
         {},
         Ending::FocusLoss,
         0,
         std::nullopt},
        {"an unknown value, the initial entry chosen",
         "???",
         {Qt::Key_Down, Qt::Key_Up},
         Ending::Return,
         0,
         QString("V0")},
    };
    for (const ComboCase& c : cases) {
        SCOPED_TRACE(c.name);
        GridWindow<> w;
        // The text must be in place before the editor opens, because the combo box looks for its
        // starting entry by the text of the cell.
        w.grid->SetItemText(2, 3, c.cellText);
        QPointer<CInPlaceCombo> combo =
            w.grid->ShowInPlaceCombo(2, 3, std::make_unique<WordChoices>(), 0, 7);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentIndex(), c.openedOn);
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(2), "High");
        EXPECT_TRUE(combo->hasFocus());
        // The last argument of ShowInPlaceCombo is kept by the editor and can be read back from
        // it.
        EXPECT_EQ(combo->ColumnCode(), 7);
        for (Qt::Key key : c.keys)
            QTest::keyClick(combo, key);
        switch (c.ending) {
        case Ending::Return:
            QTest::keyClick(combo, Qt::Key_Return);
            break;
        case Ending::Escape:
            QTest::keyClick(combo, Qt::Key_Escape);
            break;
        case Ending::FocusLoss:
            w.other->setFocus();
            break;
        case Ending::Close:
            combo->Close();
            break;
        }
        Settle();
        EXPECT_EQ(w.grid->ends, (std::vector<LabelEdit>{{2, 3, c.committed}}));
        EXPECT_TRUE(combo.isNull());
    }
}

TEST(InPlaceComboTest, ItsOwnListTakingTheFocusDoesNotEndTheEdit) {
    GridWindow<> w;
    w.grid->SetItemText(0, 1, "Low");
    QPointer<CInPlaceCombo> combo =
        w.grid->ShowInPlaceCombo(0, 1, std::make_unique<WordChoices>(), 0, 3);
    ASSERT_NE(combo, nullptr);
    // The open list is a window of its own, so the combo box loses the focus to it. Treating that
    // as a normal focus loss would end the edit before anything could be chosen.
    combo->showPopup();
    Settle();
    EXPECT_TRUE(w.grid->ends.empty()) << "the open list is part of the editor";
    ASSERT_FALSE(combo.isNull());

    // Choosing in the open list closes it and ends the edit with the choice.
    QAbstractItemView* list = combo->view();
    // Index 2 is "High", committed as "V2"; the edit had opened on "Low", so this is a real
    // change.
    const QModelIndex high = list->model()->index(2, 0);
    list->setCurrentIndex(high);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(high).center());
    Settle();
    EXPECT_EQ(w.grid->ends, (std::vector<LabelEdit>{{0, 1, QString("V2")}}));
    EXPECT_TRUE(combo.isNull());
    EXPECT_TRUE(w.grid->hasFocus()) << "the focus is back in the grid";
}

TEST(InPlaceComboTest, ClosingTheOpenListWithoutAChoiceWritesNothing) {
    GridWindow<> w;
    w.grid->SetItemText(0, 1, "High");
    QPointer<CInPlaceCombo> combo =
        w.grid->ShowInPlaceCombo(0, 1, std::make_unique<WordChoices>(), 0, 3);
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    Settle();
    // Closing the list ends the whole edit, with no Return or focus change from the test. The
    // entry is still "High", so there is nothing to write.
    combo->hidePopup();
    Settle();
    EXPECT_EQ(w.grid->ends, (std::vector<LabelEdit>{{0, 1, std::nullopt}}));
    EXPECT_TRUE(combo.isNull());
}

TEST(InPlaceComboTest, LiesOverTheCellAndWidensItsListForNarrowColumns) {
    GridWindow<> w(4, 5, 100);
    w.grid->SetColumnWidth(2, 40);
    CInPlaceCombo* combo = w.grid->ShowInPlaceCombo(1, 2, std::make_unique<WordChoices>(), 0, 3);
    ASSERT_NE(combo, nullptr);
    const QRect cell = w.grid->GetCellRect(1, 2);
    EXPECT_EQ(combo->geometry().left(), cell.left() + 1);
    EXPECT_EQ(combo->geometry().top(), cell.top());
    EXPECT_EQ(combo->height(), cell.height());
    // The box is one pixel narrower than the 40-pixel column, while its list keeps a minimum width
    // of 90 so that the entries stay readable.
    EXPECT_EQ(combo->width(), 39);
    EXPECT_EQ(combo->view()->minimumWidth(), 90);
    EXPECT_EQ(combo->maxVisibleItems(), 5);
    QTest::keyClick(combo, Qt::Key_Escape);
}

} // namespace
} // namespace tq::window_classes
