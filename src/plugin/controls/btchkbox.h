#pragma once

// A check box drawn from glyph bitmaps, one per state, so every form shows the same
// box whatever the desktop style.

#include "core/export.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"

#include <QImage>
#include <QWidget>

QLRP_INTERFACE_BEGIN

namespace qlrp::controls {
// The pictures the library carries: "CHECKED", "UNCHECKED", "GRAYED" (the box's
// defaults), "CHECK", "UNCHECK" (check cells of the grids) and "GRAY"; 19 x 14 pixels,
// transparent colour in the bottom-left pixel. Any other name gives a null image.
QImage BitCheckBoxResource(const QString& name);
}  // namespace qlrp::controls

class TBitCheckBox : public QWidget, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(qlrp::vcl::TAlignment Alignment READ GetAlignment WRITE SetAlignment)
    Q_PROPERTY(bool AllowGrayed READ GetAllowGrayed WRITE SetAllowGrayed)
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ GetChecked WRITE SetChecked)
    Q_PROPERTY(QObject* CheckedGlyph READ GetCheckedGlyph WRITE SetCheckedGlyph)
    Q_PROPERTY(int CheckedNumGlyphs READ GetCheckedNumGlyphs WRITE SetCheckedNumGlyphs)
    Q_PROPERTY(QObject* GrayedGlyph READ GetGrayedGlyph WRITE SetGrayedGlyph)
    Q_PROPERTY(int GrayedNumGlyphs READ GetGrayedNumGlyphs WRITE SetGrayedNumGlyphs)
    Q_PROPERTY(QObject* UncheckedGlyph READ GetUncheckedGlyph WRITE SetUncheckedGlyph)
    Q_PROPERTY(int UncheckedNumGlyphs READ GetUncheckedNumGlyphs WRITE SetUncheckedNumGlyphs)
    Q_PROPERTY(qlrp::vcl::TCheckBoxState State READ GetState WRITE SetState)
    Q_PROPERTY(bool Ctl3D READ GetCtl3D WRITE SetCtl3D)
    Q_PROPERTY(bool ParentCtl3D READ GetParentCtl3D WRITE SetParentCtl3D)
public:
    explicit TBitCheckBox(QObject* owner = nullptr);

    qlrp::vcl::TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(qlrp::vcl::TAlignment a);
    bool GetAllowGrayed() const { return m_allowGrayed; }
    void SetAllowGrayed(bool v) { m_allowGrayed = v; }
    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& caption);
    bool GetChecked() const { return m_state == qlrp::vcl::cbChecked; }
    void SetChecked(bool v) { SetState(v ? qlrp::vcl::cbChecked : qlrp::vcl::cbUnchecked); }
    qlrp::vcl::TCheckBoxState GetState() const { return m_state; }
    void SetState(qlrp::vcl::TCheckBoxState s);

    // Setting nothing loads the default picture of that state; a bitmap is copied.
    QObject* GetCheckedGlyph() const { return m_glyphs[qlrp::vcl::cbChecked]; }
    void SetCheckedGlyph(QObject* b) { setGlyph(qlrp::vcl::cbChecked, b); }
    QObject* GetUncheckedGlyph() const { return m_glyphs[qlrp::vcl::cbUnchecked]; }
    void SetUncheckedGlyph(QObject* b) { setGlyph(qlrp::vcl::cbUnchecked, b); }
    QObject* GetGrayedGlyph() const { return m_glyphs[qlrp::vcl::cbGrayed]; }
    void SetGrayedGlyph(QObject* b) { setGlyph(qlrp::vcl::cbGrayed, b); }
    // 1 or 2 images per glyph; with 2 the second is the disabled look.
    int GetCheckedNumGlyphs() const { return m_numGlyphs[qlrp::vcl::cbChecked]; }
    void SetCheckedNumGlyphs(int n) { setNumGlyphs(qlrp::vcl::cbChecked, n); }
    int GetUncheckedNumGlyphs() const { return m_numGlyphs[qlrp::vcl::cbUnchecked]; }
    void SetUncheckedNumGlyphs(int n) { setNumGlyphs(qlrp::vcl::cbUnchecked, n); }
    int GetGrayedNumGlyphs() const { return m_numGlyphs[qlrp::vcl::cbGrayed]; }
    void SetGrayedNumGlyphs(int n) { setNumGlyphs(qlrp::vcl::cbGrayed, n); }
    bool GetCtl3D() const { return m_ctl3D; }
    void SetCtl3D(bool v);
    bool GetParentCtl3D() const { return m_parentCtl3D; }
    void SetParentCtl3D(bool v) { m_parentCtl3D = v; }

    // Unchecked -> grayed (when allowed) or checked; checked -> unchecked; grayed ->
    // checked.
    virtual void Toggle();
    // Toggles, fires OnClick, then takes the focus when it can.
    void Click() override;

    // Where the caption is drawn (for tests and the focus rectangle).
    QRect CaptionRect() const;
    int GlyphWidth() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void setGlyph(qlrp::vcl::TCheckBoxState state, QObject* bitmap);
    void setNumGlyphs(qlrp::vcl::TCheckBoxState state, int n);
    void updateShortcut();

    qlrp::vcl::TBitmap* m_glyphs[3];
    int m_numGlyphs[3] = {1, 1, 1};
    qlrp::vcl::TCheckBoxState m_state = qlrp::vcl::cbUnchecked;
    qlrp::vcl::TAlignment m_alignment = qlrp::vcl::taRightJustify;
    bool m_allowGrayed = false;
    bool m_ctl3D = true;
    bool m_parentCtl3D = true;
    QString m_caption;
    int m_shortcutId = 0;
};

QLRP_INTERFACE_END
