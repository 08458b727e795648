/*
 * Builds the navigator's ten tool buttons, keeps their tooltips in step with the Hints list, and
 * lays out the visible ones side by side across the bar's width. A click on a shown button becomes
 * the navigator's OnClick with that button's number. Hidden buttons and out-of-range numbers fire
 * nothing. Changes to visibility and to size both go through arrange, which hides and places the
 * buttons in one pass.
 */
#include "vcl/dbctrls.h"

#include "vcl/classes.h"

#include <QToolButton>

using namespace qlrp::vcl;
using qlrp::VariantList;

namespace {

// The standard hints and faces, button by button.
const char* const kDefaultHints[TDBNavigator::ButtonCount] = {
    "First record", "Prior record", "Next record", "Last record", "Insert record",
    "Delete record", "Edit record", "Post edit", "Cancel edit", "Refresh data"};
const char16_t* const kFaces[TDBNavigator::ButtonCount] = {u"|◀", u"◀", u"▶", u"▶|", u"+", u"−", u"▲", u"✓", u"✕", u"↻"};

}  // namespace

TDBNavigator::TDBNavigator(QObject* owner) : QWidget(nullptr), WinControl(this, owner), m_hints(new TStringList(this)) {
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf16(kFaces[i]));
        b->setFocusPolicy(Qt::NoFocus);
        // Each lambda captures its own index, so OnClick reports which button was pressed rather
        // than the bar as a whole.
        connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(i); });
        m_buttons[i] = b;
    }
    connect(m_hints, &TStrings::Changed, this, [this] { applyHints(); });
    applyHints();
    SetTabStop(false);
    setGeometry(0, 0, 240, 25);
    arrange();
}

QObject* TDBNavigator::GetHints() const { return m_hints; }

// Assign fills the existing list instead of replacing m_hints, so the Changed connection made in
// the constructor still refreshes the tooltips.
void TDBNavigator::SetHints(QObject* hints) { m_hints->Assign(hints); }

QString TDBNavigator::ButtonHint(int index) const {
    if (index < 0 || index >= ButtonCount) return {};
    // With a two-line Hints list, index 3 finds no line of its own and falls back to "Last
    // record". An empty line falls back the same way.
    const QString own = index < m_hints->Count() ? m_hints->Strings(index) : QString();
    return own.isEmpty() ? QString::fromLatin1(kDefaultHints[index]) : own;
}

void TDBNavigator::applyHints() {
    for (int i = 0; i < ButtonCount; ++i) m_buttons[i]->setToolTip(ButtonHint(i));
}

void TDBNavigator::SetVisibleButtons(TButtonSet buttons) {
    // Bits above nbRefresh are dropped, so the set never names a button that does not exist.
    m_visible = buttons & TButtonSet(0x3ff);
    arrange();
}

void TDBNavigator::SetFlat(bool v) {
    m_flat = v;
    for (QToolButton* b : m_buttons) b->setAutoRaise(v);
}

void TDBNavigator::BtnClick(int index) {
    if (index < 0 || index >= ButtonCount || !(m_visible & TNavigateBtn(1 << index))) return;
    VariantList p{index};
    Guarded([&] { Fire("OnClick", p); });
}

void TDBNavigator::Resized() {
    arrange();
    WinControl::Resized();
}

void TDBNavigator::arrange() {
    // The visible buttons share the width; what does not divide goes to the first ones.
    QList<QToolButton*> shown;
    for (int i = 0; i < ButtonCount; ++i) {
        const bool on = bool(m_visible & TNavigateBtn(1 << i));
        m_buttons[i]->setVisible(on);
        if (on) shown.append(m_buttons[i]);
    }
    if (shown.isEmpty()) return;
    const int n = int(shown.size());
    const int w = width() / n;
    int extra = width() - w * n;
    int x = 0;
    for (QToolButton* b : shown) {
        // For example, a width of 240 with 7 visible buttons gives w = 34 and extra = 2, so the
        // first two buttons are 35 wide and the rest 34.
        const int bw = w + (extra > 0 ? 1 : 0);
        if (extra > 0) --extra;
        b->setGeometry(x, 0, bw, height());
        x += bw;
    }
}
