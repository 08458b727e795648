/*
 * Converts between the forms' integer colours and Qt colours, and holds a font object and a bitmap
 * object whose setters follow the form properties. Every TFont setter ends in changed(), which
 * drops the cached QFont and emits Changed, so ToQFont rebuilds the font only on its next call.
 * TBitmap keeps its pixels as a 32-bit RGB QImage of at most 8192 pixels a side, and every mutator
 * emits ImageChanged through Changed(). ToMaskedPixmap turns the transparent colour into alpha
 * only at drawing time. SubstituteDesignFont searches for a font once per process, through a
 * function-local static.
 */
#include "vcl/graphics.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QtEndian>

#include <cmath>

namespace qlrp::vcl {

QString SubstituteDesignFont() {
    // The lambda runs once, on the first call, and its result is cached even when empty, so a font
    // installed later is not seen.
    static const QString family = [] {
        // Candidates are tried in order and the first installed one wins; the substitution is
        // registered for that family only.
        for (const char* candidate : {"Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Zen Hei", "AR PL UMing CN"}) {
            const QString name = QString::fromLatin1(candidate);
            if (QFontDatabase::hasFamily(name)) {
                QFont::insertSubstitution(QStringLiteral("宋体"), name);
                return name;
            }
        }
        return QString();
    }();
    return family;
}

QColor ColorToQColor(TColor color) {
    if (color == clNone) return QColor(Qt::transparent);
    if (color == clDefault) return QColor();
    // A top byte of 0xFF marks a system colour, and its low byte picks a palette role; unknown
    // indexes fall back to the window colour. The palette is read on each call, so a changed
    // application palette takes effect at once.
    if ((quint32(color) & 0xFF000000u) == 0xFF000000u) {
        const QPalette pal = QGuiApplication::palette();
        switch (quint32(color) & 0xFFu) {
        case 0: return pal.color(QPalette::Button);                  // scroll bar
        case 1: return pal.color(QPalette::Window);                  // desktop
        case 2: return pal.color(QPalette::Highlight);               // active caption
        case 3: return pal.color(QPalette::Mid);                     // inactive caption
        case 4: return pal.color(QPalette::Window);                  // menu
        case 5: return pal.color(QPalette::Base);                    // window
        case 6: return pal.color(QPalette::Shadow);                  // window frame
        case 7: return pal.color(QPalette::WindowText);              // menu text
        case 8: return pal.color(QPalette::Text);                    // window text
        case 9: return pal.color(QPalette::HighlightedText);         // caption text
        case 10: case 11: return pal.color(QPalette::Button);        // borders
        case 12: return pal.color(QPalette::Dark);                   // MDI background
        case 13: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 15: return pal.color(QPalette::Button);                 // button face
        case 16: return pal.color(QPalette::Dark);                   // button shadow
        case 17: return pal.color(QPalette::Disabled, QPalette::Text);
        case 18: return pal.color(QPalette::ButtonText);
        case 19: return pal.color(QPalette::WindowText);
        case 20: return pal.color(QPalette::Light);                  // button highlight
        case 21: return pal.color(QPalette::Shadow);
        case 22: return pal.color(QPalette::Midlight);
        case 23: return pal.color(QPalette::ToolTipText);
        case 24: return pal.color(QPalette::ToolTipBase);
        default: return pal.color(QPalette::Window);
        }
    }
    // Any other value is packed as 0x00BBGGRR and its top byte is ignored: 0x00FF8000 gives red
    // 0x00, green 0x80 and blue 0xFF.
    const quint32 c = quint32(color);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& color) {
    // Reverses the packing above. An invalid colour becomes clDefault and a fully transparent one
    // clNone, partial alpha is dropped, and no colour maps back to a system colour.
    if (!color.isValid()) return clDefault;
    if (color.alpha() == 0) return clNone;
    return TColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}

}  // namespace qlrp::vcl

using namespace qlrp::vcl;

// ---- TFont ------------------------------------------------------------------------------

TFont::TFont(QObject* parent)
    : TPersistent(parent),
      m_name(QStringLiteral("MS Sans Serif")),
      m_color(clWindowText),
      m_charset(DEFAULT_CHARSET),
      m_height(-11) {}

