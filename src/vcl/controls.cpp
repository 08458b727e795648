/*
 * Implements the control layer that ties each component to its Qt widget. A control's parent is
 * the nearest control among its widget's ancestors, and the child lists are read from the widget
 * tree rather than stored. Bound changes go through SetBounds, which asks the parent WinControl to
 * Realign: that method places aligned children edge by edge, then anchored ones, through
 * SetAutoBounds. Font and colour can follow the parent's: they are copied down, written to the
 * widget only where they differ, and pushed on to children by ParentLooksChanged. Key and mouse
 * input is fired as named events whose handlers may change the key. Tab order sorts by a
 * per-control key, then by creation sequence.
 */
#include "vcl/controls.h"

#include "vcl/forms.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <atomic>

namespace qlrp::vcl {

namespace {
// Each WinControl takes the next value at construction, so controls sharing a tab-order key (such
// as the unplaced one) sort in creation order.
std::atomic<qint64> g_sequence{0};

// Realign uses this to lay nothing out while the outermost owner is still loading.
bool rootIsLoading(const QObject* o) {
    const Component* c = AsComponent(RootOwner(o));
    return c && c->IsLoading();
}
}  // namespace

// nullptr for any object that is not a component; otherwise whatever the component reports as its
// control part.
Control* AsControl(const QObject* object) {
    Component* c = AsComponent(object);
    return c ? c->ControlPart() : nullptr;
}
WinControl* AsWinControl(const QObject* object) {
    Component* c = AsComponent(object);
    return c ? c->WinControlPart() : nullptr;
}

// Starts at the widget itself, so a control's own widget maps to itself; an inner widget such as a
// viewport maps to the nearest control above it.
Control* FindControl(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (Control* c = AsControl(w)) return c;
    }
    return nullptr;
}

// A widget walks every ancestor up to the top and keeps the last TForm that is a component, which
// is the outermost one. A non-widget follows its owners instead and returns the first TForm,
// giving up at the first object that is not a component.
TForm* GetParentForm(const QObject* control) {
    TForm* form = nullptr;
    const QWidget* w = qobject_cast<const QWidget*>(control);
    if (!w) {
        // A component without a window: its owner's form.
        for (QObject* o = const_cast<QObject*>(control); o; o = AsComponent(o) ? AsComponent(o)->Owner() : nullptr) {
            if (auto* f = qobject_cast<TForm*>(o)) return f;
            if (!AsComponent(o)) break;
        }
        return nullptr;
    }
    for (; w; w = w->parentWidget()) {
        if (auto* f = qobject_cast<TForm*>(const_cast<QWidget*>(w))) {
            if (AsComponent(f)) form = f;
        }
    }
    return form;
}

// ---- Control ----------------------------------------------------------------------------

Control::Control(QWidget* self, QObject* owner) : Component(self, owner), m_widget(self) {
    EnsureEventHub();
    // Parented to the widget, so Qt deletes the font along with it.
    m_font = new TFont(self);
    // Controls almost always end up inside their owner, whose font they then take: starting
    // with it spares every new control a font change (and its children theirs) when it is
    // placed. Nothing is applied yet; placing the control does that.
    if (const Control* o = AsControl(owner)) m_font->Assign(o->Font());
    // Every change of the font reaches onFontChanged, including changes made by Assign while the
    // font is copied from the parent.
    QObject::connect(m_font, &TFont::Changed, self, [this] { onFontChanged(); });
}

Control::~Control() {
    // Nothing to undo: the widget goes with its Qt parent, the parent's lists are
    // computed from the widget tree.
}

// Plain Qt widgets in between, such as a container's inner widget, are skipped.
QWidget* Control::GetParent() const {
    for (QWidget* w = m_widget->parentWidget(); w; w = w->parentWidget()) {
        if (AsControl(w)) return w;
    }
    return nullptr;
}

// nullptr when the nearest control above is not a windowed one.
WinControl* Control::ParentControl() const { return AsWinControl(GetParent()); }

// Re-setting the current parent does nothing, so it does not cause a second ParentChanged cascade.
// The old parent is realigned after the move because it lost a child; the new parent is realigned
// through ParentChanged.
void Control::SetParent(QWidget* parent) {
    if (parent == m_widget) return;
    if (parent && parent == GetParent()) return;
    WinControl* old = ParentControl();
    m_widget->setParent(parent);
    ParentChanged();
    if (old && old != ParentControl()) old->Realign();
}

