/*
 * Cuts a glyph bitmap strip into a QIcon, with a cache shared by all buttons, and applies it to
 * two kinds of button. TBitBtn is a push button whose kind presets caption and modal result, and
 * whose close kind closes its form after a click. TSpeedButton is a tool button that rebuilds
 * icon, text and style on each property change. It can also act in a radio-like group with its
 * siblings. Both take the image count from a newly assigned glyph's shape.
 */
#include "vcl/buttons.h"

#include "vcl/forms.h"

#include <QCoreApplication>
#include <QIcon>
#include <QScopeGuard>

#include <unordered_map>

using namespace qlrp::vcl;
using qlrp::VariantList;

namespace qlrp::vcl {

// For example, 64×16 gives 4 and 48×16 gives 3. 80×16 gives 1 because 5 exceeds 4, and 50×16 gives
// 1 because 50 is not a multiple of 16.
int GlyphCount(const TBitmap* glyph) {
    if (!glyph || glyph->Empty() || glyph->Height() <= 0) return 1;
    if (glyph->Width() % glyph->Height() != 0) return 1;
    const int n = glyph->Width() / glyph->Height();
    return n >= 1 && n <= 4 ? n : 1;
}

QIcon GlyphIcon(const TBitmap* glyph, int numGlyphs) {
    if (!glyph || glyph->Empty()) return {};
    const int n = std::clamp(numGlyphs, 1, 4);
    // Buttons share a handful of pictures (the same image data, so the same cache key);
    // cutting and masking a strip is done once per picture, not once per button.
    struct Key {
        qint64 image;
        int n;
        QRgb transparent;
        bool operator==(const Key& o) const { return image == o.image && n == o.n && transparent == o.transparent; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return qHashMulti(0, k.image, k.n, k.transparent); }
    };
    // Pixmaps must go while the application still exists.
    static std::unordered_map<Key, QIcon, KeyHash> cache;
    static const bool cleared = [] {
        qAddPostRoutine([] { cache.clear(); });
        return true;
    }();
    Q_UNUSED(cleared);
    // The key is the image's cache key, the image count and the transparent colour (0 when there
    // is none). Cutting the same picture into 2 and into 4 makes two entries.
    const Key key{glyph->Image().cacheKey(), n,
                  glyph->Transparent() ? ColorToQColor(glyph->TransparentColor()).rgba() : QRgb(0)};
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // At 256 entries the whole cache is emptied, not just one entry.
    if (cache.size() >= 256) cache.clear();
    QIcon& icon = cache[key];
    // Each image is width ÷ n wide. For example, 64×16 with n = 4 gives four parts 16 wide, at x
    // 0, 16, 32 and 48.
    const int w = std::max(1, glyph->Width() / n);
    const QColor transparent = glyph->Transparent() ? ColorToQColor(glyph->TransparentColor()) : QColor();
    auto part = [&](int i) { return MaskedPixmap(glyph->Image().copy(i * w, 0, w, glyph->Height()), transparent); };
    // The strip's order maps to icon states: first Normal, second Disabled, third Active
    // (pressed), fourth Normal/On (the down state).
    icon.addPixmap(part(0), QIcon::Normal, QIcon::Off);
    if (n >= 2) icon.addPixmap(part(1), QIcon::Disabled, QIcon::Off);
    if (n >= 3) icon.addPixmap(part(2), QIcon::Active, QIcon::Off);
    if (n >= 4) icon.addPixmap(part(3), QIcon::Normal, QIcon::On);
    return icon;
}

}  // namespace qlrp::vcl

// ---- TBitBtn ------------------------------------------------------------------------------

TBitBtn::TBitBtn(QObject* owner) : TButton(owner), m_glyph(new TBitmap(this)) {
    // Any image change on the glyph rebuilds the icon, including edits made through Glyph().
    connect(m_glyph, &TBitmap::ImageChanged, this, [this] { updateIcon(); });
}

void TBitBtn::SetGlyph(QObject* bitmap) {
    if (!bitmap) m_glyph->Clear();
    else m_glyph->Assign(bitmap);
    // Assigning a glyph resets the image count from its shape, which replaces an earlier
    // SetNumGlyphs.
    m_numGlyphs = GlyphCount(m_glyph);
    updateIcon();
}

void TBitBtn::SetNumGlyphs(int n) {
    m_numGlyphs = std::clamp(n, 1, 4);
    updateIcon();
}

void TBitBtn::updateIcon() {
    const QIcon icon = GlyphIcon(m_glyph, m_numGlyphs);
    setIcon(icon);
    // The icon size is one image of the strip, not the whole strip.
    if (!icon.isNull()) setIconSize(QSize(m_glyph->Width() / std::max(1, m_numGlyphs), m_glyph->Height()));
}

