/*
 * Turns an edit-mask string into per-position tables (literal, data kind, case) plus a Qt input
 * mask, and uses those tables to lay values into the mask and read them back out. ParseEditMask
 * builds the tables once. FormatMaskText and TMaskEdit::layout walk the tables position by
 * position, using one value character for each data position. TMaskEdit keeps the parsed tables in
 * m_info, so SetEditMask must run before any masked behaviour; until then the text methods pass
 * text straight through. GetText and ValidateEdit read the shown text back against the same
 * tables, treating the blank character as an empty position.
 */
#include "vcl/mask.h"

namespace qlrp::vcl {

namespace {
// Caps positions, not mask characters: directives and escapes do not count, so parsing stops once
// 1000 entries exist in literals.
constexpr int kMaxPositions = 1000;

// Data characters get a position that takes typed input; anything else that is not a directive
// becomes a literal.
bool isDataChar(QChar c) {
    switch (c.unicode()) {
    case 'L': case 'l': case 'A': case 'a': case 'C': case 'c': case '0': case '9': case '#': return true;
    default: return false;
    }
}

// Uppercase kinds and '0' must be filled, while their lowercase partners, '9' and '#' may stay
// blank. Only ValidateEdit checks this, because the Qt mask is given optional classes only.
bool isRequired(QChar kind) {
    return kind == QLatin1Char('L') || kind == QLatin1Char('A') || kind == QLatin1Char('C') || kind == QLatin1Char('0');
}

// The Qt mask character for a data position. Qt's optional classes all accept the blank
// character, which keeps every typed or assigned character at its own position.
QChar qtClass(QChar kind) {
    switch (kind.unicode()) {
    case 'L': case 'l': return QLatin1Char('a');
    case 'A': case 'a': return QLatin1Char('n');
    case 'C': case 'c': return QLatin1Char('x');
    case '#': return QLatin1Char('#');
    // Reached by '0' and '9' alike; Qt gets no required/optional difference for digits.
    default: return QLatin1Char('0');
    }
}
}  // namespace

// Used when laying values in, after typing. An unknown kind, such as the ' ' stored for literal
// positions, accepts nothing.
bool MaskCharAccepts(QChar kind, QChar c) {
    switch (kind.unicode()) {
    case 'L': case 'l': return c.isLetter();
    case 'A': case 'a': return c.isLetterOrNumber();
    case 'C': case 'c': return c.isPrint();
    case '0': case '9': return c.isDigit();
    case '#': return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    default: return false;
    }
}

EditMaskInfo ParseEditMask(const QString& mask) {
    EditMaskInfo info;
    // The mask part ends at the first ';' that is not escaped.
    qsizetype end = 0;
    // An escape skips the character after it, so an escaped ';' stays in the body; a trailing
    // escape pushes end one past size, which the min below clamps.
    for (; end < mask.size(); ++end) {
        if (mask.at(end) == QLatin1Char('\\')) {
            ++end;
            continue;
        }
        if (mask.at(end) == QLatin1Char(';')) break;
    }
    const QString body = mask.left(std::min(end, mask.size()));
    // The text after the first ';' sets save-literals (anything but '0' keeps them) and, after a
    // second ';', the blank. E.g. "99;0;*" gives saveLiterals false and blank '*'; "99;1;" gives
    // blank ' ', which is printable and so is kept.
    if (end < mask.size()) {
        const QString rest = mask.mid(end + 1);
        if (!rest.isEmpty()) info.saveLiterals = rest.at(0) != QLatin1Char('0');
        if (rest.size() >= 3 && rest.at(1) == QLatin1Char(';')) info.blank = rest.at(2);
        else if (rest.size() == 2 && rest.at(1) == QLatin1Char(';')) info.blank = QLatin1Char(' ');
    }
    // A blank that is itself a mask character would be taken for one by the widget.
    if (info.blank.isNull() || QStringLiteral("\\;<>!").contains(info.blank) || !info.blank.isPrint())
        info.blank = QLatin1Char('_');

    QString qt;
    QChar caseMode = QLatin1Char(' ');
    // Every data or literal character appends to literals, kinds and cases together, so the three
    // strings stay the same length; length() reads literals.
    for (qsizetype i = 0; i < body.size() && info.length() < kMaxPositions; ++i) {
        const QChar c = body.at(i);
        // '!' adds no position and nothing to the Qt mask; it only changes which end GetText
        // trims.
        if (c == QLatin1Char('!')) {
            info.reverse = true;
            continue;
        }
        if (c == QLatin1Char('>')) {
            caseMode = QLatin1Char('>');
            qt += QLatin1Char('>');
            continue;
        }
        if (c == QLatin1Char('<')) {
            // '<>' switches case conversion off, written as Qt's '!'.
            if (i + 1 < body.size() && body.at(i + 1) == QLatin1Char('>')) {
                ++i;
                caseMode = QLatin1Char(' ');
                qt += QLatin1Char('!');
                continue;
            }
            caseMode = QLatin1Char('<');
            qt += QLatin1Char('<');
            continue;
        }
        QChar literal;
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= body.size()) break;  // a trailing escape escapes nothing
            literal = body.at(++i);
        } else if (c == QLatin1Char('_')) {
            // '_' is a literal space, not the blank character.
            literal = QLatin1Char(' ');
        } else if (isDataChar(c)) {
            // A null QChar marks a data position; isLiteral tests for it.
            info.literals += QChar();
            info.kinds += c;
            info.cases += caseMode;
            qt += qtClass(c);
            continue;
        } else {
            literal = c;
        }
        // A literal ';' would end Qt's mask early; the blank character would read as
        // an empty position. Both show as a blank position instead of corrupting the text.
        if (literal == QLatin1Char(';') || literal.isNull() || !literal.isPrint()) literal = QLatin1Char(' ');
        info.literals += literal;
        info.kinds += QLatin1Char(' ');
        info.cases += caseMode;
        qt += QLatin1Char('\\');
        qt += literal;
    }
    // A mask of nothing but directives, e.g. ">!", yields no positions, so masked stays false and
    // callers treat it as no mask.
    info.masked = info.length() > 0;
    // E.g. "!99:99;0;_" gives the Qt mask 00\:00;_ : digits map to '0', the ':' is escaped and the
    // blank is appended.
    if (info.masked) info.qtMask = qt + QLatin1Char(';') + info.blank;
    return info;
}

