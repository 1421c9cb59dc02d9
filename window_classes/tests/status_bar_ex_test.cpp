/*
 * Puts a status bar with three panes into a real window, changes the panes' records and styles,
 * and judges the result by the pixels of a grabbed picture. Colours, disabled text, icons and the
 * size grip are thus tested as drawn, not just as stored. Tests address panes by index 0 to 2,
 * while the command ids 0, 1 and 106 are a separate numbering.
 */
#include "window_classes/status_bar_ex.h"

#include <QImage>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

const QColor kRedBack(200, 0, 0);
const QColor kWhiteText(255, 255, 255);

class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar_ = new CStatusBarEx;
        // The main window takes ownership of the bar, so the fixture keeps a plain pointer and
        // does not delete it.
        frame_.setStatusBar(bar_);
        bar_->SetIndicators({{0, ""}, {1, "CAP"}, {106, "Transfering..."}});
        // One record is added per pane, in pane order, so a record and its pane share an index.
        for (int pane = 0; pane < bar_->GetPaneCount(); ++pane) {
            bar_->AddPaneInfoEx(CStatusPaneInfo(bar_->palette().color(QPalette::Button),
                                                bar_->palette().color(QPalette::WindowText),
                                                std::nullopt, false, true, -1));
        }
        frame_.resize(500, 200);
        frame_.show();
    }

    QImage Picture() const { return bar_->grab().toImage(); }
    // The colour just inside a pane's frame, right of its text.
    QColor Inside(const QImage& picture, int pane) const {
        const QRect rect = bar_->GetItemRect(pane);
        return picture.pixelColor(rect.right() - 3, rect.bottom() - 2);
    }

    QMainWindow frame_;
    CStatusBarEx* bar_ = nullptr;
};

TEST_F(StatusBarTest, PaneRecordsOutsideTheRangeAreNull) {
    EXPECT_NE(bar_->GetPaneInfoEx(0), nullptr);
    EXPECT_NE(bar_->GetPaneInfoEx(2), nullptr);
    EXPECT_EQ(bar_->GetPaneInfoEx(3), nullptr);
    EXPECT_EQ(bar_->GetPaneInfoEx(-1), nullptr);
    // Id 106 belongs to the third pane and so gives index 2; an unknown id gives -1.
    EXPECT_EQ(bar_->CommandToIndex(106), 2);
    EXPECT_EQ(bar_->CommandToIndex(7), -1);
}

TEST_F(StatusBarTest, AFilledPaneShowsItsBackgroundAndAResetOneTheFace) {
    CStatusPaneInfo* info = bar_->GetPaneInfoEx(1);
    ASSERT_NE(info, nullptr);
    // The pointer leads to the bar's own record, so these changes show in the next picture without
    // a call to a setter.
    info->fill = true;
    info->background = kRedBack;
    info->text = kWhiteText;
    EXPECT_EQ(Inside(Picture(), 1), kRedBack);
    EXPECT_NE(Inside(Picture(), 2), kRedBack);

    // Copying a record over another pane takes colours and font, not the fill flag.
    QFont bold = bar_->font();
    bold.setBold(true);
    CStatusPaneInfo copy(kRedBack, kWhiteText, bold, false, true, -1);
    bar_->SetPaneInfoEx(2, &copy);
    EXPECT_EQ(bar_->GetPaneInfoEx(2)->background, kRedBack);
    EXPECT_EQ(bar_->GetPaneInfoEx(2)->font, bold);
    EXPECT_FALSE(bar_->GetPaneInfoEx(2)->fill);

    // A null record resets the pane to the palette's colours. It does so in place: info is still
    // read afterwards and must see the new values.
    bar_->SetPaneInfoEx(1, nullptr);
    EXPECT_EQ(info->background, bar_->palette().color(QPalette::Button));
    EXPECT_EQ(info->text, bar_->palette().color(QPalette::WindowText));
    EXPECT_EQ(Inside(Picture(), 1), bar_->palette().color(QPalette::Button));
}

// Counts pixels of a pane in a colour.
int CountColour(const QImage& picture, const QRect& rect, const QColor& colour) {
    int count = 0;
    // QRect's right and bottom are the last pixels inside it, hence the inclusive loops.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            count += picture.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

TEST_F(StatusBarTest, DisabledTextIsGreyAndAnIconIsDrawnBeforeTheText) {
    const QColor grey(128, 128, 128);
    bar_->SetPaneText(2, "Transfering...");
    const QRect pane = bar_->GetItemRect(2);
    // The text is the same in both pictures, so grey pixels appearing after the style change come
    // from the disabled state.
    EXPECT_EQ(CountColour(Picture(), pane, grey), 0);
    bar_->SetPaneStyle(2, kPaneDisabled);
    EXPECT_GT(CountColour(Picture(), pane, grey), 0);

    ASSERT_GE(bar_->Icons().Count(), 2);
    // A strip 16 pixels wide, the width of one icon, starting just inside the pane's frame. Text
    // lies there before the icon is set, so the two pictures must differ.
    const QRect iconArea(pane.left() + 1, pane.top() + 1, 16, pane.height() - 2);
    const QImage before = Picture().copy(iconArea);
    bar_->GetPaneInfoEx(2)->icon = 1;
    bar_->update();
    const QImage withIcon = Picture().copy(iconArea);
    EXPECT_NE(before, withIcon);
}

TEST_F(StatusBarTest, TheSizeGripGoesWhenTheFrameIsMaximised) {
    const QColor shadow = bar_->palette().color(QPalette::Dark);
    const QPoint grip(bar_->width() - 1 - 1, bar_->height() - 1);
    EXPECT_EQ(Picture().pixelColor(grip).rgb(), shadow.rgb());
    frame_.showMaximized();
    // Maximising changes the size of the bar, so the corner has to be worked out again.
    const QPoint maximisedGrip(bar_->width() - 1 - 1, bar_->height() - 1);
    EXPECT_NE(Picture().pixelColor(maximisedGrip).rgb(), shadow.rgb());
}

} // namespace
} // namespace tq::window_classes
