#include "plugin/controls/gspdbtn.h"

#include "libs/velbry/velbry.h"
#include "plugin/controls/glyphs.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"

#include <QImage>

using namespace qlrp::vcl;

namespace qlrp::controls {

QObject* LookupTarget(QObject* control) {
    if (!control) return nullptr;
    for (Component* c = AsComponent(control); c; c = AsComponent(c->Owner())) {
        if (auto* form = qobject_cast<TForm*>(c->Owner())) return form;
    }
    return GetParentForm(control);
}

bool SendLookupRequest(QObject* control) {
    QObject* target = LookupTarget(control);
    if (!target) return false;
    SendMessage(target, WM_F2LOOKUP, control, 0);
    return true;
}

void ErrorBox(const QString& text) { MessageDlg(text, mtError, mbOK); }

QList<QObject*> ParentPeers(QWidget* parent) {
    QList<QObject*> peers;
    if (!parent) return peers;
    if (Component* pc = AsComponent(parent)) {
        for (int i = 0; i < pc->ComponentCount(); ++i) peers.append(pc->Components(i));
    }
    for (QObject* child : parent->children()) peers.append(child);
    return peers;
}

}  // namespace qlrp::controls

TGSpeedButton::TGSpeedButton(QObject* owner) : TSpeedButton(owner) {}

void TGSpeedButton::SetGlyphIndex(int index) {
    if (index == m_glyphIndex) return;
    m_glyphIndex = index;
    // The number stands in for a picture the library does not have; a button that gets
    // its picture never shows it (every caption change lays the button out again).
    const QString number = QString::number(index);
    try {
        // A negative number is no picture either; it clears like 0 instead of leaving
        // the last picture beside a number that does not belong to it.
        if (index <= 0 || index > GetMaxBmpID()) {
            SetCaption(number);
            setGlyphOnce(nullptr);
            return;
        }
        const QImage picture = qlrp::controls::LibraryPicture(index);
        if (picture.isNull() || picture.height() <= 0) {
            SetCaption(number);
            return;
        }
        TBitmap bmp;
        bmp.SetImage(picture);
        if (!GetCaption().isEmpty()) SetCaption(QString());
        setGlyphOnce(&bmp);
        // Every look change redraws the whole strip: only a count that differs from
        // the one the picture gave is written.
        const int count = std::clamp(picture.width() / picture.height(), 1, 4);
        if (GetNumGlyphs() != count) SetNumGlyphs(count);
    } catch (...) {
        SetCaption(number);
        qlrp::controls::ErrorBox(QStringLiteral("读取 BMP 发生错误"));
    }
}

void TGSpeedButton::setGlyphOnce(QObject* bitmap) {
    // Setting the glyph redraws the button itself; the picture's own change notice
    // would redraw it a second time for nothing.
    const QSignalBlocker quiet(Glyph());
    SetGlyph(bitmap);
}

TF2Button::TF2Button(QObject* owner) : TGSpeedButton(owner) {
    SetFlat(true);
    SetGlyphIndex(8);
}

void TF2Button::SetAutoAlign(bool value) {
    m_autoAlign = value;
    Align();
}

void TF2Button::SetGap(int gap) {
    gap = std::clamp(gap, 0, 255);
    if (gap == m_gap) return;
    m_gap = gap;
    Align();
}

void TF2Button::SetF2Control(QObject* control) {
    auto* edit = qobject_cast<QWidget*>(control);
    if (edit && edit == m_f2Control) return;
    if (edit) {
        for (QObject* o : qlrp::controls::ParentPeers(GetParent())) {
            auto* other = qobject_cast<TF2Button*>(o);
            if (other && other != this && other->GetF2Control() == edit) {
                qlrp::controls::ErrorBox(QStringLiteral("不能同时有两个 F2Button 指到同一个 Edit."));
                return;
            }
        }
    }
    m_f2Control = edit;
    if (edit) Align();
}

void TF2Button::Align() {
    if (!m_autoAlign || !m_f2Control) return;
    Control* c = AsControl(m_f2Control);
    const QRect r = c ? c->BoundsRect() : m_f2Control->geometry();
    SetBounds(r.left() + r.width() + m_gap, r.top(), r.height(), r.height());
}

void TF2Button::Click() {
    QPointer<TF2Button> self(this);
    TGSpeedButton::Click();
    if (!self || !m_f2Control || !m_f2Control->isEnabled()) return;
    QPointer<QWidget> edit = m_f2Control;
    Control* c = AsControl(edit);
    if (c) {
        if (c->CanFocus()) c->SetFocus();
        if (!edit || !c->Focused()) return;
    } else {
        edit->setFocus(Qt::OtherFocusReason);
        if (!edit->hasFocus()) return;
    }
    qlrp::controls::SendLookupRequest(edit);
}
