/*
 * Turns description text into the DObject tree in a single pass. Lexer produces tokens on demand
 * from a reference to the text and records the line of each one. Parser keeps exactly one
 * lookahead token and descends recursively through objects, properties and values. Binary blocks
 * bypass tokenizing: on a '{' the parser has the lexer read raw hex from where it stopped. Limits
 * on text size, nesting and binary size bound memory and recursion, and every refusal throws
 * ParseError with a line number.
 */
#include "vcl/formparser.h"

namespace qlrp::vcl::formtext {

namespace {

// Descriptions are written by developers, but a damaged one must still be refused
// cleanly: these bound what the reader takes on.
constexpr qsizetype kMaxText = 16 * 1024 * 1024;
// The root object is depth 0 and the check is depth > 64, so 65 levels of objects are accepted;
// lists inside values count against the same limit.
constexpr int kMaxDepth = 64;
// Counted in decoded bytes; the hex text may hold twice as many digits.
constexpr qsizetype kMaxBinary = 8 * 1024 * 1024;

// ---- Lexer ----------------------------------------------------------------------------------

struct Token {
    // End is the default, and next() returns it unchanged once the text runs out.
    enum Type { End, Ident, Int, Float, String, Symbol } type = End;
    QString text;  // identifier, string value, or the symbol
    // i is set for Int tokens and f for Float tokens.
    qint64 i = 0;
    double f = 0;
    // The line where the token starts, used in error messages.
    int line = 1;
};

class Lexer {
public:
    // Keeps a reference, not a copy, so the text must outlive the lexer.
    explicit Lexer(const QString& text) : m_text(text) {}

    Token next() {
        skipBlanks();
        Token t;
        t.line = m_line;
        if (m_pos >= m_text.size()) return t;
        const QChar c = m_text.at(m_pos);
        // Identifiers start with a letter or underscore and go on with letters, digits or
        // underscores; keywords such as object and end are plain identifiers at this level.
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_'))) ++m_pos;
            t.type = Token::Ident;
            t.text = m_text.mid(start, m_pos - start);
            return t;
        }
        // Numbers are lexed without a sign; the parser applies a leading - or +.
        if (c.isDigit()) return number(t);
        if (c == QLatin1Char('$')) {
            ++m_pos;
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && isHex(m_text.at(m_pos))) ++m_pos;
            if (m_pos == start) throw ParseError{m_line, QStringLiteral("hexadecimal digits expected after $")};
            // Sixteen hex digits fill 64 bits, so longer runs are refused before conversion.
            if (m_pos - start > 16) throw ParseError{m_line, QStringLiteral("number too large")};
            bool ok = false;
            const quint64 v = m_text.mid(start, m_pos - start).toULongLong(&ok, 16);
            if (!ok) throw ParseError{m_line, QStringLiteral("bad hexadecimal number")};
            t.type = Token::Int;
            // $FFFFFFFF is how a negative 32-bit value is written.
            t.i = v <= 0xFFFFFFFFull ? qint64(qint32(quint32(v))) : qint64(v);
            return t;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) return string(t);
        // Any other character, such as '-', '+', '{' or '=', becomes a one-character Symbol.
        ++m_pos;
        t.type = Token::Symbol;
        t.text = QString(c);
        return t;
    }

    // The hex text of a binary value up to the closing brace.
    QByteArray binary(int line) {
        // Reads raw characters from just past the '{' the parser saw, so no tokens are ever made
        // from the hex digits.
        QByteArray hex;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('}')) {
                // Errors about the block as a whole report its opening line; a bad character
                // reports its own line.
                if (hex.size() % 2) throw ParseError{line, QStringLiteral("binary data has an odd number of digits")};
                return QByteArray::fromHex(hex);
            }
            // Newlines inside the block still advance the line count, so later tokens keep correct
            // lines.
            if (c == QLatin1Char('\n')) ++m_line;
            if (c.isSpace()) continue;
            if (!isHex(c)) throw ParseError{m_line, QStringLiteral("bad character in binary data")};
            // Checked before appending, so at most kMaxBinary*2 digits, that is kMaxBinary bytes,
            // are kept.
            if (hex.size() >= kMaxBinary * 2) throw ParseError{line, QStringLiteral("binary data too large")};
            hex.append(char(c.unicode()));
        }
        throw ParseError{line, QStringLiteral("binary data without closing brace")};
    }