// Lays value into the mask like TMaskEdit::layout, without its handling of spaces. E.g. mask
// "00/00;1;_" with value "12/3" gives "12/3_": the '/' in value matches the literal and is
// consumed, and the missing digit shows as the blank.
QString FormatMaskText(const QString& mask, const QString& value) {
    const EditMaskInfo info = ParseEditMask(mask);
    if (!info.masked) return value;
    QString out;
    qsizetype j = 0;
    for (int i = 0; i < info.length(); ++i) {
        if (info.isLiteral(i)) {
            if (info.saveLiterals && j < value.size() && value.at(j) == info.literals.at(i)) ++j;
            out += info.literals.at(i);
            continue;
        }
        QChar c = j < value.size() ? value.at(j++) : info.blank;
        // A rejected character still uses up its value character, so later characters keep their
        // positions.
        if (!MaskCharAccepts(info.kinds.at(i), c)) c = info.blank;
        else if (info.cases.at(i) == QLatin1Char('>')) c = c.toUpper();
        else if (info.cases.at(i) == QLatin1Char('<')) c = c.toLower();
        out += c;
    }
    return out;
}

}  // namespace qlrp::vcl

using namespace qlrp::vcl;
using qlrp::VariantList;

TMaskEdit::TMaskEdit(QObject* owner) : TCustomEdit(owner) {}

// Reads the text under the old mask first so it can be laid into the new one. Without positions
// the Qt mask is cleared and the old text is set as is.
void TMaskEdit::SetEditMask(const QString& mask) {
    const QString old = GetText();
    m_mask = mask;
    m_info = ParseEditMask(mask);
    if (!m_info.masked) {
        setInputMask(QString());
        TCustomEdit::SetText(old);
        return;
    }
    setInputMask(m_info.qtMask);
    // The old value is laid in with or without literals, as the new mask's save-literals says.
    SetText(old);
}