// Gives false and leaves the widget where it is when the parent is not a windowed control; nullptr
// detaches the control.
bool Control::SetParentComponent(QObject* parent) {
    if (!parent) {
        SetParent(nullptr);
        return true;
    }
    WinControl* p = AsWinControl(parent);
    if (!p) return false;
    SetParent(p->widget());
    return true;
}

void Control::ParentChanged() {
    // The moved control gets the unplaced key, so it sorts after the placed siblings.
    if (auto* w = AsWinControl(m_widget)) w->setTabOrderKey(0x3fffffff);
    // The parent's values are taken before ApplyFontAndColor, which does nothing until the control
    // has a parent.
    if (m_parentFont) ParentFontChanged();
    if (m_parentColor) ParentColorChanged();
    ApplyFontAndColor();
    ApplyVisibility();
    // The anchor origin is recorded against the new parent's size.
    UpdateAnchorOrigin();
    RequestParentRealign();
}

int Control::GetLeft() const { return m_widget->x(); }
int Control::GetTop() const { return m_widget->y(); }
int Control::GetWidth() const { return m_widget->width(); }
int Control::GetHeight() const { return m_widget->height(); }

void Control::SetBounds(int left, int top, int width, int height) {
    // Coordinates far outside any screen come from faulty descriptions; keep them sane.
    constexpr int kLimit = 100000;
    // Values are clamped: a width of -5 becomes 0, and a left of 250000 becomes 100000.
    left = std::clamp(left, -kLimit, kLimit);
    top = std::clamp(top, -kLimit, kLimit);
    width = std::clamp(width, 0, kLimit);
    height = std::clamp(height, 0, kLimit);
    const QRect old = m_widget->geometry();
    m_widget->setGeometry(left, top, width, height);
    // A hidden widget hears of its new size only when shown; the children are laid out
    // now, as the original does.
    if (old.size() != m_widget->size() && !m_widget->isVisible()) {
        if (auto* w = AsWinControl(m_widget)) w->SizeChanged();
    }
    // Only designed bounds become the anchor origin; bounds set by alignment or anchors leave it
    // unchanged.
    if (!m_autoBounds) UpdateAnchorOrigin();
    // Only aligned controls, or anchored ones other than the default left and top, affect the
    // parent's layout. The nested call back from Realign returns at its reentry guard.
    if (old != m_widget->geometry() && (m_align != alNone || m_anchors != (TAnchors(akLeft) | akTop)))
        RequestParentRealign();
}

void Control::SetAutoBounds(const QRect& r) {
    m_autoBounds = true;
    SetBounds(r.x(), r.y(), r.width(), r.height());
    m_autoBounds = false;
}

void Control::SetAlign(TAlign align) {
    if (align == m_align) return;
    m_align = align;
    RequestParentRealign();
}

// The current bounds and parent size become the origin that later parent resizes are measured
// from.
void Control::SetAnchors(TAnchors anchors) {
    m_anchors = anchors;
    UpdateAnchorOrigin();
}

void Control::UpdateAnchorOrigin() {
    m_anchorRect = m_widget->geometry();
    // With no parent the size stays invalid, which makes ApplyAnchors do nothing.
    if (QWidget* p = m_widget->parentWidget()) m_anchorParentSize = p->size();
    else m_anchorParentSize = QSize();
}

// Example: the origin is x=10, w=50 in a parent 200 wide, and the parent grows to 260 (dw=60).
// Left and right anchors give w=110; right only gives x=70; neither gives x=40, which keeps the
// control centred.
void Control::ApplyAnchors() {
    // Realign places aligned controls, and the default anchors keep the position as it is.
    if (m_align != alNone || m_anchors == (TAnchors(akLeft) | akTop)) return;
    QWidget* p = m_widget->parentWidget();
    if (!p || !m_anchorParentSize.isValid()) return;
    const int dw = p->width() - m_anchorParentSize.width();
    const int dh = p->height() - m_anchorParentSize.height();
    QRect r = m_anchorRect;
    if (m_anchors.testFlag(akRight)) {
        if (m_anchors.testFlag(akLeft)) r.setWidth(std::max(0, m_anchorRect.width() + dw));
        else r.moveLeft(m_anchorRect.left() + dw);
    } else if (!m_anchors.testFlag(akLeft)) {
        r.moveLeft(m_anchorRect.left() + dw / 2);
    }
    if (m_anchors.testFlag(akBottom)) {
        if (m_anchors.testFlag(akTop)) r.setHeight(std::max(0, m_anchorRect.height() + dh));
        else r.moveTop(m_anchorRect.top() + dh);
    } else if (!m_anchors.testFlag(akTop)) {
        r.moveTop(m_anchorRect.top() + dh / 2);
    }
    if (r != m_widget->geometry()) SetAutoBounds(r);
}