private:
    static bool isHex(QChar c) {
        return c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    }

    // Skips whitespace, where '\r' counts as a space and only '\n' counts lines, and // comments
    // up to but not past their newline, so the next turn of the loop counts that newline.
    void skipBlanks() {
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('\n')) {
                ++m_line;
                ++m_pos;
            } else if (c.isSpace()) {
                ++m_pos;
            } else if (c == QLatin1Char('/') && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == QLatin1Char('/')) {
                while (m_pos < m_text.size() && m_text.at(m_pos) != QLatin1Char('\n')) ++m_pos;
            } else {
                break;
            }
        }
    }

    Token number(Token t) {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text.at(m_pos).isDigit()) ++m_pos;
        bool isFloat = false;
        // A dot starts a fraction only when a digit follows it: '1.' gives Int 1 and leaves '.' as
        // a symbol.
        if (m_pos + 1 < m_text.size() && m_text.at(m_pos) == QLatin1Char('.') && m_text.at(m_pos + 1).isDigit()) {
            isFloat = true;
            ++m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos).isDigit()) ++m_pos;
        }
        if (m_pos < m_text.size() && (m_text.at(m_pos) == QLatin1Char('e') || m_text.at(m_pos) == QLatin1Char('E'))) {
            qsizetype p = m_pos + 1;
            if (p < m_text.size() && (m_text.at(p) == QLatin1Char('+') || m_text.at(p) == QLatin1Char('-'))) ++p;
            // An e with no digits after it is left alone, so '2e' gives Int 2 followed by the
            // identifier 'e', while '1.5e3' gives Float 1500.
            if (p < m_text.size() && m_text.at(p).isDigit()) {
                isFloat = true;
                m_pos = p;
                while (m_pos < m_text.size() && m_text.at(m_pos).isDigit()) ++m_pos;
            }
        }
        const QString s = m_text.mid(start, m_pos - start);
        bool ok = false;
        if (isFloat) {
            t.type = Token::Float;
            t.f = s.toDouble(&ok);
        } else {
            t.type = Token::Int;
            t.i = s.toLongLong(&ok);
        }
        // Conversion fails for values past the type's range, such as a twenty-digit integer.
        if (!ok) throw ParseError{m_line, QStringLiteral("number %1 is out of range").arg(s)};
        return t;
    }

    // 'quoted' parts and #nnn character codes, written next to each other.
    Token string(Token t) {
        t.type = Token::String;
        // Parts must touch: any other character, whitespace included, ends the string, so
        // 'a'#13#10'b' is one string while 'a' 'b' is two tokens.
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('\'')) {
                ++m_pos;
                for (;;) {
                    // A string may not run past the end of its line.
                    if (m_pos >= m_text.size() || m_text.at(m_pos) == QLatin1Char('\n') || m_text.at(m_pos) == QLatin1Char('\r'))
                        throw ParseError{t.line, QStringLiteral("unterminated string")};
                    const QChar d = m_text.at(m_pos++);
                    if (d == QLatin1Char('\'')) {
                        // A doubled quote inside a string stands for one quote: 'it''s' reads as
                        // it's.
                        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('\'')) {
                            t.text += QLatin1Char('\'');
                            ++m_pos;
                            continue;
                        }
                        break;
                    }
                    t.text += d;
                }
            } else if (c == QLatin1Char('#')) {
                ++m_pos;
                // At most eight digits are taken; a ninth digit starts whatever token follows.
                const qsizetype start = m_pos;
                while (m_pos < m_text.size() && m_text.at(m_pos).isDigit() && m_pos - start < 8) ++m_pos;
                if (m_pos == start) throw ParseError{m_line, QStringLiteral("character code expected after #")};
                const uint code = m_text.mid(start, m_pos - start).toUInt();
                // A code above the Unicode range or in the surrogate range is refused, since
                // neither is a character.
                if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    throw ParseError{m_line, QStringLiteral("character code #%1 is not a character").arg(code)};
                // Appends the code point as one character, which takes two UTF-16 units above the
                // basic plane.
                t.text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            } else {
                break;
            }
            // Checked after each part, so a run of parts cannot grow far past the limit.
            if (t.text.size() > kMaxText) throw ParseError{t.line, QStringLiteral("string too long")};
        }
        return t;
    }

    const QString& m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
};

// ---- Parser ---------------------------------------------------------------------------------