void TBitBtn::SetKind(TBitBtnKind kind) {
    m_kind = kind;
    struct KindInfo {
        TBitBtnKind kind;
        const char* caption;
        int result;
        bool isDefault;
        bool isCancel;
    };
    // OK and Yes set Default; Cancel, No and Abort set Cancel. Help and Close get mrNone. bkCustom
    // matches no row, so only m_kind changes.
    static const KindInfo kinds[] = {
        {bkOK, "OK", mrOk, true, false},         {bkCancel, "Cancel", mrCancel, false, true},
        {bkHelp, "&Help", mrNone, false, false}, {bkYes, "&Yes", mrYes, true, false},
        {bkNo, "&No", mrNo, false, true},        {bkClose, "&Close", mrNone, false, false},
        {bkAbort, "Abort", mrAbort, false, true}, {bkRetry, "&Retry", mrRetry, false, false},
        {bkIgnore, "&Ignore", mrIgnore, false, false}, {bkAll, "&All", mrAll, false, false},
    };
    for (const auto& k : kinds) {
        if (k.kind != kind) continue;
        SetCaption(QString::fromLatin1(k.caption));
        SetModalResult(k.result);
        if (k.isDefault) SetDefault(true);
        if (k.isCancel) SetCancel(true);
    }
}

void TBitBtn::Click() {
    // A close button closes its form after its own handler ran.
    QPointer<TBitBtn> self(this);
    TButton::Click();
    if (self && m_kind == bkClose) {
        if (TForm* f = GetParentForm(this)) f->Close();
    }
}

// ---- TSpeedButton -------------------------------------------------------------------------

TSpeedButton::TSpeedButton(QObject* owner) : QToolButton(nullptr), Control(this, owner), m_glyph(new TBitmap(this)) {
    // Speed buttons never take keyboard focus and start 23×22.
    setFocusPolicy(Qt::NoFocus);
    SetParentColor(true);
    setGeometry(0, 0, 23, 22);
    connect(m_glyph, &TBitmap::ImageChanged, this, [this] {
        // Skipped while assignGlyph copies a picture, so that setting a strip redraws only once.
        if (!m_assigningGlyph) updateLook();
    });
    connect(this, &QToolButton::clicked, this, [this] { Guarded([this] { Click(); }); });
    updateLook();
}

void TSpeedButton::SetCaption(const QString& c) {
    m_caption = c;
    updateLook();
}

void TSpeedButton::assignGlyph(QObject* bitmap) {
    // The caller redraws once the strip and its count are both set; the picture's own
    // change notice would draw the button in between for nothing.
    m_assigningGlyph = true;
    // The guard clears the flag even if Assign throws.
    const auto done = qScopeGuard([this] { m_assigningGlyph = false; });
    if (!bitmap) m_glyph->Clear();
    else m_glyph->Assign(bitmap);
}

void TSpeedButton::SetGlyph(QObject* bitmap) {
    assignGlyph(bitmap);
    m_numGlyphs = GlyphCount(m_glyph);
    updateLook();
}

void TSpeedButton::SetNumGlyphs(int n) {
    m_numGlyphs = std::clamp(n, 1, 4);
    updateLook();
}

void TSpeedButton::SetGlyphStrip(QObject* bitmap, int numGlyphs) {
    assignGlyph(bitmap);
    m_numGlyphs = std::clamp(numGlyphs, 1, 4);
    updateLook();
}

void TSpeedButton::SetLayout(TButtonLayout l) {
    m_layout = l;
    updateLook();
}

void TSpeedButton::updateLook() {
    const QIcon icon = GlyphIcon(m_glyph, m_numGlyphs);
    setIcon(icon);
    if (!icon.isNull()) setIconSize(QSize(m_glyph->Width() / std::max(1, m_numGlyphs), m_glyph->Height()));
    setText(m_caption);
    // No icon gives text only; an icon without a caption gives icon only. With both, text goes
    // under the icon for top and bottom layouts and beside it otherwise.
    if (icon.isNull()) setToolButtonStyle(Qt::ToolButtonTextOnly);
    else if (m_caption.isEmpty()) setToolButtonStyle(Qt::ToolButtonIconOnly);
    else setToolButtonStyle(m_layout == blGlyphTop || m_layout == blGlyphBottom ? Qt::ToolButtonTextUnderIcon
                                                                                  : Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::SetGroupIndex(int g) {
    // A negative index counts as 0, which makes the button ordinary and not checkable.
    m_groupIndex = std::max(0, g);
    setCheckable(m_groupIndex > 0);
    // m_down is kept while ungrouped, so joining a group shows the remembered state.
    if (m_groupIndex > 0) setChecked(m_down);
}

void TSpeedButton::SetDown(bool d) {
    m_down = d;
    // Outside a group only the flag is stored, and the button's checked state is left alone.
    if (m_groupIndex == 0) return;
    setChecked(d);
    if (!d) return;
    // Going down raises each other speed button with the same group index among this parent's
    // child controls. Buttons under other parents are not touched.
    if (WinControl* p = ParentControl()) {
        for (Control* c : p->ChildControls()) {
            auto* other = dynamic_cast<TSpeedButton*>(c);
            if (other && other != this && other->m_groupIndex == m_groupIndex) {
                other->m_down = false;
                other->setChecked(false);
            }
        }
    }
}

// Replaces QToolButton's plain toggle. A down button in a group comes up only with AllowAllUp.
// Pressing an up button goes through SetDown, which raises the rest. Ungrouped buttons do nothing
// here.
void TSpeedButton::nextCheckState() {
    if (m_groupIndex == 0) return;
    if (isChecked()) {
        if (m_allowAllUp) SetDown(false);
    } else {
        SetDown(true);
    }
}