// Besides what FormatMaskText does, a space in the value counts as an empty position and may stand
// for a non-space literal. E.g. mask "00:00" with value "12 34" and withLiterals gives "12:34".
QString TMaskEdit::layout(const QString& value, bool withLiterals) const {
    QString out;
    qsizetype j = 0;
    for (int i = 0; i < m_info.length(); ++i) {
        if (m_info.isLiteral(i)) {
            // A value with literals has them at their places; one without skips them.
            if (withLiterals && j < value.size() && value.at(j) == m_info.literals.at(i)) ++j;
            else if (withLiterals && j < value.size() && value.at(j) == QLatin1Char(' ') && m_info.literals.at(i) != QLatin1Char(' ')) ++j;
            out += m_info.literals.at(i);
            continue;
        }
        QChar c = j < value.size() ? value.at(j++) : m_info.blank;
        // A space becomes the blank even at a 'C' position, and GetText turns the blank back into
        // a space.
        if (c == QLatin1Char(' ') || !MaskCharAccepts(m_info.kinds.at(i), c)) c = m_info.blank;
        else if (m_info.cases.at(i) == QLatin1Char('>')) c = c.toUpper();
        else if (m_info.cases.at(i) == QLatin1Char('<')) c = c.toLower();
        out += c;
    }
    return out;
}

QString TMaskEdit::GetEditText() const {
    if (!m_info.masked) return QLineEdit::text();
    QString shown = displayText();
    // In the other echo modes displayText does not show the characters themselves, so the text is
    // rebuilt from the stored value.
    if (echoMode() != QLineEdit::Normal) shown = layout(QLineEdit::text(), true);
    // The widget shows exactly one character per position.
    if (shown.size() != m_info.length()) shown = layout(QLineEdit::text(), true);
    return shown;
}

void TMaskEdit::SetEditText(const QString& text) {
    if (!m_info.masked) {
        TCustomEdit::SetText(text);
        return;
    }
    // Edit text carries literals, so it is always laid out with them, whatever save-literals says.
    setText(layout(text, true));
}

QString TMaskEdit::GetText() const {
    if (!m_info.masked) return QLineEdit::text();
    const QString shown = GetEditText();
    // Keeps one character per position, with each empty data position read as a space; e.g. shown
    // "12:_5" gives "12: 5".
    if (m_info.saveLiterals) {
        QString out = shown;
        for (int i = 0; i < out.size() && i < m_info.length(); ++i) {
            if (!m_info.isLiteral(i) && out.at(i) == m_info.blank) out[i] = QLatin1Char(' ');
        }
        return out;
    }
    // Only what was typed: literals out, then the blanks at the open end dropped.
    QString data;
    for (int i = 0; i < shown.size() && i < m_info.length(); ++i) {
        if (!m_info.isLiteral(i)) data += shown.at(i);
    }
    // With '!' the data is right-aligned, so the blanks to drop are at the front. E.g. mask
    // "!99:99;0;_" showing "__:12" gives data "__12", then "12".
    if (m_info.reverse) {
        qsizetype k = 0;
        while (k < data.size() && data.at(k) == m_info.blank) ++k;
        data = data.mid(k);
    } else {
        while (!data.isEmpty() && data.back() == m_info.blank) data.chop(1);
    }
    // Blanks left inside the data read as spaces.
    data.replace(m_info.blank, QLatin1Char(' '));
    return data;
}

void TMaskEdit::SetText(const QString& text) {
    if (!m_info.masked) {
        TCustomEdit::SetText(text);
        return;
    }
    // Without save-literals the value holds data characters only, so no literals are matched in
    // it.
    setText(layout(text, m_info.saveLiterals));
}

// Passes when every data position is blank or every required one is filled. E.g. with mask "00",
// "1_" fails and "__" passes; '9' positions never fail.
bool TMaskEdit::ValidateEdit() const {
    if (!m_info.masked) return true;
    const QString shown = GetEditText();
    bool any = false;
    bool missing = false;
    for (int i = 0; i < m_info.length() && i < shown.size(); ++i) {
        if (m_info.isLiteral(i)) continue;
        if (shown.at(i) != m_info.blank) any = true;
        else if (isRequired(m_info.kinds.at(i))) missing = true;
    }
    return !any || !missing;
}
