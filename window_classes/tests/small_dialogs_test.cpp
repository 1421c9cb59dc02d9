/*
 * Builds the small dialogs and works them through their widgets, without a user or real serial
 * ports. The port selection gets its ports from a fake source and is checked for what it lists and
 * for what it has chosen after OK or Cancel. The contrast, reference and about dialogs are checked
 * for their start state, their texts and how they react to keys, showing and hiding.
 */
#include "window_classes/about_dlg.h"
#include "window_classes/display_contrast_dlg.h"
#include "window_classes/port_selection_dlg.h"
#include "window_classes/quick_ref_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

namespace tq::window_classes {
namespace {

// Stands in for the serial ports. The numbers are returned in the order given, so any sorting seen
// in a test is the dialog's own work.
class FakePorts : public PortSelectionSource {
public:
    FakePorts(std::vector<int> ports, std::set<int> active)
        : ports_(std::move(ports)), active_(std::move(active)) {}
    std::vector<int> SerialPortNumbers() const override { return ports_; }
    bool IsPortActive(int port) const override { return active_.count(port) != 0; }

private:
    std::vector<int> ports_;
    std::set<int> active_;
};

// One row of the port list in a form that compares as a whole; the defaulted comparison lets
// vectors of entries be tested for equality.
struct Entry {
    QString text;
    bool checked;
    bool enabled;
    bool operator==(const Entry&) const = default;
};

// Reads the rows from top to bottom, so the result also fixes their order.
std::vector<Entry> Entries(const CPortSelectionDlg& dialog) {
    std::vector<Entry> entries;
    const QListWidget* list = dialog.CheckList();
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        entries.push_back({item->text(), item->checkState() == Qt::Checked,
                           (item->flags() & Qt::ItemIsEnabled) != 0});
    }
    return entries;
}

TEST(PortSelectionDlgTest, SortedByTextWithActivePortsCheckedAndDisabled) {
    const FakePorts ports({2, 10, 1}, {2});
    CPortSelectionDlg dialog(ports);
    EXPECT_EQ(dialog.windowTitle(), "Select Active Port(s)");
    // Sorting is by text, not by number: COM10 comes before COM2 because "1" sorts before "2".
    // Port 2 is active and therefore checked but disabled.
    EXPECT_EQ(
        Entries(dialog),
        (std::vector<Entry>{{"COM1", false, true}, {"COM10", false, true}, {"COM2", true, false}}));
    EXPECT_EQ(dialog.CheckList()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// What the user does to the list before pressing OK.
enum class Touch { Nothing, ClickEntry, CheckWithKeyboard, CheckDisabled };

// One way of using the dialog with what SelectionChanged and ChosenPorts must give afterwards.
struct OkCase {
    const char* name;
    Touch touch;
    bool changed;
    std::vector<int> chosen;
};

TEST(PortSelectionDlgTest, OkChoosesTheCheckedEnabledPorts) {
    const OkCase cases[] = {
        {"untouched chooses nothing", Touch::Nothing, false, {}},
        {"clicked entries", Touch::ClickEntry, true, {1, 10}},
        {"checked with the keyboard alone", Touch::CheckWithKeyboard, true, {10}},
        {"an active port is never chosen again", Touch::CheckDisabled, false, {}},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows become COM1, COM10 and COM2 at 0, 1 and 2. Port 2 is active, so row 2 starts
        // checked and disabled; it must not appear among the chosen ports in any case below.
        const FakePorts ports({1, 2, 10}, {2});
        CPortSelectionDlg dialog(ports);
        dialog.show();
        QListWidget* list = dialog.CheckList();
        switch (c.touch) {
        case Touch::Nothing:
            break;
        case Touch::ClickEntry:
            list->setCurrentRow(0); // the user clicks COM1 and checks it and COM10
            list->item(0)->setCheckState(Qt::Checked);
            list->item(1)->setCheckState(Qt::Checked);
            break;
        case Touch::CheckWithKeyboard: {
            // The focus sits on COM10 without a selection; the space bar checks it.
            const QSignalBlocker quiet(list->selectionModel());
            // NoUpdate moves the current row without selecting it; a plain setCurrentRow would
            // select it as a click does.
            list->setCurrentRow(1, QItemSelectionModel::NoUpdate);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Space);
            ASSERT_EQ(list->item(1)->checkState(), Qt::Checked);
            break;
        }
        case Touch::CheckDisabled:
            // The click goes to the viewport, since that is the widget which receives mouse events
            // in an item view. It hits the middle of the disabled COM2 row and must change
            // nothing.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(2)).center());
            break;
        }
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.SelectionChanged(), c.changed);
        EXPECT_EQ(dialog.ChosenPorts(), c.chosen);
    }
}

TEST(PortSelectionDlgTest, CancelChoosesNothing) {
    const FakePorts ports({1, 3}, {});
    CPortSelectionDlg dialog(ports);
    // A port is checked first, so that an empty result comes from cancelling and not from an
    // untouched list.
    dialog.CheckList()->item(0)->setCheckState(Qt::Checked);
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.ChosenPorts().empty());
}

