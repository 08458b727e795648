/*
 * Attaches a TLabel to a widget and keeps it beside it. Each setter stores its value and then
 * calls Place. When AutoAlign is on, Place first refreshes the caption from the control's database
 * field (with AutoCaption) and then moves the label to the chosen side, Gap pixels away.
 * SetFocusControl refuses a control that another TDBLabel among the parent's components and
 * children already holds.
 */
#include "plugin/controls/dblabel.h"

#include "plugin/controls/gspdbtn.h"
#include "vcl/propbyname.h"

using namespace qlrp::vcl;
using namespace qlrp::controls;

TDBLabel::TDBLabel(QObject* owner) : TLabel(owner) { SetCaption(QStringLiteral("挂靠标签")); }

void TDBLabel::SetAutoAlign(bool v) {
    m_autoAlign = v;
    Place();
}

void TDBLabel::SetAutoCaption(bool v) {
    m_autoCaption = v;
    Place();
}

void TDBLabel::SetGap(int gap) {
    // Out-of-range gaps are clamped, not refused: 300 becomes 255 and -5 becomes 0.
    m_gap = std::clamp(gap, 0, 255);
    Place();
}

void TDBLabel::SetPos(TPos pos) {
    m_pos = pos;
    Place();
}

void TDBLabel::SetFocusControl(QObject* control) {
    // Anything that is not a widget casts to null and clears the control as null does; the
    // duplicate check is skipped then, and also when the control is unchanged.
    auto* target = qobject_cast<QWidget*>(control);
    if (target && target != TLabel::GetFocusControl()) {
        for (QObject* o : qlrp::controls::ParentPeers(GetParent())) {
            auto* other = qobject_cast<TDBLabel*>(o);
            if (other && other != this && other->GetFocusControl() == target) {
                ErrorBox(QStringLiteral("不能同时有两个 DBLabel 指到同一个 Control."));
                return;
            }
        }
    }
    TLabel::SetFocusControl(target);
    Place();
}

void TDBLabel::fetchCaption() {
    // The display label of the control's field: DataSource.DataSet, then the field the
    // control's DataField names. Controls without these keep the caption as it is.
    QObject* control = GetFocusControl();
    QObject* dataSet = qlrp::GetObjectPropByName(control, QStringLiteral("DataSource.DataSet"));
    if (!dataSet) return;
    const QString field = qlrp::GetStrPropByName(control, QStringLiteral("DataField"));
    QObject* f = nullptr;
    if (!QMetaObject::invokeMethod(dataSet, "FieldByName", Q_RETURN_ARG(QObject*, f), Q_ARG(QString, field)) || !f)
        return;
    const QVariant label = f->property("DisplayLabel");
    if (label.isValid()) SetCaption(label.toString());
}

void TDBLabel::Place() {
    QObject* control = GetFocusControl();
    if (!control || !m_autoAlign) return;
    // The caption is fetched before the width and height are read, so the size used below is the
    // one after any caption change.
    if (m_autoCaption) fetchCaption();
    auto* w = qobject_cast<QWidget*>(control);
    if (!w) return;
    Control* c = AsControl(w);
    const QRect r = c ? c->BoundsRect() : w->geometry();
    const int lw = GetWidth();
    const int lh = GetHeight();
    int left = r.left();
    int top = r.top();
    switch (m_pos) {
    case psTop:
        // Above or below, the label keeps the control's left edge; left and top never go below 0,
        // so a control at the parent's edge cannot push the label off it.
        top = std::max(0, r.top() - lh - m_gap);
        break;
    case psBottom:
        top = std::max(0, r.top() + r.height() + m_gap);
        break;
    case psLeft:
    case psRight:
        // Example: a control at (100, 50) sized 120 x 21, a label 60 x 13 and a gap of 4 with
        // psLeft give left = 100 - 60 - 4 = 36 and top = 50 + 10 - 6 = 54, centred by integer
        // halves.
        left = m_pos == psLeft ? r.left() - lw - m_gap : r.left() + r.width() + m_gap;
        left = std::max(0, left);
        top = lh == r.height() ? r.top() : std::max(0, r.top() + r.height() / 2 - lh / 2);
        break;
    }
    SetBounds(left, top, lw, lh);
}
