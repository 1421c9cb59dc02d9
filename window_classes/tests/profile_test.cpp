/*
 * Writes settings through a profile and reads them back, through the profile itself or straight
 * from the registry, so that both the stored place and the values are checked. Reads fall back to
 * a default when the value is missing or has another type. A batch collects deletions and writes
 * and applies them at Commit, as a whole or not at all.
 */
#include "temp_registry.h"

#include "window_classes/profile.h"

#include <registry/registry.h>

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

using registry::Hive;

class ProfileTest : public testing::TempRegistry {
protected:
    Profile profile_{"T&Q\\Zelka VRP", "Zelka VRP"};
};

TEST_F(ProfileTest, SectionsLiveBelowTheProgramsKeyAndTitle) {
    EXPECT_EQ(profile_.Root(), "Software\\T&Q\\Zelka VRP\\Zelka VRP");
    ASSERT_TRUE(profile_.WriteProfileInt("Grid\\AmpSetupGrid\\Columns\\Amp", "Order", 3));
    // Read past the profile on purpose: a wrong root used for both writing and reading would go
    // unnoticed in a round trip.
    EXPECT_EQ(registry::ReadDword(Hive::CurrentUser,
                                  "Software\\T&Q\\Zelka VRP\\Zelka VRP\\Grid\\AmpSetupGrid\\"
                                  "Columns\\Amp",
                                  "Order"),
              3u);
}

TEST_F(ProfileTest, ValuesRoundTripAndMissingOnesGiveTheDefault) {
    EXPECT_EQ(profile_.GetProfileInt("Splitter", "ColWidth", 160), 160);
    EXPECT_EQ(profile_.GetProfileString("Window size", "Rect", "none"), "none");
    EXPECT_FALSE(profile_.GetProfileBinary("Bars", "State"));

    // The integer is stored as an unsigned DWORD, so -8 shows that the sign survives the way there
    // and back.
    ASSERT_TRUE(profile_.WriteProfileInt("Splitter", "ColWidth", -8));
    ASSERT_TRUE(profile_.WriteProfileString("Window size", "Rect", "0010 -008 0500 0400"));
    ASSERT_TRUE(profile_.WriteProfileString("Names", "Unicode", QString::fromUtf8("Größe µV")));
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty.
    const QByteArray bytes("\x00\x01\xff", 3);
    ASSERT_TRUE(profile_.WriteProfileBinary("Bars", "State", bytes));

    EXPECT_EQ(profile_.GetProfileInt("Splitter", "ColWidth", 160), -8);
    EXPECT_EQ(profile_.GetProfileString("Window size", "Rect"), "0010 -008 0500 0400");
    EXPECT_EQ(profile_.GetProfileString("Names", "Unicode"), QString::fromUtf8("Größe µV"));
    EXPECT_EQ(profile_.GetProfileBinary("Bars", "State"), bytes);
}

TEST_F(ProfileTest, AValueOfAnotherTypeReadsAsTheDefault) {
    // The stored type decides, not the content: the text "1" is not parsed into a number.
    ASSERT_TRUE(profile_.WriteProfileString("Window size", "max", "1"));
    ASSERT_TRUE(profile_.WriteProfileInt("Window size", "Rect", 1));
    EXPECT_EQ(profile_.GetProfileInt("Window size", "max", 0), 0);
    EXPECT_EQ(profile_.GetProfileString("Window size", "Rect", "d"), "d");
    EXPECT_FALSE(profile_.GetProfileBinary("Window size", "Rect"));
}

TEST_F(ProfileTest, DeleteSectionRemovesEverythingBelowIt) {
    ASSERT_TRUE(profile_.WriteProfileInt("Grid\\A\\Columns\\X", "Order", 1));
    ASSERT_TRUE(profile_.WriteProfileInt("Splitter", "RowHeight", 1));
    EXPECT_TRUE(profile_.DeleteSection("Grid"));
    // The default -1 differs from the 1 written above, so a value that survived would show.
    EXPECT_EQ(profile_.GetProfileInt("Grid\\A\\Columns\\X", "Order", -1), -1);
    EXPECT_EQ(profile_.GetProfileInt("Splitter", "RowHeight", 0), 1);
    // Deleting a section that is already gone counts as success.
    EXPECT_TRUE(profile_.DeleteSection("Grid"));
}

TEST_F(ProfileTest, ABatchWritesAllItsValuesOrNone) {
    ASSERT_TRUE(profile_.WriteProfileInt("Grid\\Old", "Order", 1));
    ProfileBatch batch(profile_);
    // Order matters within the batch: the deletion comes first, so Grid\Old goes while the values
    // then written to Grid\A stay.
    batch.DeleteSection("Grid");
    batch.WriteProfileInt("Grid\\A", "Width", 80);
    batch.WriteProfileString("Grid\\A", "Name", "Amp");
    batch.WriteProfileBinary("Bar State", "State", QByteArray("\x01\x02", 2));
    // Until Commit the store is unchanged, so the default 0 comes back.
    EXPECT_EQ(profile_.GetProfileInt("Grid\\A", "Width", 0), 0);
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(profile_.GetProfileInt("Grid\\Old", "Order", -1), -1);
    EXPECT_EQ(profile_.GetProfileInt("Grid\\A", "Width", 0), 80);
    EXPECT_EQ(profile_.GetProfileString("Grid\\A", "Name"), "Amp");
    EXPECT_EQ(profile_.GetProfileBinary("Bar State", "State"), QByteArray("\x01\x02", 2));

    ProfileBatch bad(profile_);
    bad.WriteProfileInt("Grid\\B", "Width", 90);
    // The length 8 keeps the embedded null character in the string, and that value makes Commit
    // fail. The width 90 queued before it is valid, yet must not be stored either.
    bad.WriteProfileString("Grid\\B", "Name", QString::fromUtf8("with\0nul", 8));
    EXPECT_FALSE(bad.Commit());
    EXPECT_EQ(profile_.GetProfileInt("Grid\\B", "Width", 0), 0);
}

} // namespace
} // namespace tq::window_classes
