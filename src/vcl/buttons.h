#pragma once

// Buttons with pictures. A glyph is a strip of up to four equally wide images (normal,
// disabled, pressed, down); NumGlyphs says how many the strip holds, so with two the
// right half is what a disabled button shows.

#include "core/export.h"
#include "vcl/stdctrls.h"

#include <QToolButton>

QLRP_INTERFACE_BEGIN

namespace qlrp::vcl {
// The icon a glyph strip of `numGlyphs` images gives a button, with the strip's
// transparent colour made transparent. Null for an empty glyph.
QIcon GlyphIcon(const TBitmap* glyph, int numGlyphs);
// The number of images a newly assigned glyph holds: width ÷ height when the width is a
// whole multiple of the height and that gives at most 4, else 1.
int GlyphCount(const TBitmap* glyph);
}  // namespace qlrp::vcl

class TBitBtn : public TButton {
    Q_OBJECT
    Q_PROPERTY(QObject* Glyph READ GetGlyph WRITE SetGlyph)
    Q_PROPERTY(int NumGlyphs READ GetNumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(qlrp::vcl::TBitBtnKind Kind READ GetKind WRITE SetKind)
    Q_PROPERTY(qlrp::vcl::TButtonLayout Layout READ GetLayout WRITE SetLayout)
    Q_PROPERTY(int Margin READ GetMargin WRITE SetMargin)
    Q_PROPERTY(int Spacing READ GetSpacing WRITE SetSpacing)
public:
    explicit TBitBtn(QObject* owner = nullptr);

    QObject* GetGlyph() const { return m_glyph; }
    // Copies the bitmap and takes its image count from its shape.
    void SetGlyph(QObject* bitmap);
    TBitmap* Glyph() const { return m_glyph; }
    int GetNumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int n);
    qlrp::vcl::TBitBtnKind GetKind() const { return m_kind; }
    // A kind other than bkCustom gives the button its usual caption and modal result.
    void SetKind(qlrp::vcl::TBitBtnKind kind);
    qlrp::vcl::TButtonLayout GetLayout() const { return m_layout; }
    void SetLayout(qlrp::vcl::TButtonLayout l) { m_layout = l; }
    int GetMargin() const { return m_margin; }
    void SetMargin(int m) { m_margin = m; }
    int GetSpacing() const { return m_spacing; }
    void SetSpacing(int s) { m_spacing = s; }

    void Click() override;

private:
    void updateIcon();
    TBitmap* m_glyph;
    int m_numGlyphs = 1;
    qlrp::vcl::TBitBtnKind m_kind = qlrp::vcl::bkCustom;
    qlrp::vcl::TButtonLayout m_layout = qlrp::vcl::blGlyphLeft;
    int m_margin = -1;
    int m_spacing = 4;
};

class TSpeedButton : public QToolButton, public qlrp::vcl::Control {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(QObject* Glyph READ GetGlyph WRITE SetGlyph)
    Q_PROPERTY(int NumGlyphs READ GetNumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(bool Flat READ GetFlat WRITE SetFlat)
    Q_PROPERTY(int GroupIndex READ GetGroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool Down READ GetDown WRITE SetDown)
    Q_PROPERTY(bool AllowAllUp READ GetAllowAllUp WRITE SetAllowAllUp)
    Q_PROPERTY(qlrp::vcl::TButtonLayout Layout READ GetLayout WRITE SetLayout)
    Q_PROPERTY(int Margin READ GetMargin WRITE SetMargin)
    Q_PROPERTY(int Spacing READ GetSpacing WRITE SetSpacing)
    Q_PROPERTY(bool Transparent READ GetTransparent WRITE SetTransparent)
public:
    explicit TSpeedButton(QObject* owner = nullptr);

    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& c);
    QObject* GetGlyph() const { return m_glyph; }
    void SetGlyph(QObject* bitmap);
    TBitmap* Glyph() const { return m_glyph; }
    int GetNumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int n);
    // A new picture strip and its number of images with a single redraw of the button.
    void SetGlyphStrip(QObject* bitmap, int numGlyphs);
    bool GetFlat() const { return autoRaise(); }
    void SetFlat(bool v) { setAutoRaise(v); }
    // Buttons of one group index (above 0) in one parent work as a set: pressing one
    // keeps it down and raises the others; AllowAllUp lets the down one come up again.
    int GetGroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int g);
    bool GetDown() const { return m_groupIndex > 0 ? isChecked() : m_down; }
    void SetDown(bool d);
    bool GetAllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool v) { m_allowAllUp = v; }
    qlrp::vcl::TButtonLayout GetLayout() const { return m_layout; }
    void SetLayout(qlrp::vcl::TButtonLayout l);
    int GetMargin() const { return m_margin; }
    void SetMargin(int m) { m_margin = m; }
    int GetSpacing() const { return m_spacing; }
    void SetSpacing(int s) { m_spacing = s; }
    bool GetTransparent() const { return m_transparent; }
    void SetTransparent(bool v) { m_transparent = v; }
    bool ClickOnMouseUp() const override { return false; }

protected:
    void nextCheckState() override;

private:
    void updateLook();
    void assignGlyph(QObject* bitmap);
    QString m_caption;
    TBitmap* m_glyph;
    int m_numGlyphs = 1;
    bool m_assigningGlyph = false;
    int m_groupIndex = 0;
    bool m_down = false;
    bool m_allowAllUp = false;
    qlrp::vcl::TButtonLayout m_layout = qlrp::vcl::blGlyphLeft;
    int m_margin = -1;
    int m_spacing = 4;
    bool m_transparent = true;
};

QLRP_INTERFACE_END
