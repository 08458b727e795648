#pragma once

// Button glyphs with a disabled image. Forms give every one-image glyph a second,
// embossed grey image on creation, so a disabled button shows a greyed picture instead
// of the same colours.

#include "core/export.h"
#include "vcl/graphics.h"

#include <QColor>
#include <QImage>

QLRP_INTERFACE_BEGIN

class TSpeedButton;

namespace qlrp::controls {

// The disabled image of `source`: pixels that are not `transparent` are ink when
// red + green + blue < 384, or when one of their four neighbours (the pixel itself
// standing in at the border) is transparent; the ink is embossed on `face`, first in
// `highlight` one pixel right and down, then in `shadow` in place. Same size as
// `source`; a null image gives a null image.
QImage DisabledImage(const QImage& source, const QColor& transparent, const QColor& face,
                     const QColor& highlight, const QColor& shadow);
// The same in the desktop's button-face, highlight and shadow colours.
QImage DisabledImage(const QImage& source, const QColor& transparent);

// Turns a one-image glyph into the strip [normal, disabled] of twice its width, the
// free space filled with its transparent colour. False (and nothing changed) for an
// empty bitmap.
bool MakeTwoImageGlyph(qlrp::vcl::TBitmap* glyph);

// Picture `id` of the glyph library, loaded once per process (the pictures never change
// while it runs); a null image for a number the library does not hold.
QImage LibraryPicture(int id);

// What the base form does for every speed button: a glyph holding one image gets the
// two-image strip and NumGlyphs 2; others are left alone. True when it changed.
bool PrepareGlyph(TSpeedButton* button);

}  // namespace qlrp::controls

QLRP_INTERFACE_END
