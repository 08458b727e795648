/*
 * Keeps numbered pixmaps of one cell size. Images are cut from strips, and a mask image or mask
 * colour turns their pixels transparent before slicing. Each image can be read back as a pixmap or
 * painted onto a bitmap over a background colour. Every change to the contents emits Change. The
 * size setters go through Clear, so resizing a non-empty list also emits Change once. Added images
 * are converted to ARGB32 first, so masked pixels can be zeroed to full transparency.
 */
#include "vcl/imglist.h"

#include <QPainter>

using namespace qlrp::vcl;
using qlrp::VariantList;

namespace {
// An image list holds small pictures; this many is already far more than any form uses.
constexpr int kMaxImages = 4096;
}  // namespace

TImageList::TImageList(QObject* owner) : QObject(nullptr), Component(this, owner) {}

void TImageList::SetWidth(int w) {
    // Width is held to 1..1024, so 0 becomes 1 and the division in Add never divides by zero.
    w = std::clamp(w, 1, 1024);
    if (w == m_width) return;
    m_width = w;
    // Stored images keep the old size, so they are dropped. Clear emits Change only when there
    // were images to drop.
    Clear();
}

void TImageList::SetHeight(int h) {
    h = std::clamp(h, 1, 1024);
    if (h == m_height) return;
    m_height = h;
    Clear();
}

QPixmap TImageList::cut(const QImage& src, int x) const {
    // An image of exactly one cell needs no copying into a fresh one.
    if (x == 0 && src.width() == m_width && src.height() == m_height) return QPixmap::fromImage(src);
    // Otherwise the cell starting at x is drawn onto a transparent canvas of one cell. Where the
    // source ends before the cell does, the rest stays transparent, so a 10×10 image in a 16×16
    // list gets a transparent margin.
    QImage out(m_width, m_height, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), src, QRect(x, 0, m_width, m_height));
    p.end();
    return QPixmap::fromImage(out);
}

int TImageList::Add(const QImage& image, const QImage& mask) {
    if (image.isNull()) return -1;
    QImage src = image.convertToFormat(QImage::Format_ARGB32);
    if (!mask.isNull()) {
        const QImage m = mask.convertToFormat(QImage::Format_RGB32);
        // Only the overlap of image and mask is masked. A mask pixel brighter than mid-grey (gray
        // above 127) sets the image pixel to 0, which is fully transparent black.
        for (int y = 0; y < std::min(src.height(), m.height()); ++y) {
            auto* line = reinterpret_cast<QRgb*>(src.scanLine(y));
            const auto* ml = reinterpret_cast<const QRgb*>(m.constScanLine(y));
            for (int x = 0; x < std::min(src.width(), m.width()); ++x) {
                if (qGray(ml[x]) > 127) line[x] = 0;
            }
        }
    }
    // A 40-wide strip with 16-wide cells gives 2 images, at x = 0 and 16, and the 8 leftover
    // columns are dropped. A 10-wide image still gives one padded image.
    const int n = std::max(1, src.width() / m_width);
    const int first = Count();
    // Adding stops at kMaxImages, so fewer than n may be added. The returned index is the count
    // before adding even when nothing fit, and Change is emitted either way.
    for (int i = 0; i < n && Count() < kMaxImages; ++i) m_images.append(cut(src, i * m_width));
    emit Change();
    return first;
}

int TImageList::Add(const TBitmap* image, const TBitmap* mask) {
    if (!image) return -1;
    return Add(image->Image(), mask ? mask->Image() : QImage());
}

int TImageList::AddMasked(const QImage& image, TColor maskColor) {
    if (image.isNull()) return -1;
    return Add(MaskedPixmap(image, ColorToQColor(maskColor)).toImage());
}

int TImageList::AddMasked(const TBitmap* image, TColor maskColor) {
    if (!image) return -1;
    // clDefault means the bitmap's own transparent colour is used.
    if (maskColor == clDefault) maskColor = image->TransparentColor();
    return AddMasked(image->Image(), maskColor);
}

bool TImageList::Replace(int index, const QImage& image) {
    if (index < 0 || index >= Count() || image.isNull()) return false;
    // Only the first cell of the new image is kept, cut at x = 0.
    m_images[index] = cut(image.convertToFormat(QImage::Format_ARGB32), 0);
    emit Change();
    return true;
}

bool TImageList::Delete(int index) {
    if (index < 0 || index >= Count()) return false;
    m_images.removeAt(index);
    emit Change();
    return true;
}

void TImageList::Clear() {
    if (m_images.isEmpty()) return;
    m_images.clear();
    emit Change();
}

QPixmap TImageList::GetPixmap(int index) const {
    if (index < 0 || index >= Count()) return {};
    return m_images.at(index);
}

bool TImageList::GetBitmap(int index, TBitmap* bitmap) const {
    if (!bitmap || index < 0 || index >= Count()) return false;
    QImage img(m_width, m_height, QImage::Format_RGB32);
    // With no background colour set, images are painted on clBtnFace. The RGB32 target has no
    // alpha, so transparent pixels show the background.
    const QColor bg = ColorToQColor(m_bkColor == clNone ? clBtnFace : m_bkColor);
    img.fill(bg);
    QPainter p(&img);
    p.drawPixmap(0, 0, m_images.at(index));
    p.end();
    bitmap->SetImage(img);
    return true;
}
