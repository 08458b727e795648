/*
 * Provides an integer spin edit on a QSpinBox, where the editor's text is the value and OnChange
 * fires once for each distinct text change. Both change signals feed textMayHaveChanged, which
 * compares against the last seen text and stays quiet while the root owner is loading. When
 * MinValue equals MaxValue, the only bounds are those of int.
 */
#include "vcl/spin.h"

#include <QLineEdit>

#include <limits>

using namespace qlrp::vcl;
using qlrp::VariantList;

TSpinEdit::TSpinEdit(QObject* owner) : QSpinBox(nullptr), WinControl(this, owner) {
    SetTabStop(true);
    SetColor(clWindow);
    setGeometry(0, 0, 121, 22);
    applyLimits();
    // The spin box updates its editor quietly when the value is set in code, so both
    // the editor's and the spin box's reports are heard, each change once.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { textMayHaveChanged(); });
    // Duplicate reports from both signals are filtered out by the m_lastText comparison.
    connect(this, &QSpinBox::textChanged, this, [this] { textMayHaveChanged(); });
    // The starting text becomes the baseline, so the first change is measured against what the
    // control shows at construction.
    m_lastText = lineEdit()->text();
}

void TSpinEdit::textMayHaveChanged() {
    const QString text = lineEdit()->text();
    if (text == m_lastText) return;
    m_lastText = text;
    const Component* root = AsComponent(RootOwner(this));
    // m_lastText is updated before the loading check, so text set during loading does not fire
    // OnChange later either.
    if (root && root->IsLoading()) return;
    Guarded([this] { Change(); });
}

void TSpinEdit::Change() { Fire("OnChange"); }

void TSpinEdit::applyLimits() {
    const QSignalBlocker block(this);
    // Reversed limits are accepted: min 10 with max 0 sets the range 0 to 10.
    if (m_min == m_max) setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    else setRange(std::min(m_min, m_max), std::max(m_min, m_max));
}

int TSpinEdit::clampValue(qint64 v) const {
    if (m_min != m_max) v = std::clamp<qint64>(v, std::min(m_min, m_max), std::max(m_min, m_max));
    // With min 0 and max 100, 150 gives 100. With equal limits only the int range applies.
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int TSpinEdit::GetValue() const {
    bool ok = false;
    const qint64 v = lineEdit()->text().trimmed().toLongLong(&ok);
    // The value comes from the editor text rather than value(). Text that does not parse, such as
    // "abc" with limits 5 to 10, gives the clamped minimum, 5.
    return ok ? clampValue(v) : clampValue(m_min);
}

void TSpinEdit::SetValue(int v) {
    const int c = clampValue(v);
    if (lineEdit()->text() == QString::number(c) && value() == c) return;
    setValue(c);
    lineEdit()->setText(QString::number(c));
    // This is called directly because setting the value in code may not report through the
    // signals. m_lastText keeps a change from firing twice.
    textMayHaveChanged();
}

void TSpinEdit::SetMinValue(int v) {
    m_min = v;
    applyLimits();
}

void TSpinEdit::SetMaxValue(int v) {
    m_max = v;
    applyLimits();
}

void TSpinEdit::SetEditorEnabled(bool v) {
    m_editorEnabled = v;
    lineEdit()->setReadOnly(!v);
}

void TSpinEdit::SetMaxLength(int v) {
    m_maxLength = std::max(0, v);
    // 0 means no limit of its own and maps to 32767, QLineEdit's default maximum. Negative lengths
    // count as 0.
    lineEdit()->setMaxLength(m_maxLength == 0 ? 32767 : m_maxLength);
}

QString TSpinEdit::Text() const { return lineEdit()->text(); }

void TSpinEdit::SetText(const QString& text) { lineEdit()->setText(text); }
