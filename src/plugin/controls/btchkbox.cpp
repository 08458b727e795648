/*
 * Builds the stock check-box pictures from a name, and implements TBitCheckBox, a focusable widget
 * with a caption and one glyph strip for each of its three states. Every setter stores its value
 * and calls update(), and paintEvent draws everything from the stored state. It draws the caption,
 * plain or embossed when disabled, then a dotted focus frame, then one image of the current
 * state's strip. The second image of the strip is used when the box is disabled and the strip
 * holds two. The state changes through Toggle: a space key goes through Click, which also fires
 * OnClick, while the caption's accelerator toggles directly.
 */
#include "plugin/controls/btchkbox.h"

#include <QKeyEvent>
#include <QPainter>
#include <QShortcutEvent>

using namespace qlrp::vcl;

namespace qlrp::controls {

QImage BitCheckBoxResource(const QString& name) {
    // 19 x 14 in the 16 colours of the original: a 13 x 13 box at the left, sunken for
    // the box itself, flat for the grid cells.
    const QString n = name.toUpper();
    // Names are matched case-insensitively. CHECK and UNCHECK give the flat grid cell. CHECKED,
    // UNCHECKED, GRAYED and GRAY give the sunken box. Any other name gives a null image.
    const bool grid = n == QLatin1String("CHECK") || n == QLatin1String("UNCHECK");
    const bool checked = n == QLatin1String("CHECKED") || n == QLatin1String("CHECK");
    const bool grayed = n == QLatin1String("GRAYED") || n == QLatin1String("GRAY");
    const bool unchecked = n == QLatin1String("UNCHECKED") || n == QLatin1String("UNCHECK");
    if (!checked && !grayed && !unchecked) return {};

    const QColor key(128, 128, 0);
    const QColor grey(128, 128, 128);
    const QColor silver(192, 192, 192);
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    QImage img(19, 14, QImage::Format_RGB32);
    img.fill(key);
    QPainter p(&img);
    const int x0 = 2;
    const int y0 = 0;
    if (grid) {
        p.fillRect(x0, y0, 13, 13, black);
        p.fillRect(x0 + 1, y0 + 1, 11, 11, white);
    } else {
        // Sunken frame: grey and black on the top and left, silver and white below.
        p.fillRect(x0, y0, 13, 13, white);
        // The 13 x 13 white square is covered except for its last row and column, which stay white
        // as the lower-right edge.
        p.fillRect(x0, y0, 12, 12, silver);
        p.fillRect(x0, y0, 12, 1, grey);
        p.fillRect(x0, y0, 1, 12, grey);
        p.fillRect(x0 + 1, y0 + 1, 10, 1, black);
        p.fillRect(x0 + 1, y0 + 1, 1, 10, black);
        p.fillRect(x0 + 2, y0 + 2, 9, 9, grayed ? silver : white);
    }
    if (checked || grayed) {
        const QColor ink = grayed ? grey : black;
        // The tick: down three pixels from the left, up five to the right, 3 high.
        for (int i = 0; i < 7; ++i) {
            const int x = x0 + 3 + i;
            // The tick uses columns x0 + 3 to x0 + 9, that is 5 to 11. It goes down to column 7,
            // rows 7 to 9, then climbs one row per column up to column 11, rows 3 to 5.
            const int y = i < 2 ? y0 + 5 + i : y0 + 7 - (i - 2);
            p.fillRect(x, y, 1, 3, ink);
        }
    }
    return img;
}

}  // namespace qlrp::controls

// Each glyph gets a repaint hook and the stock picture for its state. A 19 x 14 stock picture is
// not a whole number of squares, so it leaves the image count unchanged.
TBitCheckBox::TBitCheckBox(QObject* owner) : QWidget(nullptr), WinControl(this, owner) {
    SetTabStop(true);
    SetParentColor(true);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(0, 0, 97, 17);
    for (int s = 0; s < 3; ++s) {
        m_glyphs[s] = new TBitmap(this);
        connect(m_glyphs[s], &TBitmap::ImageChanged, this, [this] { update(); });
        setGlyph(TCheckBoxState(s), nullptr);
    }
}

namespace {

// The stock pictures every check box starts with, drawn once and shared (a picture
// copies itself before anything draws on it).
const QImage& stockGlyph(TCheckBoxState state) {
    // Built once on first use, in the order unchecked, checked, grayed, and indexed by the state's
    // integer value.
    static const QImage pictures[3] = {qlrp::controls::BitCheckBoxResource(QStringLiteral("UNCHECKED")),
                                       qlrp::controls::BitCheckBoxResource(QStringLiteral("CHECKED")),
                                       qlrp::controls::BitCheckBoxResource(QStringLiteral("GRAYED"))};
    return pictures[state];
}

}  // namespace

void TBitCheckBox::setGlyph(TCheckBoxState state, QObject* bitmap) {
    TBitmap* g = m_glyphs[state];
    if (!bitmap) {
        g->SetImage(stockGlyph(state));
    } else {
        g->Assign(bitmap);
    }
    // The image count is taken from the picture's shape when it is a row of squares: 32 x 16 gives
    // 2, and 48 x 16 gives 3, clamped to 2.
    if (!g->Empty() && g->Height() > 0 && g->Width() % g->Height() == 0) setNumGlyphs(state, g->Width() / g->Height());
    update();
}

