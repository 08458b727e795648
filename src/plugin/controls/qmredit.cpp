/*
 * EditAttachments gives an edit a caption label at construction and, when asked, a flat lookup
 * button. Both parts are owned by the edit but parented to the edit's parent, so they sit beside
 * it. The implementation macro sends each edit class's bounds, enabled, visible, Loaded and
 * parent, move and resize events to Place and the Follow methods, so the parts track the edit. The
 * button's click runs OnDialog when the edit has a handler; otherwise it focuses the edit and
 * sends the lookup request. Plain and data-aware edits share this wiring, and the button variants
 * only add CreateButton in their constructors.
 */
#include "plugin/controls/qmredit.h"

#include <QEvent>

using namespace qlrp::vcl;

namespace qlrp::controls {

EditAttachments::EditAttachments(TCustomEdit* edit) : m_edit(edit) {
    // The label starts unparented with an empty caption. FollowParent later moves it onto the
    // edit's parent, either when the edit's parent changes or when CreateButton runs.
    auto* label = new TLabel(edit);
    label->SetName(QStringLiteral("EditLabel"));
    label->SetCaption(QString());
    label->SetFocusControl(edit);
    m_label = label;
}

void EditAttachments::CreateButton() {
    // The button takes the stored m_glyphIndex, which is 8 unless changed earlier. The clicked
    // connection uses the edit as its context; this object lives inside the edit as m_parts, so
    // the lambda cannot outlive it.
    auto* button = new TGSpeedButton(m_edit);
    button->SetName(QStringLiteral("F2Button"));
    button->SetFlat(true);
    button->SetGlyphIndex(m_glyphIndex);
    QObject::connect(button, &QToolButton::clicked, m_edit, [this] { Guarded([this] { ButtonClicked(); }); });
    m_button = button;
    FollowParent();
}

QString EditAttachments::Caption() const { return m_label ? m_label->GetCaption() : QString(); }

void EditAttachments::SetCaption(const QString& caption) {
    // Once the label has been deleted, the caption is dropped and Caption() returns an empty
    // string.
    if (!m_label) return;
    m_label->SetCaption(caption);
    Place();
}

void EditAttachments::SetPosition(TLabelPosition p) {
    m_position = p;
    Place();
}

void EditAttachments::SetSpacing(int spacing) {
    // A negative label spacing is ignored, while SetButtonSpacing accepts any value.
    if (spacing < 0) return;
    m_spacing = spacing;
    Place();
}

void EditAttachments::SetButtonSpacing(int spacing) {
    m_buttonSpacing = spacing;
    Place();
}

void EditAttachments::SetGlyphIndex(int index) {
    // The glyph is stored even when no button exists yet, so a later CreateButton uses it.
    m_glyphIndex = index;
    if (m_button) m_button->SetGlyphIndex(index);
}

QString EditAttachments::ButtonHint() const { return m_button ? m_button->GetHint() : QString(); }

void EditAttachments::SetButtonHint(const QString& hint) {
    // Without a button the hint is dropped, and ButtonHint() returns an empty string.
    if (m_button) m_button->SetHint(hint);
}

// Places the parts using the edit's geometry, which is in its parent's coordinates, so the parts
// must share that parent. Example: an edit at (100,50) sized 120x21 with a 40x13 label, lpLeft and
// spacing 4 puts the label at (56,54). A button spacing of 2 puts a 21x21 button at (222,50).
// lpAbove and lpBelow keep the label's left edge at the edit's left edge.
void EditAttachments::Place() {
    const QRect e = m_edit->geometry();
    if (m_label) {
        const int lw = m_label->GetWidth();
        const int lh = m_label->GetHeight();
        int left = e.left();
        int top = e.top();
        switch (m_position) {
        case lpAbove: top = e.top() - lh - m_spacing; break;
        case lpBelow: top = e.top() + e.height() + m_spacing; break;
        case lpLeft:
            left = e.left() - lw - m_spacing;
            top = e.top() + (e.height() - lh) / 2;
            break;
        case lpRight:
            left = e.left() + e.width() + m_spacing;
            top = e.top() + (e.height() - lh) / 2;
            break;
        }
        m_label->SetBounds(left, top, lw, lh);
    }
    if (m_button) m_button->SetBounds(e.left() + e.width() + m_buttonSpacing, e.top(), e.height(), e.height());
}

void EditAttachments::FollowParent() {
    QWidget* parent = m_edit->parentWidget();
    // Parts already deleted are skipped, and only parts on a different parent are moved, through
    // their Control interface.
    for (QWidget* part : {static_cast<QWidget*>(m_label.data()), static_cast<QWidget*>(m_button.data())}) {
        if (!part || part->parentWidget() == parent) continue;
        if (Control* c = AsControl(part)) c->SetParent(parent);
    }
    Place();
}

void EditAttachments::FollowEnabled(bool enabled) {
    if (m_label) m_label->SetEnabled(enabled);
    if (m_button) m_button->SetEnabled(enabled);
}

void EditAttachments::FollowVisible(bool visible) {
    if (m_label) m_label->SetVisible(visible);
    if (m_button) m_button->SetVisible(visible);
}

void EditAttachments::ButtonClicked() {
    // The guarded copy is tested after SetFocus because focus handlers may destroy the edit.
    // OnDialog runs with no arguments and without moving focus.
    QPointer<TCustomEdit> edit(m_edit);
    if (m_edit->Event("OnDialog")) {
        VariantList none;
        m_edit->Fire("OnDialog", none);
        return;
    }
    if (m_edit->CanFocus()) m_edit->SetFocus();
    // The request goes out only when the edit really holds the focus, so an edit that cannot take
    // focus sends none.
    if (edit && m_edit->Focused()) SendLookupRequest(m_edit);
}

}  // namespace qlrp::controls

