#include "vcl/formreader.h"

#include "vcl/forms.h"
#include "vcl/graphics.h"

#include <QHash>
#include <QMetaEnum>

#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace qlrp::vcl {

namespace {

// Descriptions are written by developers, but a damaged one must still be refused
// cleanly: these bound what the reader takes on.
constexpr qsizetype kMaxText = 16 * 1024 * 1024;
constexpr int kMaxDepth = 64;
constexpr qsizetype kMaxBinary = 8 * 1024 * 1024;

struct ParseError {
    int line;
    QString message;
};

// ---- Syntax tree ----------------------------------------------------------------------------

struct DItem;

struct DValue {
    enum Kind { Int, Float, String, Ident, Set, List, Collection, Binary } kind = Int;
    qint64 i = 0;
    double f = 0;
    QString s;              // String, Ident
    QStringList set;        // Set
    QList<DValue> list;     // List
    QList<DItem> items;     // Collection
    QByteArray bin;         // Binary
    int line = 0;
};

struct DProp {
    QString path;
    DValue value;
    int line = 0;
};

struct DItem {
    QList<DProp> props;
    int line = 0;
};

struct DObject {
    enum Kind { Object, Inherited, Inline } kind = Object;
    QString name;
    QString className;
    int line = 0;
    QList<DProp> props;
    QList<DObject> children;
};

// ---- Lexer ----------------------------------------------------------------------------------

struct Token {
    enum Type { End, Ident, Int, Float, String, Symbol } type = End;
    QString text;  // identifier, string value, or the symbol
    qint64 i = 0;
    double f = 0;
    int line = 1;
};

class Lexer {
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    Token next() {
        skipBlanks();
        Token t;
        t.line = m_line;
        if (m_pos >= m_text.size()) return t;
        const QChar c = m_text.at(m_pos);
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_'))) ++m_pos;
            t.type = Token::Ident;
            t.text = m_text.mid(start, m_pos - start);
            return t;
        }
        if (c.isDigit()) return number(t);
        if (c == QLatin1Char('$')) {
            ++m_pos;
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && isHex(m_text.at(m_pos))) ++m_pos;
            if (m_pos == start) throw ParseError{m_line, QStringLiteral("hexadecimal digits expected after $")};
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
        ++m_pos;
        t.type = Token::Symbol;
        t.text = QString(c);
        return t;
    }

    // The hex text of a binary value up to the closing brace.
    QByteArray binary(int line) {
        QByteArray hex;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('}')) {
                if (hex.size() % 2) throw ParseError{line, QStringLiteral("binary data has an odd number of digits")};
                return QByteArray::fromHex(hex);
            }
            if (c == QLatin1Char('\n')) ++m_line;
            if (c.isSpace()) continue;
            if (!isHex(c)) throw ParseError{m_line, QStringLiteral("bad character in binary data")};
            if (hex.size() >= kMaxBinary * 2) throw ParseError{line, QStringLiteral("binary data too large")};
            hex.append(char(c.unicode()));
        }
        throw ParseError{line, QStringLiteral("binary data without closing brace")};
    }

