// The port settings dialog: the value in and out, the spin box's limits and what the edit takes.

#include "second_setup_program/port_settings_dlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tq::second_setup_program {
namespace {

// Runs the dialog modally with value; act works on it while it is open and ends it.
int RunWith(CPortSettingsDlg& dialog, int value,
            const std::function<void(CPortSettingsDlg&)>& act) {
    dialog.SetValue(value);
    // The timer fires once exec() runs its event loop, so act meets an open dialog. act must
    // accept or reject it, or exec() would not return. Capturing by reference is sound because
    // exec() blocks until then.
    QTimer::singleShot(0, [&] { act(dialog); });
    dialog.exec();
    // Read after the dialog has closed, so it is the stored value and not what the edit showed.
    return dialog.GetValue();
}

// The edit is found by its object name, the control number written as text; the result is null if
// there is no such child.
QLineEdit* Edit(const CPortSettingsDlg& dialog) {
    return dialog.findChild<QLineEdit*>(QString::number(CPortSettingsDlg::kEditId));
}

TEST(PortSettingsDlg, ShowsItsControlsAndTheValueItWasGiven) {
    CPortSettingsDlg dialog;
    int shown = 0;
    EXPECT_EQ(RunWith(dialog, 5,
                      [&](CPortSettingsDlg& d) {
                          // The shown value is taken while the dialog is open, and the dialog is
                          // then rejected, so the 5 must come back unchanged.
                          shown = d.SpinControl()->value();
                          d.reject();
                      }),
              5);
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(dialog.windowTitle(), "Port Settings");
    auto* group = dialog.findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Maximum Amplifiers per Port");
    ASSERT_NE(Edit(dialog), nullptr);
    EXPECT_EQ(Edit(dialog)->maxLength(), 2);
    EXPECT_EQ(dialog.SpinControl()->objectName(), QString::number(CPortSettingsDlg::kSpinId));
    EXPECT_TRUE(dialog.SpinControl()->alignment() & Qt::AlignRight);
    EXPECT_EQ(dialog.SpinControl()->minimum(), 1);
    EXPECT_EQ(dialog.SpinControl()->maximum(), 16);
}

// Four key presses are more than the range allows: from 2 the first reaches 1 and the other three
// must do nothing, without wrapping round to 16. From 15 the same holds at 16.
TEST(PortSettingsDlg, TheArrowsStopAtOneAndSixteen) {
    CPortSettingsDlg dialog;
    EXPECT_EQ(RunWith(dialog, 2,
                      [](CPortSettingsDlg& d) {
                          for (int i = 0; i < 4; ++i) {
                              QTest::keyClick(d.SpinControl(), Qt::Key_Down);
                          }
                          d.accept();
                      }),
              1);
    // The same dialog is run a second time, so SetValue has to replace the 1 stored by the first
    // run.
    EXPECT_EQ(RunWith(dialog, 15,
                      [](CPortSettingsDlg& d) {
                          for (int i = 0; i < 4; ++i) {
                              QTest::keyClick(d.SpinControl(), Qt::Key_Up);
                          }
                          d.accept();
                      }),
              16);
}

struct TypedCase {
    const char* typed;
    int stored; // from a start value of 5
};

TEST(PortSettingsDlg, TypedTextIsDigitsOnlyAndWhatOkStoresStaysWithinTheRange) {
    // "123" keeps its first two digits and stores 12, and "17" lies above 16 and stores 1. "-3"
    // and "a7" lose the character that isn't a digit. "0" and an empty edit give no value in the
    // range, so the start value 5 stays.
    const std::vector<TypedCase> cases{
        {"9", 9}, {"12", 12}, {"16", 16}, {"123", 12}, {"17", 1},
        {"0", 5}, {"-3", 3},  {"a7", 7},  {"", 5},
    };
    for (const TypedCase& test : cases) {
        SCOPED_TRACE(test.typed);
        // A new dialog for each text keeps one case's result from becoming the next one's start.
        CPortSettingsDlg dialog;
        QString text;
        const int stored = RunWith(dialog, 5, [&](CPortSettingsDlg& d) {
            // The edit is emptied first, as the typed characters would otherwise join the 5
            // already there and meet the length limit early.
            Edit(d)->selectAll();
            QTest::keyClick(Edit(d), Qt::Key_Delete);
            QTest::keyClicks(Edit(d), QString::fromLatin1(test.typed));
            // The text is copied before OK is pressed, so the checks below see what the edit
            // accepted from the keys.
            text = Edit(d)->text();
            d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        EXPECT_LE(text.size(), 2);
        for (const QChar c : text) {
            EXPECT_TRUE(c.isDigit()) << text.toStdString();
        }
        EXPECT_EQ(stored, test.stored);
    }
}

TEST(PortSettingsDlg, CancelLeavesTheValueAsItWas) {
    CPortSettingsDlg dialog;
    EXPECT_EQ(
        RunWith(dialog, 7,
                [](CPortSettingsDlg& d) {
                    // The arrow moves the spin box from 7 to 8, so there is a change for Cancel to
                    // discard.
                    QTest::keyClick(d.SpinControl(), Qt::Key_Up);
                    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
                }),
        7);
}

} // namespace
} // namespace tq::second_setup_program