// Each override calls the base first so that Place reads the edit's new geometry. Loaded lets the
// label size itself to its loaded caption before placing it. event() re-parents the parts on
// ParentChange and follows Move and Resize events that happen without SetBounds.
#define QM_LABELED_EDIT_IMPLEMENTATION(Class, Base)                                  \
    void Class::SetBounds(int left, int top, int width, int height) {                \
        Base::SetBounds(left, top, width, height);                                   \
        m_parts.Place();                                                             \
    }                                                                                \
    void Class::SetEnabled(bool enabled) {                                           \
        Base::SetEnabled(enabled);                                                   \
        m_parts.FollowEnabled(enabled);                                              \
    }                                                                                \
    void Class::SetVisible(bool visible) {                                           \
        Base::SetVisible(visible);                                                   \
        m_parts.FollowVisible(visible);                                              \
    }                                                                                \
    void Class::Loaded() {                                                           \
        Base::Loaded();                                                              \
        if (TLabel* l = m_parts.Label()) l->AdjustBounds();                          \
        m_parts.Place();                                                             \
    }                                                                                \
    bool Class::event(QEvent* e) {                                                   \
        const bool r = Base::event(e);                                               \
        if (e->type() == QEvent::ParentChange) m_parts.FollowParent();               \
        else if (e->type() == QEvent::Move || e->type() == QEvent::Resize) m_parts.Place(); \
        return r;                                                                    \
    }

TQmEdit::TQmEdit(QObject* owner) : TEdit(owner), m_parts(this) {}
QM_LABELED_EDIT_IMPLEMENTATION(TQmEdit, TEdit)

TQmBtnEdit::TQmBtnEdit(QObject* owner) : TQmEdit(owner) { m_parts.CreateButton(); }

#ifndef QLRP_EARLIER_EDITION
// This class derives from TEdit rather than TQmEdit, so it expands the macros again instead of
// inheriting them.
TQmDBEdit::TQmDBEdit(QObject* owner) : TEdit(owner), m_parts(this) {}
QM_LABELED_EDIT_IMPLEMENTATION(TQmDBEdit, TEdit)

TQmBtnDBEdit::TQmBtnDBEdit(QObject* owner) : TQmDBEdit(owner) { m_parts.CreateButton(); }
#endif