void Control::RequestParentRealign() {
    if (WinControl* p = ParentControl()) p->Realign();
}

// Reads the control's own flag, which Qt sets on explicit disabling. A control inside a disabled
// parent still reports true.
bool Control::GetEnabled() const { return !m_widget->testAttribute(Qt::WA_ForceDisabled); }

void Control::SetEnabled(bool enabled) { m_widget->setEnabled(enabled); }

void Control::SetVisible(bool visible) {
    // Returns early only when the flag is unchanged and Qt's hidden state already matches it.
    if (visible == m_visible && (m_widget->isHidden() != visible)) return;
    m_visible = visible;
    ApplyVisibility();
    VisibleChanged();
    // Showing or hiding an aligned control frees or takes room in the parent, so the parent is
    // realigned.
    if (m_align != alNone) RequestParentRealign();
}

void Control::ApplyVisibility() {
    // A control without a parent stays out of sight whatever its flag says. A visible one
    // that Qt does not hide shows with its parent; telling Qt again costs a visit of the
    // widget's state for nothing.
    if (!m_widget->parentWidget()) return;
    if (m_visible && !m_widget->isHidden()) return;
    m_widget->setVisible(m_visible);
}

// True only while the widget and all its ancestors are shown.
bool Control::Showing() const { return m_widget->isVisible(); }

void Control::SetHint(const QString& hint) {
    m_hint = hint;
    // The tooltip shows only the short part of the hint; the full text stays in m_hint.
    m_widget->setToolTip(GetShortHint(hint));
}

// Follows the chain of parents for as long as each one follows its own parent.
bool Control::GetShowHint() const {
    if (m_parentShowHint) {
        if (Control* p = ParentControl()) return p->GetShowHint();
    }
    return m_showHint;
}

void Control::SetShowHint(bool show) {
    m_showHint = show;
    m_parentShowHint = false;
}

void Control::SetParentShowHint(bool value) {
    if (value == m_parentShowHint) return;
    // Turning following off keeps the value inherited so far as the control's own, so the
    // effective value does not change.
    if (!value) m_showHint = GetShowHint();
    m_parentShowHint = value;
}

void Control::SetColor(TColor color) {
    // ParentColor is turned off even when the colour stays the same.
    m_parentColor = false;
    if (color == m_color) return;
    m_color = color;
    ApplyFontAndColor();
    ParentLooksChanged();
}

void Control::SetParentColor(bool value) {
    m_parentColor = value;
    if (value) ParentColorChanged();
}

void Control::ParentColorChanged() {
    if (!m_parentColor) return;
    Control* p = ParentControl();
    // With no parent, or the same colour already set, nothing is applied and the children are not
    // notified.
    if (!p || p->GetColor() == m_color) return;
    m_color = p->GetColor();
    ApplyFontAndColor();
    ParentLooksChanged();
}

// Only direct children are told; each child's own change calls this again for its children.
void Control::ParentLooksChanged() {
    auto* w = AsWinControl(m_widget);
    if (!w) return;
    for (Control* c : w->ChildControls()) {
        // Those that follow this control take its new values. Any may have had from Qt's
        // inheritance what is its own only by coincidence, and looks again (cheap when
        // nothing differs).
        if (c->m_parentFont) c->ParentFontChanged();
        if (c->m_parentColor) c->ParentColorChanged();
        c->ApplyFontAndColor();
    }
}

QObject* Control::GetFont() const { return m_font; }

void Control::SetFont(QObject* font) {
    // The control keeps its own font object and hands the given one to Assign; nullptr is ignored.
    if (font) m_font->Assign(font);
}

void Control::SetParentFont(bool value) {
    m_parentFont = value;
    if (value) ParentFontChanged();
}

