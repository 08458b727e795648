/*
 * Builds disabled looks for button glyphs and caches what it builds. PrepareGlyph copies a
 * one-image speed-button glyph, and MakeTwoImageGlyph turns the copy into the strip [normal,
 * disabled] through twoImageStrip. That helper calls DisabledImage only when its cache lacks the
 * same pixels and colours. LibraryPicture keeps every loaded picture, failures included, for the
 * life of the process.
 */
#include "plugin/controls/glyphs.h"

#include "libs/velbry/velbry.h"
#include "vcl/buttons.h"

#include <QByteArray>
#include <QHash>
#include <QPainter>

namespace qlrp::controls {

QImage DisabledImage(const QImage& source, const QColor& transparent, const QColor& face,
                     const QColor& highlight, const QColor& shadow) {
    if (source.isNull()) return {};
    const QImage b = source.convertToFormat(QImage::Format_RGB32);
    const int w = b.width();
    const int h = b.height();
    // Alpha is masked off, so only red, green and blue are compared with the transparent colour.
    const QRgb t = transparent.rgb() & 0xFFFFFF;
    auto isT = [&](int x, int y) { return (b.pixel(x, y) & 0xFFFFFF) == t; };

    // The ink as an alpha mask: opaque where the original would have drawn black.
    QImage mask(w, h, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (isT(x, y)) continue;
            const QRgb c = b.pixel(x, y);
            // Example: (128, 128, 127) sums to 383 and is ink, while (128, 128, 128) sums to 384
            // and is not.
            bool ink = qRed(c) + qGreen(c) + qBlue(c) < 384;
            if (!ink) {
                // At the border the pixel itself stands for the missing neighbour, and
                // it is not transparent.
                ink = (y > 0 && isT(x, y - 1)) || (y + 1 < h && isT(x, y + 1)) || (x > 0 && isT(x - 1, y)) ||
                      (x + 1 < w && isT(x + 1, y));
            }
            if (ink) mask.setPixel(x, y, 0xFF000000);
        }
    }
    auto tinted = [&](const QColor& colour) {
        QImage img = mask;
        QPainter p(&img);
        // SourceIn keeps the mask's alpha and takes the fill colour, so only ink pixels are
        // coloured.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), colour);
        return img;
    };

    QImage result(w, h, QImage::Format_RGB32);
    result.fill(face);
    QPainter p(&result);
    // The highlight goes first, one pixel right and down. The shadow drawn over it in place leaves
    // the highlight showing only where the shifted ink lies outside the original ink, and the
    // shifted last row and column fall outside the image.
    p.drawImage(1, 1, tinted(highlight));
    p.drawImage(0, 0, tinted(shadow));
    return result;
}

QImage DisabledImage(const QImage& source, const QColor& transparent) {
    using namespace qlrp::vcl;
    return DisabledImage(source, transparent, ColorToQColor(clBtnFace), ColorToQColor(clBtnHighlight),
                         ColorToQColor(clBtnShadow));
}

namespace {

// Every dialog gives the same few dozen library pictures their disabled image again; the
// strips are kept by their pixels and colours, so each is drawn once per process. The
// cache is bounded: past its size it starts afresh.
constexpr int kMaxCachedStrips = 256;

QImage twoImageStrip(const QImage& copy, const QColor& t) {
    using namespace qlrp::vcl;
    const QColor face = ColorToQColor(clBtnFace);
    const QColor highlight = ColorToQColor(clBtnHighlight);
    const QColor shadow = ColorToQColor(clBtnShadow);
    // Width and height join the key because equal bytes can form images of different shapes. The
    // colours join it because other desktop colours give a different strip.
    QByteArray key(reinterpret_cast<const char*>(copy.constBits()), copy.sizeInBytes());
    for (const quint32 v : {quint32(copy.width()), quint32(copy.height()), quint32(t.rgb()), quint32(face.rgb()),
                            quint32(highlight.rgb()), quint32(shadow.rgb())})
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
    static QHash<QByteArray, QImage> cache;
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;

    const QImage disabled = DisabledImage(copy, t, face, highlight, shadow);
    QImage strip(copy.width() * 2, copy.height(), QImage::Format_RGB32);
    strip.fill(t);
    QPainter p(&strip);
    p.drawImage(0, 0, copy);
    p.drawImage(copy.width(), 0, disabled);
    p.end();
    if (cache.size() >= kMaxCachedStrips) cache.clear();
    cache.insert(key, strip);
    return strip;
}

}  // namespace

QImage LibraryPicture(int id) {
    static QHash<int, QImage> pictures;
    if (const auto it = pictures.constFind(id); it != pictures.constEnd()) return *it;
    QImage picture;
    // A failed load is stored as a null image too, so an id the library lacks is never tried
    // again.
    if (id <= 0 || id > GetMaxBmpID() || !LoadBmp(&picture, id)) picture = QImage();
    pictures.insert(id, picture);
    return picture;
}

bool MakeTwoImageGlyph(qlrp::vcl::TBitmap* glyph) {
    using namespace qlrp::vcl;
    if (!glyph || glyph->Empty()) return false;
    const QColor t = ColorToQColor(glyph->TransparentColor());
    // Converting to RGB32 first makes the cache key the same whatever format the bitmap held.
    const QImage copy = glyph->Image().convertToFormat(QImage::Format_RGB32);
    glyph->SetImage(twoImageStrip(copy, t));
    return true;
}

bool PrepareGlyph(TSpeedButton* button) {
    if (!button || button->GetNumGlyphs() != 1 || button->Glyph()->Empty()) return false;
    qlrp::vcl::TBitmap strip;
    // The glyph is copied, so the button changes only through SetGlyphStrip, and not at all when
    // the copy cannot be converted.
    strip.Assign(button->Glyph());
    if (!MakeTwoImageGlyph(&strip)) return false;
    button->SetGlyphStrip(&strip, 2);
    return true;
}

}  // namespace qlrp::controls
