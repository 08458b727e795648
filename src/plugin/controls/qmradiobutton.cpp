/*
 * Implements a radio button that keeps its check state in m_checked and mirrors it into
 * QRadioButton with signals blocked. Exclusivity is handled in SetChecked, which unchecks the
 * other TQmRadioButtons of the same parent. User clicks arrive through nextCheckState and outside
 * setChecked calls through checkStateSet; both end in SetChecked, which emits CheckedChanged and
 * fires OnClick. Painting draws the style's mark in a strip whose width CaptionIndent picks from
 * the font size, then draws the caption beside it. The caption's mnemonic grabs a shortcut that
 * only moves focus to the button.
 */
#include "plugin/controls/qmradiobutton.h"

#include <QPainter>
#include <QShortcutEvent>
#include <QStyleOptionButton>

using namespace qlrp::vcl;

TQmRadioButton::TQmRadioButton(QObject* owner) : QRadioButton(nullptr), WinControl(this, owner) {
    // Exclusivity is ours: Qt's would also switch off platform radio buttons.
    setAutoExclusive(false);
    SetParentColor(true);
    // Only a checked button is a tab stop, because SetChecked sets TabStop to the new state, so
    // Tab reaches only the chosen button of a set.
    SetTabStop(false);
    setGeometry(0, 0, 113, 17);
}

// Steps by font size. For example, size 10 gives 19, 16 gives 20 and 50 gives 31. Sizes of 0 or
// below, and anything above 80, fall through to 44.
int TQmRadioButton::CaptionIndent(int size) {
    if (size >= 1 && size <= 8) return 17;
    if (size >= 9 && size <= 15) return 19;
    if (size == 16 || size == 17) return 20;
    if (size >= 18 && size <= 23) return 21;
    if (size >= 24 && size <= 29) return 23;
    if (size >= 30 && size <= 35) return 25;
    if (size >= 36 && size <= 41) return 27;
    if (size == 42 || size == 43) return 29;
    if (size >= 44 && size <= 60) return 31;
    if (size >= 61 && size <= 80) return 39;
    return 44;
}

// The earlier mnemonic shortcut is released before a new one is grabbed, so changing "&Yes" to
// "&No" leaves only the N mnemonic bound. A caption without an ampersand binds nothing.
void TQmRadioButton::SetCaption(const QString& c) {
    m_caption = c;
    if (m_shortcutId) releaseShortcut(m_shortcutId);
    m_shortcutId = 0;
    const QKeySequence seq = QKeySequence::mnemonic(c);
    if (!seq.isEmpty()) m_shortcutId = grabShortcut(seq);
    update();
}

// Any value other than taLeftJustify is stored as taRightJustify. Left-justified text puts the
// mark on the right, so the widget is mirrored; paintEvent places the parts from m_alignment and
// forces the mark itself back to left-to-right.
void TQmRadioButton::SetAlignment(TAlignment a) {
    m_alignment = a == taLeftJustify ? taLeftJustify : taRightJustify;
    setLayoutDirection(m_alignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
    update();
}

// The early return on an unchanged state ends the sibling walk: each sibling that is already
// unchecked returns at once. m_checked is written before QRadioButton::setChecked, so the
// checkStateSet call that setChecked makes finds the states equal and does nothing.
void TQmRadioButton::SetChecked(bool v) {
    if (v == m_checked) return;
    m_checked = v;
    SetTabStop(v);
    {
        const QSignalBlocker block(this);
        QRadioButton::setChecked(v);
    }
    if (v) {
        if (QWidget* parent = parentWidget()) {
            for (QObject* o : parent->children()) {
                auto* other = qobject_cast<TQmRadioButton*>(o);
                if (other && other != this) other->SetChecked(false);
            }
        }
    }
    // A CheckedChanged handler may delete the button, and the guarded pointer keeps OnClick from
    // firing on it afterwards. Unchecking never fires OnClick.
    QPointer<TQmRadioButton> self(this);
    emit CheckedChanged();
    if (self && v && !m_clicksDisabled) Fire("OnClick");
}

void TQmRadioButton::nextCheckState() {
    // The click notification checks the button; a checked one stays checked.
    Guarded([this] { SetChecked(true); });
}

void TQmRadioButton::checkStateSet() {
    // Qt set the state behind our back (setChecked from outside): take it over.
    if (isChecked() != m_checked) Guarded([this] { SetChecked(isChecked()); });
}

// Only this button's own mnemonic is consumed. It focuses the button without checking it, and only
// when the button can take focus; the event is swallowed either way.
bool TQmRadioButton::event(QEvent* e) {
    if (e->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(e)->shortcutId() == m_shortcutId) {
        if (CanFocus()) SetFocus();
        return true;
    }
    return QRadioButton::event(e);
}

void TQmRadioButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The mark as the style draws it, without text; then the caption in our own place.
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    // For example, font size 10 gives an indent of 19. In a 113-wide right-justified button, the
    // mark fills x 0..18 and the text starts at x 19 with a width of 94.
    const int indent = CaptionIndent(Font()->Size());
    // The mark strip shrinks to the button's width when the button is narrower than the indent.
    const int markW = std::min(indent, width());
    if (m_alignment == taLeftJustify) opt.rect = QRect(width() - markW, 0, markW, height());
    else opt.rect = QRect(0, 0, markW, height());
    opt.direction = Qt::LeftToRight;
    style()->drawControl(QStyle::CE_RadioButton, &opt, &p, this);

    QRect text = m_alignment == taLeftJustify ? QRect(0, 0, std::max(0, width() - indent), height())
                                              : QRect(indent, 0, std::max(0, width() - indent), height());
    const QColor face = ColorToQColor(GetColor());
    // The text box grown by 4 pixels on each side is filled with the control's colour, or the
    // palette's window colour when that colour is invalid. The fill is clipped to exclude the
    // mark's strip, so old text is erased without painting over the mark.
    p.fillRect(text.adjusted(-4, -4, 4, 4).intersected(rect().adjusted(m_alignment == taLeftJustify ? 0 : indent, 0,
                                                                         m_alignment == taLeftJustify ? -indent : 0, 0)),
               face.isValid() ? face : palette().color(QPalette::Window));
    // A disabled button draws its caption in clGrayText instead of the font colour.
    p.setPen(isEnabled() ? Font()->ToQColor() : ColorToQColor(clGrayText));
    p.drawText(text, int(Qt::TextSingleLine | Qt::AlignVCenter | Qt::TextShowMnemonic), m_caption);
}