void Control::ParentFontChanged() {
    if (!m_parentFont) return;
    Control* p = ParentControl();
    if (!p) return;
    // The flag is set around Assign so that onFontChanged, run from the Changed signal, keeps
    // ParentFont on.
    m_fontFromParent = true;
    m_font->Assign(p->Font());
    m_fontFromParent = false;
}

void Control::onFontChanged() {
    // Any other font change, made through SetFont or by editing Font directly, stops the control
    // following its parent's font.
    if (!m_fontFromParent) m_parentFont = false;
    ApplyFontAndColor();
    FontChanged();
    ParentLooksChanged();
}

void Control::ApplyFontAndColor() {
    // Qt hands a widget its parent's font and palette by itself. Setting them again costs
    // a resolve and a change event down the whole subtree, so a widget that already
    // shows what its control wants is left alone, whether the values are its own or
    // inherited. A control with values of its own that merely equal the inherited ones
    // is checked again whenever its parent changes (see the callers of this).
    // A control not yet placed shows nothing; placing it applies its looks (and Qt would
    // otherwise resolve everything set now once more against the new parent).
    if (!m_widget->parentWidget() && !IsWindowControl()) return;
    const QFont font = m_font->ToQFont();
    if (font != m_widget->font()) m_widget->setFont(font);
    const QPalette& was = m_widget->palette();
    const QColor text = m_font->ToQColor();
    const QColor bg = ColorToQColor(m_color);
    const QPalette::ColorRole bgRole = BackgroundRole();
    // An invalid text colour leaves the text roles as they are, and an invalid or fully
    // transparent Color leaves the background role as it is.
    const bool setText = text.isValid();
    const bool setBg = bg.isValid() && bg.alpha() > 0;
    bool differs = false;
    // Text is compared in the Active and Inactive groups only, so disabled text keeps the style's
    // colour; the background is compared in all three groups.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        if (setText && (was.color(group, QPalette::WindowText) != text || was.color(group, QPalette::Text) != text ||
                        was.color(group, QPalette::ButtonText) != text))
            differs = true;
    }
    if (setBg) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            if (was.color(group, bgRole) != bg) differs = true;
    }
    if (differs) {
        QPalette pal = was;
        if (setText) {
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                pal.setColor(group, QPalette::WindowText, text);
                pal.setColor(group, QPalette::Text, text);
                pal.setColor(group, QPalette::ButtonText, text);
            }
        }
        if (setBg) {
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) pal.setColor(group, bgRole, bg);
        }
        m_widget->setPalette(pal);
    }
    // Auto-fill is only ever turned on here, never off.
    if (FillsBackground() && !m_widget->autoFillBackground()) m_widget->setAutoFillBackground(true);
}

void Control::SetCursor(int cursor) {
    m_cursor = cursor;
    // crDefault removes the control's own cursor so the widget uses its parent's cursor.
    if (cursor == crDefault) m_widget->unsetCursor();
    else m_widget->setCursor(cursorShape(cursor));
}

void Control::Click() { Fire("OnClick"); }

bool Control::CanFocus() const {
    return m_widget->isVisible() && m_widget->isEnabled() && m_widget->focusPolicy() != Qt::NoFocus;
}

bool Control::Focused() const {
    QWidget* f = QApplication::focusWidget();
    // Also true when focus sits in an inner widget that belongs to this control.
    return f && FindControl(f) == this;
}

void Control::SetFocus() { m_widget->setFocus(Qt::OtherFocusReason); }

void Control::Repaint() { m_widget->repaint(); }

QPoint Control::ClientToScreen(const QPoint& p) const { return m_widget->mapToGlobal(p); }
QPoint Control::ScreenToClient(const QPoint& p) const { return m_widget->mapFromGlobal(p); }

QRect Control::ClientRect() const { return m_widget->rect(); }

bool Control::WantsSpecialKey(int, TShiftState) const { return false; }

bool Control::DoKeyDown(int& key, TShiftState shift) {
    VariantList p{key, int(shift)};
    // Gives false when Fire reports false. A handler may change the key through the list; for
    // example, setting it to 0 makes the call give true, meaning the key was swallowed.
    if (!Fire("OnKeyDown", p)) return false;
    key = p.value(0).toInt();
    return key == 0;
}

bool Control::DoKeyUp(int& key, TShiftState shift) {
    VariantList p{key, int(shift)};
    if (!Fire("OnKeyUp", p)) return false;
    key = p.value(0).toInt();
    return key == 0;
}

