#pragma once

// Masked edits with the original mask syntax:
//
//   mask ; save-literals ; blank        e.g. "9999/99/99;1; "  or  "!99:99;0;_"
//
//   L l   letter (required, optional)       0 9   digit (required, optional)
//   A a   letter or digit                   #     digit or sign, optional
//   C c   any character                     \     the next character is a literal
//   > <   upper / lower case from here on   <>    no case conversion
//   !     optional characters read as leading blanks
//   _     a literal blank; any other character is a literal (":" and "/" too)
//
// The mask becomes a Qt input mask at the widget. Text reads as the original reads it:
// with save-literals the literals and a blank (space) for every empty position, without
// it only the characters typed, trailing blanks dropped.

#include "core/export.h"
#include "vcl/stdctrls.h"

QLRP_INTERFACE_BEGIN

namespace qlrp::vcl {

struct EditMaskInfo {
    bool masked = false;        // false: no positions (empty or nothing but directives)
    QString qtMask;             // for QLineEdit::setInputMask, blank included
    bool saveLiterals = true;
    QChar blank = QLatin1Char('_');
    bool reverse = false;       // "!" given
    QString literals;           // per position: the literal, or a null QChar for data
    QString kinds;              // per position: the mask character of a data position
    QString cases;              // per position: '>', '<' or ' '
    int length() const { return int(literals.size()); }
    bool isLiteral(int i) const { return !literals.at(i).isNull(); }
};

// Parses a mask; any text is accepted (characters without a meaning are literals) and
// masks longer than 1000 positions are cut there.
EditMaskInfo ParseEditMask(const QString& mask);
// Whether `c` may stand at a data position of mask character `kind`.
bool MaskCharAccepts(QChar kind, QChar c);
// The text the original's FormatMaskText gives: `value` (with or without literals, as
// the mask saves them) laid into the mask, blanks where nothing was given.
QString FormatMaskText(const QString& mask, const QString& value);

}  // namespace qlrp::vcl

class TMaskEdit : public TCustomEdit {
    Q_OBJECT
    Q_PROPERTY(QString EditMask READ GetEditMask WRITE SetEditMask)
    Q_PROPERTY(QString EditText READ GetEditText WRITE SetEditText)
public:
    explicit TMaskEdit(QObject* owner = nullptr);

    QString GetEditMask() const { return m_mask; }
    // Keeps the text: it is read before and laid into the new mask.
    void SetEditMask(const QString& mask);
    bool IsMasked() const { return m_info.masked; }
    const qlrp::vcl::EditMaskInfo& MaskInfo() const { return m_info; }

    QString GetText() const override;
    void SetText(const QString& text) override;
    // The text as shown: literals and blank characters included.
    QString GetEditText() const;
    void SetEditText(const QString& text);
    // True when every required position holds a character (or nothing was typed).
    bool ValidateEdit() const;

private:
    QString layout(const QString& value, bool withLiterals) const;
    QString m_mask;
    qlrp::vcl::EditMaskInfo m_info;
};

QLRP_INTERFACE_END
