/*
 * Loads each picture strip from its path and checks how many images it yields and how large one
 * image is. The index one past the last must give a null image, and a path that cannot be loaded
 * must leave the list empty.
 */
#include "window_classes/image_list.h"

#include <gtest/gtest.h>

namespace tq::window_classes {
namespace {

// The programs address pictures by fixed indices: every strip holds all of them.
TEST(PicturesTest, EveryStripHoldsTheImagesItsIndicesName) {
    struct Case {
        const char* name;
        QString path;
        int width;
        QColor key;
        int count;
        int height;
    };
    const Case cases[] = {
        {"tree and grid images", pictures::kTreeImages, 16, kMagentaKey, 36, 16},
        {"state boxes", pictures::kStateImages, 13, Qt::white, 3, 13},
        {"status icons", pictures::kStatusIcons, 16, kMagentaKey, 2, 16},
        {"tool bar", pictures::kToolbarImages, 16, kMagentaKey, 26, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list for each strip keeps the count and size of one load from passing as the
        // result of the next.
        CImageList images;
        ASSERT_TRUE(images.Load(c.path, c.width, c.key));
        EXPECT_EQ(images.Count(), c.count);
        EXPECT_EQ(images.ImageSize(), QSize(c.width, c.height));
        EXPECT_TRUE(images.Image(c.count).isNull());
    }
    CImageList missing;
    EXPECT_FALSE(missing.Load(":/window_classes/none.png", 16, kMagentaKey));
    EXPECT_EQ(missing.Count(), 0);
}

} // namespace
} // namespace tq::window_classes
