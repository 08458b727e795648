#pragma once

// Fonts, colours and bitmaps as the forms use them: a font object with the original
// properties (reached by path, "Font.Name"), colours as integers, and the bitmap holder
// behind button glyphs.

#include "core/export.h"
#include "vcl/classes.h"

#include <QColor>
#include <QFont>
#include <QImage>

QLRP_INTERFACE_BEGIN

namespace qlrp::vcl {

// Screen resolution the forms were designed for: font sizes and heights convert with it.
inline constexpr int kPixelsPerInch = 96;

// A colour as Qt draws it. System colours come from the application's palette; clNone
// is transparent and clDefault gives an invalid colour (meaning: the widget's own).
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor& color);
// The forms are designed in 宋体, which a Linux desktop does not have: without a stand-in
// Qt picks any font, Chinese falls back glyph by glyph and captions no longer fit their
// designed sizes. The first installed CJK font of the same script takes its place, once
// per process; returns that family (empty when none is installed).
QString SubstituteDesignFont();

}  // namespace qlrp::vcl

class TFont : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Charset READ Charset WRITE SetCharset)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(qlrp::vcl::TFontStyles Style READ Style WRITE SetStyle)
    Q_PROPERTY(qlrp::vcl::TFontPitch Pitch READ Pitch WRITE SetPitch)
public:
    explicit TFont(QObject* parent = nullptr);

    QString Name() const { return m_name; }
    void SetName(const QString& name);
    qlrp::vcl::TColor Color() const { return m_color; }
    void SetColor(qlrp::vcl::TColor color);
    int Charset() const { return m_charset; }
    void SetCharset(int charset);
    // Negative: the character height in pixels; positive: the cell height.
    int Height() const { return m_height; }
    void SetHeight(int height);
    // In points at 96 pixels per inch; setting it sets Height.
    int Size() const;
    void SetSize(int size);
    qlrp::vcl::TFontStyles Style() const { return m_style; }
    void SetStyle(qlrp::vcl::TFontStyles style);
    qlrp::vcl::TFontPitch Pitch() const { return m_pitch; }
    void SetPitch(qlrp::vcl::TFontPitch pitch);

    QFont ToQFont() const;
    QColor ToQColor() const { return qlrp::vcl::ColorToQColor(m_color); }
    bool Assign(const QObject* source) override;
    bool Equals(const TFont& other) const;

signals:
    void Changed();

private:
    void changed();
    QString m_name;
    // The Qt font made from the values, kept until they change: controls compare fonts on
    // every placing, and copies of one QFont compare at once.
    mutable QFont m_qfont;
    mutable bool m_qfontValid = false;
    qlrp::vcl::TColor m_color;
    int m_charset;
    int m_height;
    qlrp::vcl::TFontStyles m_style;
    qlrp::vcl::TFontPitch m_pitch = qlrp::vcl::fpDefault;
};

// A bitmap: an image with a transparent colour, as button glyphs and image lists hold
// them. Glyph strips hold several equally wide images side by side.
class TBitmap : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(bool Empty READ Empty)
    Q_PROPERTY(int TransparentColor READ TransparentColor WRITE SetTransparentColor)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
public:
    explicit TBitmap(QObject* parent = nullptr);

    int Width() const { return m_image.width(); }
    void SetWidth(int width);
    int Height() const { return m_image.height(); }
    void SetHeight(int height);
    bool Empty() const { return m_image.isNull(); }
    // The colour drawn as transparent: the one set, else the bottom-left pixel's.
    qlrp::vcl::TColor TransparentColor() const;
    void SetTransparentColor(qlrp::vcl::TColor color);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);

    // The pixels (24-bit RGB kept as 32-bit). Call Changed() after drawing into them.
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }
    void SetImage(const QImage& image);
    void Clear();
    void SetSize(int width, int height);
    bool LoadFromFile(const QString& fileName);
    // The binary form descriptions store: a 32-bit length, then a BMP file.
    bool LoadFromStreamData(const QByteArray& data);
    // The image with its transparent colour made transparent.
    QPixmap ToMaskedPixmap() const;
    bool Assign(const QObject* source) override;
    void Changed() { emit ImageChanged(); }

signals:
    void ImageChanged();

private:
    QImage m_image;
    qlrp::vcl::TColor m_transparentColor = qlrp::vcl::clDefault;
    bool m_transparent = true;
};

namespace qlrp::vcl {

using ::TBitmap;
using ::TFont;

// `image` with every pixel of colour `transparent` made transparent.
QPixmap MaskedPixmap(const QImage& image, const QColor& transparent);

}  // namespace qlrp::vcl

QLRP_INTERFACE_END