private:
    static bool isHex(QChar c) {
        return c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    }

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
        if (m_pos + 1 < m_text.size() && m_text.at(m_pos) == QLatin1Char('.') && m_text.at(m_pos + 1).isDigit()) {
            isFloat = true;
            ++m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos).isDigit()) ++m_pos;
        }
        if (m_pos < m_text.size() && (m_text.at(m_pos) == QLatin1Char('e') || m_text.at(m_pos) == QLatin1Char('E'))) {
            qsizetype p = m_pos + 1;
            if (p < m_text.size() && (m_text.at(p) == QLatin1Char('+') || m_text.at(p) == QLatin1Char('-'))) ++p;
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
        if (!ok) throw ParseError{m_line, QStringLiteral("number %1 is out of range").arg(s)};
        return t;
    }

    // 'quoted' parts and #nnn character codes, written next to each other.
    Token string(Token t) {
        t.type = Token::String;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('\'')) {
                ++m_pos;
                for (;;) {
                    if (m_pos >= m_text.size() || m_text.at(m_pos) == QLatin1Char('\n') || m_text.at(m_pos) == QLatin1Char('\r'))
                        throw ParseError{t.line, QStringLiteral("unterminated string")};
                    const QChar d = m_text.at(m_pos++);
                    if (d == QLatin1Char('\'')) {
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
                const qsizetype start = m_pos;
                while (m_pos < m_text.size() && m_text.at(m_pos).isDigit() && m_pos - start < 8) ++m_pos;
                if (m_pos == start) throw ParseError{m_line, QStringLiteral("character code expected after #")};
                const uint code = m_text.mid(start, m_pos - start).toUInt();
                if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    throw ParseError{m_line, QStringLiteral("character code #%1 is not a character").arg(code)};
                t.text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            } else {
                break;
            }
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
    explicit Parser(const QString& text) : m_lex(text) { advance(); }

    DObject parseRoot() {
        DObject root = parseObject(0);
        if (m_tok.type != Token::End) throw ParseError{m_tok.line, QStringLiteral("text after the final end")};
        return root;
    }

private:
    void advance() { m_tok = m_lex.next(); }

    bool isSymbol(const char* s) const { return m_tok.type == Token::Symbol && m_tok.text == QLatin1String(s); }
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
        if (depth > kMaxDepth) throw ParseError{m_tok.line, QStringLiteral("objects nested too deeply")};
        DObject obj;
        obj.line = m_tok.line;
        if (isWord("object")) obj.kind = DObject::Object;
        else if (isWord("inherited")) obj.kind = DObject::Inherited;
        else if (isWord("inline")) obj.kind = DObject::Inline;
        else throw ParseError{m_tok.line, QStringLiteral("'object' expected but %1 found").arg(describe())};
        advance();
        const QString first = expectIdent(QStringLiteral("a component name"));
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
            if (m_tok.type == Token::End) throw ParseError{obj.line, QStringLiteral("'end' missing for %1").arg(obj.name.isEmpty() ? obj.className : obj.name)};
            if (isWord("end")) {
                advance();
                break;
            }
            if (isWord("object") || isWord("inherited") || isWord("inline")) {
                obj.children.append(parseObject(depth + 1));
                continue;
            }
            obj.props.append(parseProperty(depth));
        }
        return obj;
    }

    DProp parseProperty(int depth) {
        DProp p;
        p.line = m_tok.line;
        p.path = expectIdent(QStringLiteral("a property name"));
        while (isSymbol(".")) {
            advance();
            p.path += QLatin1Char('.') + expectIdent(QStringLiteral("a property name"));
        }
        expectSymbol("=");
        p.value = parseValue(depth);
        return p;
    }

    DValue parseValue(int depth) {
        if (depth > kMaxDepth) throw ParseError{m_tok.line, QStringLiteral("values nested too deeply")};
        DValue v;
        v.line = m_tok.line;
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
                    if (m_tok.type == Token::Int) advance();
                    expectSymbol("]");
                }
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
            v.bin = m_lex.binary(v.line);
            advance();
            return v;
        }
        throw ParseError{m_tok.line, QStringLiteral("value expected but %1 found").arg(describe())};
    }

    Lexer m_lex;
    Token m_tok;
};

// ---- Applying ------------------------------------------------------------------------------

