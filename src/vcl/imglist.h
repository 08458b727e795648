#pragma once

// Image lists: numbered images of one size, as tool bars, list views and menus draw them.

#include "core/export.h"
#include "vcl/classes.h"
#include "vcl/graphics.h"

#include <QPixmap>

QLRP_INTERFACE_BEGIN

class TImageList : public QObject, public qlrp::vcl::Component {
    Q_OBJECT
    VCL_COMPONENT_PROPERTIES
    Q_PROPERTY(int Width READ GetWidth WRITE SetWidth)
    Q_PROPERTY(int Height READ GetHeight WRITE SetHeight)
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(bool Masked READ GetMasked WRITE SetMasked)
    Q_PROPERTY(int BkColor READ GetBkColor WRITE SetBkColor)
    Q_PROPERTY(int AllocBy READ GetAllocBy WRITE SetAllocBy)
    Q_PROPERTY(bool ShareImages READ GetShareImages WRITE SetShareImages)
public:
    explicit TImageList(QObject* owner = nullptr);

    int GetWidth() const { return m_width; }
    // Changing the size empties the list, as the original does.
    void SetWidth(int w);
    int GetHeight() const { return m_height; }
    void SetHeight(int h);
    int Count() const { return int(m_images.size()); }
    bool GetMasked() const { return m_masked; }
    void SetMasked(bool v) { m_masked = v; }
    qlrp::vcl::TColor GetBkColor() const { return m_bkColor; }
    void SetBkColor(qlrp::vcl::TColor c) { m_bkColor = c; }
    int GetAllocBy() const { return m_allocBy; }
    void SetAllocBy(int v) { m_allocBy = v; }
    bool GetShareImages() const { return m_share; }
    void SetShareImages(bool v) { m_share = v; }

    // Adds the images of a strip: as many as the bitmap's width holds (at least one);
    // white pixels of the mask, when one is given, become transparent. Returns the index
    // of the first image added, or -1 for an empty bitmap.
    int Add(const QImage& image, const QImage& mask = QImage());
    int Add(const TBitmap* image, const TBitmap* mask = nullptr);
    // The same, with every pixel of `maskColor` transparent.
    int AddMasked(const QImage& image, qlrp::vcl::TColor maskColor);
    int AddMasked(const TBitmap* image, qlrp::vcl::TColor maskColor);
    bool Replace(int index, const QImage& image);
    bool Delete(int index);
    void Clear();
    // Image `index`, or a null pixmap outside the list.
    QPixmap GetPixmap(int index) const;
    // Copies image `index` into `bitmap` (on the background colour); false outside the list.
    bool GetBitmap(int index, TBitmap* bitmap) const;

signals:
    void Change();

private:
    QPixmap cut(const QImage& src, int x) const;
    int m_width = 16;
    int m_height = 16;
    bool m_masked = true;
    qlrp::vcl::TColor m_bkColor = qlrp::vcl::clNone;
    int m_allocBy = 4;
    bool m_share = false;
    QList<QPixmap> m_images;
};

QLRP_INTERFACE_END