TEST(PortSelectionDlgTest, NoPortsGiveAnEmptyList) {
    const FakePorts ports({}, {});
    CPortSelectionDlg dialog(ports);
    EXPECT_EQ(dialog.CheckList()->count(), 0);
    dialog.accept();
    EXPECT_TRUE(dialog.ChosenPorts().empty());
}

TEST(DisplayContrastDlgTest, StartsAtTheValueAndShowsTheSliderPosition) {
    // The second round opens a new dialog after the first ended at 62; it must start at 35 again,
    // so no position is carried over.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CDisplayContrastDlg dialog;
        dialog.SetContrast(35);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Set Amplifiers Display Contrast");
        EXPECT_EQ(dialog.Slider()->minimum(), 0);
        EXPECT_EQ(dialog.Slider()->maximum(), 63);
        EXPECT_EQ(dialog.Slider()->value(), 35);
        // The trailing spaces belong to the text of the label.
        EXPECT_EQ(dialog.ValueText()->text(), "35   ");
        dialog.Slider()->setFocus();
        // End jumps to the maximum of 63, and one step left from there gives 62. The label and
        // Contrast must follow the slider without OK being pressed.
        QTest::keyClick(dialog.Slider(), Qt::Key_End);
        EXPECT_EQ(dialog.Contrast(), 63);
        EXPECT_EQ(dialog.ValueText()->text(), "63   ");
        QTest::keyClick(dialog.Slider(), Qt::Key_Left);
        EXPECT_EQ(dialog.Contrast(), 62);
        dialog.reject();
    }
    CDisplayContrastDlg dialog;
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    // Apply must be the default button, so that Enter triggers it.
    EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(),
                            [](QPushButton* b) { return b->text() == "Apply" && b->isDefault(); }));
}

TEST(QuickRefDlgTest, OneWindowShownAgainAndHiddenByOk) {
    QWidget frame;
    frame.setGeometry(100, 100, 800, 600);
    frame.show();
    CQuickRefColoursDlg colours(&frame);
    EXPECT_EQ(colours.windowTitle(), "Parameter Colour Codes");
    EXPECT_FALSE(colours.isModal());
    colours.ShowOver(&frame);
    EXPECT_TRUE(colours.isVisible());
    // The dialog must lie centred over the frame. The horizontal and vertical offsets may add up
    // to 8 pixels, which leaves room for rounding.
    EXPECT_LE((colours.geometry().center() - frame.geometry().center()).manhattanLength(), 8);
    // Accepting only hides the dialog; the same object is shown again below, and the frame still
    // has a single child of this type.
    colours.accept();
    EXPECT_FALSE(colours.isVisible()) << "OK hides";
    colours.ShowOver(&frame);
    EXPECT_TRUE(colours.isVisible());
    EXPECT_EQ(frame.findChildren<CQuickRefColoursDlg*>().size(), 1);
    EXPECT_FALSE(colours.Picture().isNull());

    CQuickRefOvlPosDlg positions(&frame);
    EXPECT_EQ(positions.windowTitle(), "Overload Indicator Positions");
    // The picture is looked up by its object name, which must therefore stay as it is.
    EXPECT_NE(positions.findChild<QWidget*>("picture1017"), nullptr);
}

TEST(AboutDlgTest, TitleAndVersion) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About T&Q Zelka Setup & Control Software");
    QStringList texts;
    for (const QLabel* label : about.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Version 2.0"));
    // A caller can replace the title and the lines of text; the first dialog uses the defaults.
    CAboutDlg other(nullptr, "About Hovlek", {"Hovlek", "Version 1.0"});
    EXPECT_EQ(other.windowTitle(), "About Hovlek");
}

} // namespace
} // namespace tq::window_classes