// Properties that only the designer used; descriptions written by it may carry them.
bool isDesignOnly(const QString& name) {
    static const char* const names[] = {"DesignSize", "ExplicitLeft", "ExplicitTop", "ExplicitWidth",
                                        "ExplicitHeight", "Ctl3D", "ParentCtl3D", "IsControl",
                                        "BiDiMode", "ParentBiDiMode", "DragCursor", "DragKind",
                                        "DragMode", "Constraints", "UseDockManager", "DockSite",
                                        "WidthType"};
    for (const char* n : names) {
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QString className(const QObject* o) { return QString::fromLatin1(o->metaObject()->className()); }

QString describeObject(const QObject* o) {
    const QString name = o->objectName();
    return name.isEmpty() ? className(o) : className(o) + QLatin1Char(' ') + name;
}

std::optional<int> enumValue(const QMetaEnum& e, const QString& key) {
    bool ok = false;
    const int v = e.keyToValue(key.trimmed().toLatin1().constData(), &ok);
    if (ok) return v;
    for (int i = 0; i < e.keyCount(); ++i) {
        if (key.trimmed().compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0) return e.value(i);
    }
    return std::nullopt;
}

class Loader {
public:
    explicit Loader(QObject* root) : m_root(root) {}

    void run(const DObject& top) {
        const QString cls = top.className;
        if (!m_root->inherits(cls.toLatin1().constData()) && cls.compare(className(m_root), Qt::CaseInsensitive) != 0)
            throw ParseError{top.line, QStringLiteral("a description of %1 cannot be read into %2").arg(cls, className(m_root))};
        beginLoading(m_root);
        if (!top.name.isEmpty()) setName(m_root, top.name, top.line);
        applyProps(m_root, top.props);
        for (const DObject& child : top.children) readChild(child, m_root);
        resolveFixups();
    }

    // Clears the loading state and tells every component read that it is complete,
    // whether the read succeeded or not.
    void finish() {
        for (const auto& o : std::as_const(m_loaded)) {
            if (Component* c = AsComponent(o.data())) c->SetLoading(false);
        }
        for (const auto& o : std::as_const(m_loaded)) {
            if (o && o != m_root) {
                if (Component* c = AsComponent(o.data())) c->Loaded();
            }
        }
        if (Component* c = AsComponent(m_root)) c->Loaded();
    }

private:
    struct Fixup {
        QPointer<QObject> target;
        QByteArray property;
        QString reference;
        int line;
    };

    void beginLoading(QObject* o) {
        if (Component* c = AsComponent(o)) c->SetLoading(true);
        if (!m_loaded.contains(o)) m_loaded.append(o);
    }

    void setName(QObject* o, const QString& name, int line) {
        Component* c = AsComponent(o);
        if (!c) {
            o->setObjectName(name);
            return;
        }
        try {
            c->SetName(name);
        } catch (const EComponentError& e) {
            throw ParseError{line, QString::fromUtf8(e.what())};
        }
    }

    void readChild(const DObject& node, QObject* enclosing) {
        QObject* obj = nullptr;
        if (node.kind == DObject::Inherited) {
            Component* r = AsComponent(m_root);
            obj = r ? r->FindComponent(node.name) : nullptr;
            if (!obj) throw ParseError{node.line, QStringLiteral("inherited component %1 does not exist").arg(node.name)};
            if (!obj->inherits(node.className.toLatin1().constData()))
                throw ParseError{node.line, QStringLiteral("%1 is a %2, not a %3").arg(node.name, className(obj), node.className)};
            beginLoading(obj);
        } else {
            if (!FindClass(node.className))
                throw ParseError{node.line, QStringLiteral("class %1 is not registered").arg(node.className)};
            if (!node.name.isEmpty()) {
                if (Component* r = AsComponent(m_root); r && r->FindComponent(node.name))
                    throw ParseError{node.line, QStringLiteral("a component named %1 already exists").arg(node.name)};
            }
            obj = CreateComponent(node.className, m_root);
            if (!obj) throw ParseError{node.line, QStringLiteral("class %1 could not be created").arg(node.className)};
            beginLoading(obj);
            if (!node.name.isEmpty()) setName(obj, node.name, node.line);
            if (enclosing != m_root || obj->isWidgetType()) {
                Component* c = AsComponent(obj);
                if (!c || !c->SetParentComponent(enclosing))
                    throw ParseError{node.line, QStringLiteral("%1 cannot be placed in %2").arg(describeObject(obj), describeObject(enclosing))};
            }
        }
        applyProps(obj, node.props);
        for (const DObject& child : node.children) readChild(child, obj);
    }

    void applyProps(QObject* obj, const QList<DProp>& props) {
        for (const DProp& p : props) applyProp(obj, p.path, p.value, p.line);
    }

    void applyProp(QObject* obj, const QString& path, const DValue& value, int line) {
        // Most names have no dot: the name itself is the one part, without copying it.
        const QStringList parts = path.contains(QLatin1Char('.')) ? path.split(QLatin1Char('.')) : QStringList{path};
        QObject* target = obj;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            const QMetaProperty mp = FindProperty(target, parts.at(i));
            if (!mp.isValid()) {
                if (i == 0 && isDesignOnly(parts.at(i))) return;
                throw ParseError{line, QStringLiteral("%1 has no property %2").arg(describeObject(target), parts.at(i))};
            }
            QObject* next = mp.read(target).value<QObject*>();
            if (!next) throw ParseError{line, QStringLiteral("%1.%2 is not an object").arg(describeObject(target), parts.at(i))};
            target = next;
        }
        const QString name = parts.last();
        // The texts of a string list, and the picture of a bitmap.
        if (auto* strings = qobject_cast<TStrings*>(target); strings && name.compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0) {
            if (value.kind != DValue::List) throw ParseError{line, QStringLiteral("a list of strings expected")};
            QStringList lines;
            for (const DValue& v : value.list) {
                if (v.kind != DValue::String) throw ParseError{v.line, QStringLiteral("a string expected in the list")};
                lines.append(v.s);
            }
            strings->SetStringList(lines);
            return;
        }
        if (auto* bmp = qobject_cast<TBitmap*>(target); bmp && name.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0) {
            if (value.kind != DValue::Binary) throw ParseError{line, QStringLiteral("binary data expected")};
            if (!bmp->LoadFromStreamData(value.bin)) throw ParseError{line, QStringLiteral("the data is not a bitmap")};
            return;
        }
        const QMetaProperty mp = FindProperty(target, name);
        if (!mp.isValid()) {
            if (parts.size() == 1 && isDesignOnly(name)) return;
            // Where the designer drew a component without a window.
            if (parts.size() == 1 && !target->isWidgetType() && AsComponent(target) &&
                (name.compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0 ||
                 name.compare(QLatin1String("Top"), Qt::CaseInsensitive) == 0))
                return;
            throw ParseError{line, QStringLiteral("%1 has no property %2").arg(describeObject(target), name)};
        }
        setValue(target, mp, value, line);
    }

    void setValue(QObject* target, const QMetaProperty& mp, const DValue& value, int line) {
        // Named in messages only: worked out when something fails, not for every value.
        const auto where = [target, &mp] { return describeObject(target) + QLatin1Char('.') + QLatin1String(mp.name()); };
        auto fail = [&](const QString& why) -> ParseError { return ParseError{line, where() + QLatin1String(": ") + why}; };
        QVariant v;
        const QMetaType type = mp.metaType();
        if (mp.isEnumType()) {
            const QMetaEnum e = mp.enumerator();
            int bits = 0;
            if (value.kind == DValue::Int) {
                bits = int(value.i);
            } else if (value.kind == DValue::Ident && !mp.isFlagType()) {
                const auto x = enumValue(e, value.s);
                if (!x) throw fail(QStringLiteral("%1 is not a value of %2").arg(value.s, QLatin1String(e.name())));
                bits = *x;
            } else if (value.kind == DValue::Set && mp.isFlagType()) {
                for (const QString& k : value.set) {
                    const auto x = enumValue(e, k);
                    if (!x) throw fail(QStringLiteral("%1 is not a value of %2").arg(k, QLatin1String(e.name())));
                    bits |= *x;
                }
            } else {
                throw fail(QStringLiteral("a value of %1 expected").arg(QLatin1String(e.name())));
            }
            v = QVariant(bits);
        } else if (type == QMetaType::fromType<qlrp::Method>()) {
            if (value.kind != DValue::Ident) throw fail(QStringLiteral("a handler name expected"));
            Component* r = AsComponent(m_root);
            const qlrp::Method m = r ? r->MethodAddress(value.s) : qlrp::Method();
            if (!m.isAssigned()) throw fail(QStringLiteral("%1 publishes no handler %2").arg(className(m_root), value.s));
            v = QVariant::fromValue(m);
        } else if (type == QMetaType::fromType<QObject*>()) {
            if (value.kind == DValue::Ident) {
                m_fixups.append(Fixup{target, QByteArray(mp.name()), value.s, line});
                return;
            }
            QObject* current = mp.read(target).value<QObject*>();
            if (value.kind == DValue::Collection) {
                auto* coll = qobject_cast<TCollection*>(current);
                if (!coll) throw fail(QStringLiteral("not a collection"));
                coll->BeginUpdate();
                coll->Clear();
                for (const DItem& item : value.items) {
                    QObject* it = coll->Add();
                    for (const DProp& p : item.props) applyProp(it, p.path, p.value, p.line);
                }
                coll->EndUpdate();
                return;
            }
            if (value.kind == DValue::List) {
                auto* strings = qobject_cast<TStrings*>(current);
                if (!strings) throw fail(QStringLiteral("not a string list"));
                DValue copy = value;
                applyProp(strings, QStringLiteral("Strings"), copy, line);
                return;
            }
            throw fail(QStringLiteral("a component name expected"));
        } else {
            switch (type.id()) {
            case QMetaType::Bool:
                if (value.kind == DValue::Ident && value.s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) v = true;
                else if (value.kind == DValue::Ident && value.s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) v = false;
                else throw fail(QStringLiteral("True or False expected"));
                break;
            case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::UChar:
            case QMetaType::UInt: case QMetaType::Long: case QMetaType::LongLong: {
                qint64 n = 0;
                if (value.kind == DValue::Int) {
                    n = value.i;
                } else if (value.kind == DValue::Ident) {
                    int x = 0;
                    if (!IdentToInt(value.s, &x)) throw fail(QStringLiteral("%1 is not a known identifier").arg(value.s));
                    n = x;
                } else {
                    throw fail(QStringLiteral("an integer expected"));
                }
                if (type.id() == QMetaType::Int && (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()))
                    throw fail(QStringLiteral("%1 is out of range").arg(n));
                v = QVariant(n);
                break;
            }
            case QMetaType::Double: case QMetaType::Float:
                if (value.kind == DValue::Int) v = double(value.i);
                else if (value.kind == DValue::Float) v = value.f;
                else throw fail(QStringLiteral("a number expected"));
                break;
            case QMetaType::QString:
                if (value.kind != DValue::String) throw fail(QStringLiteral("a string expected"));
                v = value.s;
                break;
            case QMetaType::QStringList: {
                if (value.kind != DValue::List) throw fail(QStringLiteral("a list of strings expected"));
                QStringList l;
                for (const DValue& x : value.list) {
                    if (x.kind != DValue::String) throw fail(QStringLiteral("a string expected in the list"));
                    l.append(x.s);
                }
                v = l;
                break;
            }
            default:
                throw fail(QStringLiteral("properties of type %1 cannot be set here").arg(QLatin1String(type.name())));
            }
        }
        write(target, mp, v, line, where);
    }

    template <typename Where>
    void write(QObject* target, const QMetaProperty& mp, const QVariant& v, int line, const Where& where) {
        bool ok = false;
        std::optional<QString> why;
        try {
            ok = mp.write(target, v);
        } catch (const std::exception& e) {
            why = QString::fromUtf8(e.what());
        }
        if (ok && !why) return;
        throw ParseError{line, where() + QLatin1String(": ") + why.value_or(QStringLiteral("the value is not accepted"))};
    }

    void resolveFixups() {
        Component* r = AsComponent(m_root);
        for (const Fixup& f : std::as_const(m_fixups)) {
            if (!f.target) continue;
            QObject* ref = nullptr;
            if (f.reference.compare(QLatin1String("nil"), Qt::CaseInsensitive) != 0) {
                if (f.reference.compare(m_root->objectName(), Qt::CaseInsensitive) == 0) ref = m_root;
                else if (r) ref = r->FindComponent(f.reference);
                if (!ref) throw ParseError{f.line, QStringLiteral("component %1 does not exist").arg(f.reference)};
            }
            const QMetaProperty mp = FindProperty(f.target, QString::fromLatin1(f.property));
            write(f.target, mp, QVariant::fromValue(ref), f.line,
                  [&f] { return describeObject(f.target) + QLatin1Char('.') + QString::fromLatin1(f.property); });
        }
    }

    QObject* m_root;
    QList<QPointer<QObject>> m_loaded;
    QList<Fixup> m_fixups;
};

// A registered description is parsed the first time a form reads it and the tree is kept:
// every later form of the class only builds its controls from it. The table holds one
// entry per form class, so it stays as small as the set of registered descriptions.
struct Description {
    QString text;
    std::shared_ptr<const DObject> tree;  // null until first read, or when the text is faulty
    QString error;                        // the parse error of a faulty text
    bool parsed = false;
};

QHash<QString, Description>& descriptions() {
    static QHash<QString, Description> table;
    return table;
}

// The parsed tree of `text`, or null with `error` set.
std::shared_ptr<const DObject> parseText(const QString& text, QString* error) {
    if (text.size() > kMaxText) {
        if (error) *error = QStringLiteral("line 1: description too large");
        return nullptr;
    }
    try {
        return std::make_shared<const DObject>(Parser(text).parseRoot());
    } catch (const ParseError& e) {
        if (error) *error = QStringLiteral("line %1: %2").arg(e.line).arg(e.message);
        return nullptr;
    }
}

bool readTree(QObject* root, const DObject& tree, QString* error) {
    Loader loader(root);
    bool ok = true;
    try {
        loader.run(tree);
    } catch (const ParseError& e) {
        if (error) *error = QStringLiteral("line %1: %2").arg(e.line).arg(e.message);
        ok = false;
    }
    loader.finish();
    return ok;
}

}  // namespace