bool Control::DoKeyPress(QString& key) {
    VariantList p{key};
    if (!Fire("OnKeyPress", p)) return false;
    // Only the first character survives; an empty result or #0 counts as swallowed.
    key = p.value(0).toString().left(1);
    return key.isEmpty() || key.at(0).unicode() == 0;
}

void Control::DoMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    VariantList p{int(button), int(shift), x, y};
    Fire("OnMouseDown", p);
}

void Control::DoMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    VariantList p{int(button), int(shift), x, y};
    Fire("OnMouseUp", p);
}

void Control::DoMouseMove(TShiftState shift, int x, int y) {
    VariantList p{int(shift), x, y};
    Fire("OnMouseMove", p);
}

void Control::DoDblClick() { Fire("OnDblClick"); }

// Values followed from the parent are taken again once loading has finished.
void Control::Loaded() {
    if (m_parentFont) ParentFontChanged();
    if (m_parentColor) ParentColorChanged();
}

// ---- WinControl -------------------------------------------------------------------------

WinControl::WinControl(QWidget* self, QObject* owner) : Control(self, owner), m_sequence(++g_sequence) {}

namespace {
// Descends through plain Qt widgets in between but stops at controls, whose own children belong to
// them, and at separate windows. Results come in Qt's child order.
void collectChildControls(const QWidget* w, QList<Control*>& out) {
    for (QObject* o : w->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child) continue;
        if (Control* c = AsControl(child)) {
            out.append(c);
        } else if (!child->isWindow()) {
            collectChildControls(child, out);
        }
    }
}
}  // namespace

QList<Control*> WinControl::ChildControls() const {
    QList<Control*> out;
    collectChildControls(widget(), out);
    return out;
}

// nullptr when out of range. Each call walks the widget tree again.
QWidget* WinControl::Controls(int index) const {
    const auto list = ChildControls();
    if (index < 0 || index >= list.size()) return nullptr;
    return list.at(index)->widget();
}

QList<WinControl*> WinControl::TabList() const {
    QList<WinControl*> out;
    for (Control* c : ChildControls()) {
        if (auto* w = dynamic_cast<WinControl*>(c)) out.append(w);
    }
    // Placed controls come first in key order. Unplaced ones, which share key 0x3fffffff, follow
    // them in creation order.
    std::stable_sort(out.begin(), out.end(), [](const WinControl* a, const WinControl* b) {
        if (a->tabOrderKey() != b->tabOrderKey()) return a->tabOrderKey() < b->tabOrderKey();
        return a->creationSequence() < b->creationSequence();
    });
    return out;
}

// Depth first: each windowed child is followed by everything below it before its next sibling.
void WinControl::GetTabOrderList(QList<WinControl*>& out) const {
    for (WinControl* w : TabList()) {
        out.append(w);
        w->GetTabOrderList(out);
    }
}

int WinControl::GetTabOrder() const {
    WinControl* p = ParentControl();
    if (!p) return -1;
    return int(p->TabList().indexOf(const_cast<WinControl*>(this)));
}

void WinControl::SetTabOrder(int order) {
    WinControl* p = ParentControl();
    if (!p) {
        m_tabOrder = std::max(0, order);
        return;
    }
    // Example: the list is [A,B,C] and C is set to 0, which gives [C,A,B] with keys 0,1,2. An
    // order past the end puts the control last.
    QList<WinControl*> list = p->TabList();
    list.removeAll(this);
    list.insert(std::clamp(order, 0, int(list.size())), this);
    for (int i = 0; i < list.size(); ++i) list[i]->setTabOrderKey(i);
}

// True for this control itself as well.
bool WinControl::ContainsControl(const Control* control) const {
    for (const Control* c = control; c; c = c->ParentControl()) {
        if (c == this) return true;
    }
    return false;
}

