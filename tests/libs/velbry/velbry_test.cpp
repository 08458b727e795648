// The glyph library as the dialogs load it: the numbered pictures and their strips.

#include "libs/velbry/velbry.h"

#include <gtest/gtest.h>

#include <QImage>

// Every number the dialogs name is a square strip in the library; the delete-all
// picture carries its disabled image, the others one image.
TEST(GlyphLibrary, NumbersTheDialogsUseAreSquareStrips) {
    const int max = GetMaxBmpID();
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 39, 44, 47, 60, 78, 81, max}) {
        QImage img;
        ASSERT_TRUE(LoadBmp(&img, id)) << id;
        ASSERT_EQ(img.height(), 16) << id;
        EXPECT_EQ(img.width(), id == 4 ? 32 : 16) << id;
        // Something is drawn, and the transparent colour sits in the bottom-left pixel.
        const QRgb key = img.pixel(0, img.height() - 1);
        int ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < 16; ++x) ink += img.pixel(x, y) != key;
        EXPECT_GT(ink, 20) << id;
    }
    QImage untouched(3, 3, QImage::Format_RGB32);
    untouched.fill(Qt::red);
    for (int id : {0, -1, max + 1}) {
        EXPECT_FALSE(LoadBmp(&untouched, id)) << id;
        EXPECT_EQ(untouched.size(), QSize(3, 3));
    }
    EXPECT_FALSE(LoadBmp(nullptr, 8));
}