QMetaProperty FindProperty(const QObject* object, const QString& name) {
    if (!object || name.isEmpty()) return {};
    const QMetaObject* mo = object->metaObject();
    // Every form of a class asks for the same names: the answer is kept per class and
    // name (classes do not change while the program runs).
    thread_local QHash<std::pair<const QMetaObject*, QString>, QMetaProperty> known;
    const auto key = std::make_pair(mo, name);
    if (auto it = known.constFind(key); it != known.constEnd()) return *it;
    int found = mo->indexOfProperty(name.toLatin1().constData());
    for (int i = mo->propertyCount() - 1; found < 0 && i >= 0; --i) {
        if (name.compare(QLatin1String(mo->property(i).name()), Qt::CaseInsensitive) == 0) found = i;
    }
    if (known.size() >= 4096) known.clear();  // names from bad descriptions must not pile up
    const QMetaProperty p = found >= 0 ? mo->property(found) : QMetaProperty();
    known.insert(key, p);
    return p;
}

bool CheckDescriptionSyntax(const QString& text, QString* error) {
    if (text.size() > kMaxText) {
        if (error) *error = QStringLiteral("line 1: description too large");
        return false;
    }
    try {
        Parser(text).parseRoot();
        return true;
    } catch (const ParseError& e) {
        if (error) *error = QStringLiteral("line %1: %2").arg(e.line).arg(e.message);
        return false;
    }
}

