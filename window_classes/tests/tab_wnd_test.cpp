/*
 * Presses on a tab window holding three plain views, then checks which view is visible and
 * enabled, where the views are placed and when activeViewChanged fires. The fixture adds the views
 * before it shows the window, so each test starts with tab 0 current. Click points come from the
 * tab extents that the window itself reports, so the tests do not depend on caption widths.
 */
#include "mouse.h"

#include "window_classes/tab_wnd.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

class TabWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        tabs_.resize(500, 300);
        for (const char* caption : {"Transducer Setup", "Amplifier Setup", "Transducer Tests"}) {
            views_.push_back(new QWidget);
            ASSERT_TRUE(tabs_.AddView(caption, views_.back()));
        }
        tabs_.show();
    }

    // The x is the middle of the tab's own extent; the fixed y of 16 lies in the strip above the
    // views, which start at y = 34.
    QPoint TabCentre(int index) const {
        const TabWndMember& tab = tabs_.GetTab(index);
        return {(tab.left + tab.right) / 2, 16};
    }

    CTabWnd tabs_;
    std::vector<QWidget*> views_;
};

TEST_F(TabWndTest, TheFirstViewIsActiveAndTheOthersWait) {
    EXPECT_EQ(tabs_.GetCurrentTab(), 0);
    EXPECT_EQ(tabs_.GetCurrentView(), views_[0]);
    EXPECT_TRUE(views_[0]->isVisible());
    EXPECT_TRUE(views_[0]->isEnabled());
    for (int index : {1, 2}) {
        EXPECT_FALSE(views_[index]->isVisible());
        EXPECT_FALSE(views_[index]->isEnabled());
    }
    EXPECT_EQ(views_[1]->objectName(), "13577");
    EXPECT_EQ(views_[0]->geometry(), QRect(2, 34, 496, 264));
    tabs_.resize(600, 400);
    // View 2 is hidden here, so a resize must reach inactive views too: 600 - 2 - 2 = 596 and 400
    // - 34 - 2 = 364.
    EXPECT_EQ(views_[2]->geometry(), QRect(2, 34, 596, 364));
    EXPECT_FALSE(tabs_.AddView("none", nullptr));
}

TEST_F(TabWndTest, AClickOnAnotherTabSwitchesViews) {
    QSignalSpy activated(&tabs_, &CTabWnd::activeViewChanged);
    testing::Press(&tabs_, TabCentre(2));
    EXPECT_EQ(tabs_.GetCurrentTab(), 2);
    EXPECT_TRUE(views_[2]->isVisible());
    EXPECT_TRUE(views_[2]->isEnabled());
    EXPECT_FALSE(views_[0]->isVisible());
    EXPECT_FALSE(views_[0]->isEnabled());
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated[0][0].value<QWidget*>(), views_[2]);
}

TEST_F(TabWndTest, AClickOnTheCurrentTabOrBesideTheTabsDoesNothing) {
    QSignalSpy activated(&tabs_, &CTabWnd::activeViewChanged);
    struct Case {
        const char* name;
        QPoint point;
    };
    const TabWndMember& first = tabs_.GetTab(0);
    const TabWndMember& last = tabs_.GetTab(2);
    // The point at y = 5 misses the last tab because that tab is not current.
    for (const Case& c :
         {Case{"current tab", TabCentre(0)}, Case{"right of the tabs", QPoint(last.right + 10, 16)},
          Case{"above a tab", QPoint((last.left + last.right) / 2, 5)},
          Case{"in the view area", QPoint(first.left + 5, 40)}}) {
        SCOPED_TRACE(c.name);
        testing::Press(&tabs_, c.point);
        EXPECT_EQ(tabs_.GetCurrentTab(), 0);
        EXPECT_TRUE(views_[0]->isVisible());
    }
    EXPECT_EQ(activated.count(), 0);
    // The current tab reaches higher than the others.
    EXPECT_EQ(tabs_.HitTest(QPoint((first.left + first.right) / 2, 5)), 0);
}

} // namespace
} // namespace tq::window_classes