// Every setter ends here, so a stale QFont is never returned after a change, even a change to
// colour or charset, which ToQFont does not use.
void TFont::changed() {
    m_qfontValid = false;
    emit Changed();
}

void TFont::SetName(const QString& name) {
    if (name == m_name) return;
    m_name = name;
    changed();
}

void TFont::SetColor(TColor color) {
    if (color == m_color) return;
    m_color = color;
    changed();
}

void TFont::SetCharset(int charset) {
    if (charset == m_charset) return;
    m_charset = charset;
    changed();
}

void TFont::SetHeight(int height) {
    // A height beyond any screen is a typing error in a description, not a font.
    height = std::clamp(height, -2000, 2000);
    if (height == m_height) return;
    m_height = height;
    changed();
}

// Converts the pixel height to points at kPixelsPerInch: the default -11 gives -lround(-11*72/96 =
// -8.25) = 8. A positive cell height gives a negative size.
int TFont::Size() const { return -int(std::lround(double(m_height) * 72.0 / kPixelsPerInch)); }

void TFont::SetSize(int size) {
    size = std::clamp(size, -1500, 1500);
    // Points become a negative character height: 8 gives -lround(8*96/72 = 10.67) = -11, so the
    // default round-trips. The ±1500 clamp maps to about ±2000, the range SetHeight allows.
    SetHeight(-int(std::lround(double(size) * kPixelsPerInch / 72.0)));
}

void TFont::SetStyle(TFontStyles style) {
    if (style == m_style) return;
    m_style = style;
    changed();
}

void TFont::SetPitch(TFontPitch pitch) {
    if (pitch == m_pitch) return;
    m_pitch = pitch;
    changed();
}

QFont TFont::ToQFont() const {
    // The cached font is reused until changed() clears the flag; both members are mutable so this
    // const getter can fill them.
    if (m_qfontValid) return m_qfont;
    QFont f(m_name);
    // Both signs of height give the same pixel size, and a height of zero becomes 1 pixel.
    f.setPixelSize(std::max(1, std::abs(m_height)));
    f.setBold(m_style.testFlag(fsBold));
    f.setItalic(m_style.testFlag(fsItalic));
    f.setUnderline(m_style.testFlag(fsUnderline));
    f.setStrikeOut(m_style.testFlag(fsStrikeOut));
    // Only a fixed pitch is applied; any other pitch leaves Qt's default.
    if (m_pitch == fpFixed) f.setFixedPitch(true);
    m_qfont = f;
    m_qfontValid = true;
    return f;
}

bool TFont::Equals(const TFont& o) const {
    return m_name == o.m_name && m_color == o.m_color && m_charset == o.m_charset &&
           m_height == o.m_height && m_style == o.m_style && m_pitch == o.m_pitch;
}

bool TFont::Assign(const QObject* source) {
    const auto* f = qobject_cast<const TFont*>(source);
    if (!f) return false;
    // Equal values return early without emitting Changed, so assigning a font from an identical
    // copy does not notify listeners.
    if (f == this || Equals(*f)) return true;
    m_name = f->m_name;
    m_color = f->m_color;
    m_charset = f->m_charset;
    m_height = f->m_height;
    m_style = f->m_style;
    m_pitch = f->m_pitch;
    // The same values make the same Qt font: share it.
    m_qfont = f->m_qfont;
    m_qfontValid = f->m_qfontValid;
    // Emitted directly rather than through changed(), which would throw away the copied cache.
    emit Changed();
    return true;
}

// ---- TBitmap ----------------------------------------------------------------------------

TBitmap::TBitmap(QObject* parent) : TPersistent(parent) {}

// Each axis setter keeps the other dimension and goes through SetSize.
void TBitmap::SetWidth(int width) { SetSize(width, Height()); }
void TBitmap::SetHeight(int height) { SetSize(Width(), height); }

