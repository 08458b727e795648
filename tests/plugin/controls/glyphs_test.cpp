#include "controlstest.h"

#include "libs/velbry/velbry.h"
#include "plugin/controls/glyphs.h"
#include "plugin/controls/gspdbtn.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace qlrp::vcl;
using namespace qlrp::controls;

// Ink is a dark pixel, or a light one at the picture's edge (next to the transparent
// colour); light pixels inside the picture drop out of the disabled image.
TEST(Glyphs, DisabledImageInksDarkPixelsAndEdges) {
    const QColor t(255, 0, 255), face(200, 200, 200), hi(255, 255, 255), sh(100, 100, 100);
    QImage b(5, 5, QImage::Format_RGB32);
    b.fill(t);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x) b.setPixelColor(x, y, QColor(200, 200, 0));  // sum 400
    const QImage d = DisabledImage(b, t, face, hi, sh);
    ASSERT_EQ(d.size(), b.size());
    // The middle light pixel has no transparent neighbour: no ink, so only the
    // highlight of its upper-left neighbour can fall there.
    EXPECT_EQ(d.pixelColor(2, 2), hi);
    // An edge pixel is ink: shadow in place.
    EXPECT_EQ(d.pixelColor(1, 1), sh);
    // Below-right of the ink the highlight shows; far corners stay face.
    EXPECT_EQ(d.pixelColor(4, 4), hi);
    EXPECT_EQ(d.pixelColor(0, 0), face);
    // A dark pixel inside is ink as well.
    b.setPixelColor(2, 2, QColor(10, 10, 10));
    EXPECT_EQ(DisabledImage(b, t, face, hi, sh).pixelColor(2, 2), sh);
    EXPECT_TRUE(DisabledImage(QImage(), t, face, hi, sh).isNull());
}

TEST(Glyphs, OneImageGlyphsBecomeTwoImageStripsOnce) {
    TGSpeedButton button;
    button.SetGlyphIndex(8);
    ASSERT_EQ(button.GetNumGlyphs(), 1);
    ASSERT_EQ(button.Glyph()->Width(), 16);
    EXPECT_TRUE(PrepareGlyph(&button));
    EXPECT_EQ(button.Glyph()->Width(), 32);
    EXPECT_EQ(button.GetNumGlyphs(), 2);
    // The left half is the picture as it was, the right half differs.
    QImage original;
    LoadBmp(&original, 8);
    EXPECT_EQ(button.Glyph()->Image().copy(0, 0, 16, 16).convertToFormat(QImage::Format_RGB32),
              original.convertToFormat(QImage::Format_RGB32));
    EXPECT_FALSE(PrepareGlyph(&button));  // already two images
    EXPECT_EQ(button.Glyph()->Width(), 32);

    TGSpeedButton empty;
    EXPECT_FALSE(PrepareGlyph(&empty));
    TBitmap none;
    EXPECT_FALSE(MakeTwoImageGlyph(&none));
}

// A number the library does not hold shows as the caption; 0 clears a picture.
TEST(GlyphButtons, GlyphIndexShowsPictureOrNumber) {
    TGSpeedButton b;
    b.SetGlyphIndex(47);
    EXPECT_FALSE(b.Glyph()->Empty());
    EXPECT_EQ(b.GetCaption(), QString());
    b.SetGlyphIndex(4);
    EXPECT_EQ(b.GetNumGlyphs(), 2);
    b.SetGlyphIndex(GetMaxBmpID() + 1);
    EXPECT_TRUE(b.Glyph()->Empty());
    EXPECT_EQ(b.GetCaption(), QString::number(GetMaxBmpID() + 1));
    b.SetGlyphIndex(8);
    b.SetGlyphIndex(0);
    EXPECT_TRUE(b.Glyph()->Empty());
    EXPECT_EQ(b.GetCaption(), QStringLiteral("0"));
    b.SetGlyphIndex(8);
    b.SetGlyphIndex(-5);
    EXPECT_TRUE(b.Glyph()->Empty());
    EXPECT_EQ(b.GetCaption(), QStringLiteral("-5"));
    EXPECT_EQ(b.GetGlyphIndex(), -5);
}