class Parser {
public:
    // Reads the first token, so m_tok always holds the next unconsumed token.
    explicit Parser(const QString& text) : m_lex(text) { advance(); }

    DObject parseRoot() {
        DObject root = parseObject(0);
        // Exactly one top-level object is allowed; anything after its end is refused.
        if (m_tok.type != Token::End) throw ParseError{m_tok.line, QStringLiteral("text after the final end")};
        return root;
    }

private:
    void advance() { m_tok = m_lex.next(); }

    bool isSymbol(const char* s) const { return m_tok.type == Token::Symbol && m_tok.text == QLatin1String(s); }
    // Keywords match case-insensitively, so Object, END and inherited all count.
    bool isWord(const char* w) const {
        return m_tok.type == Token::Ident && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    void expectSymbol(const char* s) {
        if (!isSymbol(s)) throw ParseError{m_tok.line, QStringLiteral("'%1' expected but %2 found").arg(QLatin1String(s), describe())};
        advance();
    }
    QString expectIdent(const QString& what) {
        if (m_tok.type != Token::Ident) throw ParseError{m_tok.line, QStringLiteral("%1 expected but %2 found").arg(what, describe())};
        QString s = m_tok.text;
        advance();
        return s;
    }
    QString describe() const {
        switch (m_tok.type) {
        case Token::End: return QStringLiteral("end of text");
        case Token::Ident: return QStringLiteral("'%1'").arg(m_tok.text);
        case Token::String: return QStringLiteral("a string");
        case Token::Symbol: return QStringLiteral("'%1'").arg(m_tok.text);
        default: return QStringLiteral("a number");
        }
    }

    DObject parseObject(int depth) {
        // Checked on entry, so deep nesting is refused before the recursion goes any further.
        if (depth > kMaxDepth) throw ParseError{m_tok.line, QStringLiteral("objects nested too deeply")};
        DObject obj;
        obj.line = m_tok.line;
        if (isWord("object")) obj.kind = DObject::Object;
        else if (isWord("inherited")) obj.kind = DObject::Inherited;
        else if (isWord("inline")) obj.kind = DObject::Inline;
        else throw ParseError{m_tok.line, QStringLiteral("'object' expected but %1 found").arg(describe())};
        advance();
        const QString first = expectIdent(QStringLiteral("a component name"));
        // 'object Form1: TForm1' names the object Form1; 'object TForm1' leaves the name empty and
        // gives only the class.
        if (isSymbol(":")) {
            advance();
            obj.name = first;
            obj.className = expectIdent(QStringLiteral("a class name"));
        } else {
            obj.className = first;
        }
        if (isSymbol("[")) {  // position among an ancestor's children: not needed here
            advance();
            if (m_tok.type != Token::Int) throw ParseError{m_tok.line, QStringLiteral("index expected")};
            advance();
            expectSymbol("]");
        }
        for (;;) {
            // Running out of text inside an object reports the line where the object began.
            if (m_tok.type == Token::End) throw ParseError{obj.line, QStringLiteral("'end' missing for %1").arg(obj.name.isEmpty() ? obj.className : obj.name)};
            if (isWord("end")) {
                advance();
                break;
            }
            if (isWord("object") || isWord("inherited") || isWord("inline")) {
                obj.children.append(parseObject(depth + 1));
                continue;
            }
            // Anything else must be a property assignment, and parseProperty refuses what is not
            // one.
            obj.props.append(parseProperty(depth));
        }
        return obj;
    }

    DProp parseProperty(int depth) {
        DProp p;
        p.line = m_tok.line;
        p.path = expectIdent(QStringLiteral("a property name"));
        // Dotted paths such as Font.Style are kept as one string for the loader to split.
        while (isSymbol(".")) {
            advance();
            p.path += QLatin1Char('.') + expectIdent(QStringLiteral("a property name"));
        }
        expectSymbol("=");
        // A value takes the enclosing object's depth, so lists inside it share the same limit.
        p.value = parseValue(depth);
        return p;
    }

    DValue parseValue(int depth) {
        if (depth > kMaxDepth) throw ParseError{m_tok.line, QStringLiteral("values nested too deeply")};
        DValue v;
        v.line = m_tok.line;
        // Only numbers may carry a sign: -5 gives Int -5, while -'x' is refused.
        if (isSymbol("-") || isSymbol("+")) {
            const bool negative = isSymbol("-");
            advance();
            if (m_tok.type == Token::Int) {
                v.kind = DValue::Int;
                v.i = negative ? -m_tok.i : m_tok.i;
            } else if (m_tok.type == Token::Float) {
                v.kind = DValue::Float;
                v.f = negative ? -m_tok.f : m_tok.f;
            } else {
                throw ParseError{m_tok.line, QStringLiteral("number expected after sign")};
            }
            advance();
            return v;
        }
        switch (m_tok.type) {
        case Token::Int:
            v.kind = DValue::Int;
            v.i = m_tok.i;
            advance();
            return v;
        case Token::Float:
            v.kind = DValue::Float;
            v.f = m_tok.f;
            advance();
            return v;
        case Token::String:
            v.kind = DValue::String;
            v.s = m_tok.text;
            advance();
            // 'ab' + 'cd' concatenates to abcd; only a string may follow a '+'.
            while (isSymbol("+")) {
                advance();
                if (m_tok.type != Token::String) throw ParseError{m_tok.line, QStringLiteral("string expected after +")};
                v.s += m_tok.text;
                if (v.s.size() > kMaxText) throw ParseError{v.line, QStringLiteral("string too long")};
                advance();
            }
            return v;
        case Token::Ident:
            v.kind = DValue::Ident;
            v.s = m_tok.text;
            advance();
            while (isSymbol(".")) {  // a component of another form: Form2.Button1
                advance();
                v.s += QLatin1Char('.') + expectIdent(QStringLiteral("a name"));
            }
            return v;
        case Token::Symbol:
            break;
        case Token::End:
            throw ParseError{m_tok.line, QStringLiteral("value expected but end of text found")};
        }
        // Set elements are identifiers. '[]' gives an empty set, and a trailing comma as in [a,]
        // is accepted because the loop checks for ']' again.
        if (isSymbol("[")) {
            v.kind = DValue::Set;
            advance();
            while (!isSymbol("]")) {
                v.set.append(expectIdent(QStringLiteral("a set element")));
                if (isSymbol(",")) advance();
                else if (!isSymbol("]")) throw ParseError{m_tok.line, QStringLiteral("',' or ']' expected but %1 found").arg(describe())};
            }
            advance();
            return v;
        }
        // Commas between list items are optional, so ('a' 'b') and ('a', 'b') give the same list.
        if (isSymbol("(")) {
            v.kind = DValue::List;
            advance();
            while (!isSymbol(")")) {
                if (m_tok.type == Token::End) throw ParseError{v.line, QStringLiteral("')' missing")};
                v.list.append(parseValue(depth + 1));
                if (isSymbol(",")) advance();
            }
            advance();
            return v;
        }
        if (isSymbol("<")) {
            v.kind = DValue::Collection;
            advance();
            while (!isSymbol(">")) {
                if (!isWord("item")) throw ParseError{m_tok.line, QStringLiteral("'item' or '>' expected but %1 found").arg(describe())};
                DItem item;
                item.line = m_tok.line;
                advance();
                if (isSymbol("[")) {
                    advance();
                    // The item index is optional even inside the brackets, so 'item []' is
                    // accepted.
                    if (m_tok.type == Token::Int) advance();
                    expectSymbol("]");
                }
                // Item properties are parsed one level deeper than the collection.
                while (!isWord("end")) {
                    if (m_tok.type == Token::End) throw ParseError{item.line, QStringLiteral("'end' missing for item")};
                    item.props.append(parseProperty(depth + 1));
                }
                advance();
                v.items.append(item);
            }
            advance();
            return v;
        }
        if (isSymbol("{")) {
            v.kind = DValue::Binary;
            // Must run while m_tok still holds the '{' and before advance(), so the lexer reads
            // the hex text raw; the advance afterwards fetches the token after the '}'.
            v.bin = m_lex.binary(v.line);
            advance();
            return v;
        }
        throw ParseError{m_tok.line, QStringLiteral("value expected but %1 found").arg(describe())};
    }

    Lexer m_lex;
    Token m_tok;
};

}  // namespace

DObject ParseDescription(const QString& text) {
    // Refused before any lexing, so an oversized text costs no tokenizing.
    if (text.size() > kMaxText) throw ParseError{1, QStringLiteral("description too large")};
    return Parser(text).parseRoot();
}

}  // namespace qlrp::vcl::formtext