void TBitmap::SetSize(int width, int height) {
    // Glyphs and image strips are small; anything larger than this is a fault.
    width = std::clamp(width, 0, 8192);
    height = std::clamp(height, 0, 8192);
    // A size that clamps to the current one returns without emitting.
    if (width == Width() && height == Height()) return;
    // A zero dimension gives a null image, so Empty() is true and Width and Height read 0.
    if (width == 0 || height == 0) {
        m_image = QImage();
    } else {
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(Qt::white);
        // The overlapping area is copied pixel by pixel and the rest stays white: growing 16x16 to
        // 32x16 keeps the left half and whitens the right half.
        if (!m_image.isNull()) {
            for (int y = 0; y < std::min(height, m_image.height()); ++y)
                for (int x = 0; x < std::min(width, m_image.width()); ++x) img.setPixel(x, y, m_image.pixel(x, y));
        }
        m_image = img;
    }
    Changed();
}

TColor TBitmap::TransparentColor() const {
    // An explicitly set colour wins; otherwise the bottom-left pixel is read on each call, so
    // drawing into the image changes the result.
    if (m_transparentColor != clDefault) return m_transparentColor;
    if (m_image.isNull()) return clDefault;
    return QColorToColor(QColor(m_image.pixel(0, m_image.height() - 1)));
}

void TBitmap::SetTransparentColor(TColor color) {
    m_transparentColor = color;
    Changed();
}

void TBitmap::SetTransparent(bool value) {
    m_transparent = value;
    Changed();
}

void TBitmap::SetImage(const QImage& image) {
    // Images over the cap are dropped rather than scaled, and Changed fires either way. Converting
    // to RGB32 discards alpha, so transparency comes only from the transparent colour.
    if (image.isNull() || image.width() > 8192 || image.height() > 8192) m_image = QImage();
    else m_image = image.convertToFormat(QImage::Format_RGB32);
    Changed();
}

void TBitmap::Clear() {
    m_image = QImage();
    Changed();
}

bool TBitmap::LoadFromFile(const QString& fileName) {
    QImage img;
    if (!img.load(fileName)) return false;
    SetImage(img);
    // Also false when the loaded image exceeded the size cap and SetImage emptied the bitmap.
    return !m_image.isNull();
}

bool TBitmap::LoadFromStreamData(const QByteArray& data) {
    if (data.size() < 4) return false;
    // The length prefix is little-endian. When it exceeds the remaining bytes, the whole remainder
    // is parsed; a 1004-byte block with length 1000 parses exactly the 1000 bytes after the
    // prefix.
    const quint32 len = qFromLittleEndian<quint32>(data.constData());
    QByteArray bmp = data.mid(4);
    if (len <= quint32(bmp.size())) bmp.truncate(qsizetype(len));
    QImage img;
    if (!img.loadFromData(bmp, "BMP")) {
        // Some descriptions store the file without the length in front.
        if (!img.loadFromData(data, "BMP")) return false;
    }
    SetImage(img);
    return !m_image.isNull();
}

namespace qlrp::vcl {

QPixmap MaskedPixmap(const QImage& image, const QColor& transparent) {
    if (image.isNull()) return {};
    // ARGB32 makes room for alpha; an invalid colour skips the loop and gives a plain opaque copy.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (transparent.isValid()) {
        // Only the RGB bits are compared, with alpha masked off, and each match becomes 0, which
        // is fully transparent.
        const QRgb t = transparent.rgb() & 0xFFFFFF;
        for (int y = 0; y < out.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                if ((line[x] & 0xFFFFFF) == t) line[x] = 0;
            }
        }
    }
    return QPixmap::fromImage(out);
}

}  // namespace qlrp::vcl

QPixmap TBitmap::ToMaskedPixmap() const {
    // With Transparent off, the image is shown opaque; otherwise the colour resolved by
    // TransparentColor is masked out.
    if (!m_transparent) return QPixmap::fromImage(m_image);
    return MaskedPixmap(m_image, ColorToQColor(TransparentColor()));
}

bool TBitmap::Assign(const QObject* source) {
    // A null source empties the bitmap and counts as success; a source that is not a bitmap is
    // refused.
    if (!source) {
        Clear();
        return true;
    }
    const auto* b = qobject_cast<const TBitmap*>(source);
    if (!b) return false;
    if (b == this) return true;
    m_image = b->m_image;
    m_transparentColor = b->m_transparentColor;
    m_transparent = b->m_transparent;
    // Unlike TFont::Assign, identical content still emits.
    Changed();
    return true;
}