void WinControl::Realign() {
    // The guard stops reentry, since placing children calls RequestParentRealign back here.
    // Nothing is laid out while destroying or loading.
    if (m_aligning || IsDestroying() || rootIsLoading(widget())) return;
    m_aligning = true;
    QRect r = AlignRect();
    const QList<Control*> children = ChildControls();
    auto pick = [&](TAlign a) {
        QList<Control*> list;
        for (Control* c : children) {
            if (c->GetAlign() == a && c->GetVisible()) list.append(c);
        }
        // Top ones are sorted by their top edge and bottom ones by their bottom edge, lowest
        // first, so each stacks inward from its own edge in its current order.
        std::stable_sort(list.begin(), list.end(), [a](Control* x, Control* y) {
            switch (a) {
            case alTop: return x->GetTop() < y->GetTop();
            case alBottom: return x->GetTop() + x->GetHeight() > y->GetTop() + y->GetHeight();
            case alLeft: return x->GetLeft() < y->GetLeft();
            case alRight: return x->GetLeft() + x->GetWidth() > y->GetLeft() + y->GetWidth();
            default: return false;
            }
        });
        return list;
    };
    // Example: AlignRect is 200x100. A top control of height 20 goes to y=0, a bottom one of
    // height 10 to y=90, and a left one of width 30 gets y=20, h=70. The client control gets x=30,
    // y=20, 170x70.
    for (Control* c : pick(alTop)) {
        const int h = c->GetHeight();
        c->SetAutoBounds(QRect(r.left(), r.top(), r.width(), h));
        r.setTop(r.top() + h);
    }
    for (Control* c : pick(alBottom)) {
        const int h = c->GetHeight();
        c->SetAutoBounds(QRect(r.left(), r.bottom() + 1 - h, r.width(), h));
        r.setBottom(r.bottom() - h);
    }
    for (Control* c : pick(alLeft)) {
        const int w = c->GetWidth();
        c->SetAutoBounds(QRect(r.left(), r.top(), w, std::max(0, r.height())));
        r.setLeft(r.left() + w);
    }
    for (Control* c : pick(alRight)) {
        const int w = c->GetWidth();
        c->SetAutoBounds(QRect(r.right() + 1 - w, r.top(), w, std::max(0, r.height())));
        r.setRight(r.right() - w);
    }
    for (Control* c : pick(alClient)) {
        c->SetAutoBounds(QRect(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height())));
    }
    // Anchors are applied after alignment to every child; aligned ones return at once.
    for (Control* c : children) c->ApplyAnchors();
    m_aligning = false;
}

void WinControl::Resized() { Realign(); }

void WinControl::SizeChanged() {
    const QSize now = widget()->size();
    // m_laidOutSize starts at -1x-1, so the first call always lays out.
    if (now == m_laidOutSize && !IsWindowControl()) return;
    m_laidOutSize = now;
    Resized();
}

void WinControl::DoEnter() { Fire("OnEnter"); }
void WinControl::DoExit() { Fire("OnExit"); }

void WinControl::Loaded() {
    Control::Loaded();
    // The children's bounds are laid out only after the font and colour taken from the parent.
    Realign();
}

}  // namespace qlrp::vcl

using namespace qlrp::vcl;

// ---- Self-drawn controls ------------------------------------------------------------------------

TCustomControl::TCustomControl(QObject* owner) : QWidget(nullptr), WinControl(this, owner) {
    // Defaults are a tab stop, strong focus and 100x40 bounds; descendants can change them.
    SetTabStop(true);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(0, 0, 100, 40);
}

void TCustomControl::SetCaption(const QString& caption) {
    m_caption = caption;
    // update() only schedules a repaint, so the new caption appears on the next paint.
    update();
}

void TCustomControl::Paint(QPainter& canvas) {
    const QColor bg = qlrp::vcl::ColorToQColor(GetColor());
    // An invalid Color paints nothing, so what is behind the control shows through.
    if (bg.isValid()) canvas.fillRect(rect(), bg);
}

void TCustomControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An exception thrown in Paint goes to the exception handler instead of through Qt's event
    // dispatch.
    qlrp::vcl::Guarded([&] { Paint(p); });
}

TGraphicControl::TGraphicControl(QObject* owner) : QWidget(nullptr), Control(this, owner) {
    setFocusPolicy(Qt::NoFocus);
    // Graphic controls take no focus and follow their parent's colour by default.
    SetParentColor(true);
    setGeometry(0, 0, 100, 40);
}

void TGraphicControl::SetCaption(const QString& caption) {
    m_caption = caption;
    update();
}

// Draws nothing by default; descendants draw everything themselves.
void TGraphicControl::Paint(QPainter&) {}

void TGraphicControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    qlrp::vcl::Guarded([&] { Paint(p); });
}
