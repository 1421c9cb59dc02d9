/*
 * Checks that a frame's position and its minimised and maximised states survive being written to
 * the profile and read back, first as text, then as a stored placement, then through a real frame
 * window. A frame takes its placement from the profile in ActivateFrame and writes it back when it
 * closes, so the order of storing, activating and closing matters.
 */
#include "temp_registry.h"

#include "window_classes/persist_frame.h"

#include <QToolBar>

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

TEST(PlacementRectTest, TheTextFormBothWays) {
    struct Case {
        const char* name;
        QRect rect;
        const char* text;
    };
    // The text gives left, top, right and bottom, each padded with zeros to four characters, sign
    // included. Right and bottom lie one past the last pixel, while QRect's corner is the last
    // pixel itself: 1287 is written as 1288.
    const Case cases[] = {
        {"the default", kDefaultFrameRect, "0010 0010 0500 0400"},
        {"a negative coordinate", QRect(QPoint(-8, -8), QPoint(1287, 1031)), "-008 -008 1288 1032"},
        {"five digits", QRect(QPoint(10000, -1200), QPoint(10639, -721)), "10000 -1200 10640 -720"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatPlacementRect(c.rect), c.text);
        EXPECT_EQ(ParsePlacementRect(c.text), c.rect);
    }
}

TEST(PlacementRectTest, AnythingElseGivesTheDefault) {
    // Too few numbers, too many, letters, a right edge of 10 left of the left edge 500, and commas
    // for spaces are all refused as a whole.
    for (const char* text : {"", "0010 0010 0500", "0010 0010 0500 0400 7", "a b c d",
                             "0500 0010 0010 0400", "0010,0010,0500,0400"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParsePlacementRect(text), kDefaultFrameRect);
    }
}

class PersistFrameTest : public testing::TempRegistry {
protected:
    Profile profile_{"T&Q\\Zelka VRP", "Zelka VRP"};
};

TEST_F(PersistFrameTest, PlacementRoundTripsThroughTheProfile) {
    // Nothing has been stored yet, so the defaults come back.
    EXPECT_EQ(ReadPlacement(profile_), (FramePlacement{kDefaultFrameRect, false, false}));
    const FramePlacement cases[] = {
        {QRect(20, 30, 400, 300), false, false},
        {QRect(20, 30, 400, 300), false, true},
        {QRect(20, 30, 400, 300), true, false},
        {QRect(-8, -8, 400, 300), true, true},
    };
    for (const FramePlacement& placement : cases) {
        ASSERT_TRUE(WritePlacement(profile_, placement));
        EXPECT_EQ(ReadPlacement(profile_), placement);
    }
    // These are the values of the last case: from -8, a width of 400 ends at 392 and a height of
    // 300 at 292.
    EXPECT_EQ(profile_.GetProfileString("Window size", "Rect"), "-008 -008 0392 0292");
    EXPECT_EQ(profile_.GetProfileInt("Window size", "icon", 0), 1);
    EXPECT_EQ(profile_.GetProfileInt("Window size", "max", 0), 1);
}

TEST_F(PersistFrameTest, TheFrameComesBackAsItWasLeft) {
    struct Case {
        const char* name;
        FramePlacement stored;
        Qt::WindowStates state;
    };
    const QRect normal(40, 50, 420, 310);
    const Case cases[] = {
        {"normal", {normal, false, false}, Qt::WindowNoState},
        {"maximised", {normal, false, true}, Qt::WindowMaximized},
        {"minimised", {normal, true, false}, Qt::WindowMinimized},
        {"minimised from maximised",
         {normal, true, true},
         Qt::WindowMinimized | Qt::WindowMaximized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WritePlacement(profile_, c.stored));
        {
            CPersistFrame frame(profile_);
            frame.ActivateFrame();
            EXPECT_EQ(frame.windowState(), c.state);
            EXPECT_TRUE(frame.isVisible());
            // The rectangle is the one for the normal state, even while the frame is maximised or
            // minimised.
            EXPECT_EQ(frame.CurrentPlacement(), c.stored);
            // Removes the stored values once the frame has used them, so what is read back later
            // must have been written by the closing.
            profile_.DeleteSection("Window size");
            frame.close();
        }
        EXPECT_EQ(ReadPlacement(profile_), c.stored);
    }
}

TEST_F(PersistFrameTest, WithNothingStoredTheDefaultPlacementIsUsed) {
    CPersistFrame frame(profile_);
    frame.ActivateFrame();
    // Only the size of the default rectangle is used here; the position comes from centring it on
    // the screen.
    EXPECT_EQ(frame.geometry(), CentredOnScreen(kDefaultFrameRect.size()));
    EXPECT_EQ(frame.windowState(), Qt::WindowNoState);
    frame.setGeometry(10, 10, 300, 200);
    frame.close();
    // Left 10 plus width 300 gives 310, and top 10 plus height 200 gives 210.
    EXPECT_EQ(profile_.GetProfileString("Window size", "Rect"), "0010 0010 0310 0210");
    EXPECT_TRUE(profile_.GetProfileBinary("Bar State", "State"));
}

TEST_F(PersistFrameTest, AWindowOffEveryScreenIsBroughtBack) {
    ASSERT_TRUE(WritePlacement(profile_, {QRect(-30000, -30000, 400, 300), false, false}));
    CPersistFrame frame(profile_);
    frame.ActivateFrame();
    // The frame is moved back into view but keeps its stored size.
    EXPECT_EQ(frame.size(), QSize(400, 300));
    EXPECT_GE(frame.x(), 0);
    EXPECT_GE(frame.y(), 0);
}

} // namespace
} // namespace tq::window_classes