void TBitCheckBox::setNumGlyphs(TCheckBoxState state, int n) {
    m_numGlyphs[state] = std::clamp(n, 1, 2);
    update();
}

void TBitCheckBox::SetAlignment(TAlignment a) {
    // Any value other than taLeftJustify is stored as taRightJustify, which puts the glyph at the
    // left and the caption after it.
    m_alignment = a == taLeftJustify ? taLeftJustify : taRightJustify;
    update();
}

void TBitCheckBox::SetCaption(const QString& caption) {
    m_caption = caption;
    updateShortcut();
    update();
}

void TBitCheckBox::SetState(TCheckBoxState s) {
    if (s == m_state) return;
    m_state = s;
    update();
}

void TBitCheckBox::SetCtl3D(bool v) {
    m_ctl3D = v;
    update();
}

void TBitCheckBox::Toggle() {
    switch (m_state) {
    // The cycle is unchecked, then grayed (only when m_allowGrayed is set), then checked, then
    // unchecked again.
    case cbUnchecked: SetState(m_allowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

void TBitCheckBox::Click() {
    // An OnClick handler may destroy the widget, so the guard is checked before the focus is
    // touched again.
    QPointer<QWidget> self(this);
    Toggle();
    Fire("OnClick");
    if (self && CanFocus()) SetFocus();
}

int TBitCheckBox::GlyphWidth() const {
    const TBitmap* g = m_glyphs[m_state];
    // The strip width is divided by its image count; std::max keeps a count of 0 from dividing by
    // zero.
    return g->Empty() ? 0 : g->Width() / std::max(1, m_numGlyphs[m_state]);
}

QRect TBitCheckBox::CaptionRect() const {
    const QFontMetrics fm(font());
    QString text = m_caption;
    int w = fm.horizontalAdvance(text);
    // Removes the width of one '&', the mnemonic marker that drawText hides.
    if (text.contains(QLatin1Char('&'))) w -= fm.horizontalAdvance(QLatin1Char('&'));
    const int left = m_alignment == taRightJustify ? GlyphWidth() + 4 : 1;
    // With a height of 17 and a font 13 pixels high, top is 0 and the rectangle is 16 high.
    const int top = (height() - fm.height()) / 2 - 2;
    return QRect(left, top, std::max(0, w), fm.height() + 3);
}

void TBitCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QRect cr = CaptionRect();
    const int flags = int(Qt::TextSingleLine | Qt::AlignVCenter | Qt::TextShowMnemonic);
    if (isEnabled()) {
        p.setPen(Font()->ToQColor());
        p.drawText(cr, flags, m_caption);
    } else {
        if (m_ctl3D) {
            p.setPen(ColorToQColor(clBtnHighlight));
            // The highlight copy sits one pixel down and right, under the grey text, which gives
            // the embossed look.
            p.drawText(cr.translated(1, 1), flags, m_caption);
        }
        p.setPen(ColorToQColor(clGrayText));
        p.drawText(cr, flags, m_caption);
    }
    if (hasFocus()) {
        QRect f = cr.adjusted(-1, -1, 1, 1).intersected(rect());
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(f.adjusted(0, 0, -1, -1));
    }
    const TBitmap* g = m_glyphs[m_state];
    if (g->Empty()) return;
    const int gw = GlyphWidth();
    // The disabled image is used only when the strip holds two images.
    const int index = !isEnabled() && m_numGlyphs[m_state] == 2 ? 1 : 0;
    const QImage part = g->Image().copy(index * gw, 0, gw, g->Height());
    const QPixmap pm = MaskedPixmap(part, ColorToQColor(g->TransparentColor()));
    const int x = m_alignment == taRightJustify ? 0 : width() - gw;
    p.drawPixmap(x, (height() - g->Height()) / 2, pm);
}

void TBitCheckBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        Guarded([this] { Click(); });
        return;
    }
    QWidget::keyPressEvent(e);
}

void TBitCheckBox::updateShortcut() {
    // The previous grab is released first, so a caption change never leaves the old accelerator
    // active. An id of 0 means none is grabbed.
    if (m_shortcutId) releaseShortcut(m_shortcutId);
    m_shortcutId = 0;
    const QKeySequence seq = QKeySequence::mnemonic(m_caption);
    if (!seq.isEmpty()) m_shortcutId = grabShortcut(seq);
}

bool TBitCheckBox::event(QEvent* e) {
    if (e->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(e)->shortcutId() == m_shortcutId) {
        // The accelerator focuses the box; only once it has the focus does it toggle.
        Guarded([this] {
            if (CanFocus()) SetFocus();
            // The box toggles only once it has the focus, and it calls Toggle, not Click, so
            // OnClick does not fire here.
            if (hasFocus()) Toggle();
        });
        return true;
    }
    return QWidget::event(e);
}

void TBitCheckBox::changeEvent(QEvent* e) {
    // The caption colour, the font and the choice of glyph image all depend on these, so the box
    // repaints.
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange ||
        e->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(e);
}

void TBitCheckBox::focusInEvent(QFocusEvent* e) {
    // The dotted focus frame depends on focus, so the box repaints on focus changes.
    update();
    QWidget::focusInEvent(e);
}

void TBitCheckBox::focusOutEvent(QFocusEvent* e) {
    update();
    QWidget::focusOutEvent(e);
}