bool ReadComponentText(QObject* root, const QString& text, QString* error) {
    if (!root) {
        if (error) *error = QStringLiteral("no component to read into");
        return false;
    }
    const std::shared_ptr<const DObject> tree = parseText(text, error);
    return tree && readTree(root, *tree, error);
}

void RegisterFormDescription(const QString& className, const QString& text) {
    descriptions().insert(className.toLower(), Description{text, nullptr, QString(), false});
}

QString FormDescription(const QString& className) { return descriptions().value(className.toLower()).text; }

void ReadFormDescriptions(TForm* form) {
    QStringList chain;
    for (const QMetaObject* mo = form->metaObject(); mo && mo != &TForm::staticMetaObject; mo = mo->superClass())
        chain.prepend(QString::fromLatin1(mo->className()));
    for (const QString& cls : std::as_const(chain)) {
        const auto it = descriptions().find(cls.toLower());
        if (it == descriptions().end() || it->text.isEmpty()) continue;
        if (!it->parsed) {
            it->tree = parseText(it->text, &it->error);
            it->parsed = true;
        }
        // Held here: an event handler run while the form is read may register anew.
        const std::shared_ptr<const DObject> tree = it->tree;
        QString error = it->error;
        if (!tree || !readTree(form, *tree, &error))
            throw EComponentError((cls + QLatin1String(": ") + error).toStdString());
    }
}

}  // namespace qlrp::vcl
