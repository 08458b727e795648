/*
 * Applies parsed descriptions to live objects. A Loader walks the DObject tree onto an existing
 * root: it checks the root's class, marks each component as loading, finds inherited children or
 * creates new ones, and writes each property through Qt's meta-object system. Properties that name
 * other components are queued and written only after the whole tree is read, so they may point
 * forward in the text. finish runs after every read, clearing loading flags and calling Loaded.
 * Registered descriptions are kept per class in a static table, parsed once, and applied for each
 * class between TForm and the form's own class, base classes first.
 */
#include "vcl/formreader.h"

#include "vcl/formparser.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "vcl/propbyname.h"

#include <QHash>
#include <QMetaEnum>

#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace qlrp::vcl {

namespace {

using namespace formtext;

// ---- Applying ------------------------------------------------------------------------------

// Properties that only the designer used; descriptions written by it may carry them.
bool isDesignOnly(const QString& name) {
    // Matched by name only and case-insensitively, and consulted only when the target has no
    // property of that name.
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

// Gives 'TButton Button1' for a named object and just the class name otherwise, for use in
// messages.
QString describeObject(const QObject* o) {
    const QString name = o->objectName();
    return name.isEmpty() ? className(o) : className(o) + QLatin1Char(' ') + name;
}

std::optional<int> enumValue(const QMetaEnum& e, const QString& key) {
    qint64 v = 0;
    // Narrowed to int, the type the enum branch of setValue builds its QVariant from.
    if (!FindEnumValueByName(e, key, &v)) return std::nullopt;
    return int(v);
}

class Loader {
public:
    explicit Loader(QObject* root) : m_root(root) {}

    // Order matters: the root is marked loading before any property is set, names come before
    // properties, properties before children, and references are resolved last, once every
    // component exists.
    void run(const DObject& top) {
        const QString cls = top.className;
        // inherits compares class names exactly, so the second test lets the description's class
        // name differ from the root's only in case.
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
        // Two passes: every loading flag is cleared before any Loaded runs, so each Loaded sees
        // all components already out of the loading state.
        for (const auto& o : std::as_const(m_loaded)) {
            if (Component* c = AsComponent(o.data())) c->SetLoading(false);
        }
        for (const auto& o : std::as_const(m_loaded)) {
            // Entries for objects destroyed meanwhile are null and skipped, and the root gets
            // Loaded last, after all its components.
            if (o && o != m_root) {
                if (Component* c = AsComponent(o.data())) c->Loaded();
            }
        }
        if (Component* c = AsComponent(m_root)) c->Loaded();
    }

private:
    struct Fixup {
        // A QPointer, so a target destroyed before resolution turns to null and is skipped.
        QPointer<QObject> target;
        QByteArray property;
        QString reference;
        int line;
    };

    void beginLoading(QObject* o) {
        if (Component* c = AsComponent(o)) c->SetLoading(true);
        // An inherited component may be reached more than once; it is listed once, so it gets one
        // Loaded.
        if (!m_loaded.contains(o)) m_loaded.append(o);
    }

    void setName(QObject* o, const QString& name, int line) {
        Component* c = AsComponent(o);
        // Objects that are not components just take the name as their objectName.
        if (!c) {
            o->setObjectName(name);
            return;
        }
        try {
            c->SetName(name);
        } catch (const EComponentError& e) {
            // A name the component refuses becomes a ParseError on the object's line.
            throw ParseError{line, QString::fromUtf8(e.what())};
        }
    }

    void readChild(const DObject& node, QObject* enclosing) {
        QObject* obj = nullptr;
        // For inherited, the component the root already holds under that name is found and checked
        // against the stated class; nothing is created.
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
            // A new component's name must not already be taken in the root, and this is checked
            // before creating it.
            if (!node.name.isEmpty()) {
                if (Component* r = AsComponent(m_root); r && r->FindComponent(node.name))
                    throw ParseError{node.line, QStringLiteral("a component named %1 already exists").arg(node.name)};
            }
            // Created with the root passed along, whatever object it is nested in.
            obj = CreateComponentForReader(node.className, m_root);
            if (!obj) throw ParseError{node.line, QStringLiteral("class %1 could not be created").arg(node.className)};
            beginLoading(obj);
            if (!node.name.isEmpty()) setName(obj, node.name, node.line);
            // Nested objects and every widget get a parent, while a non-visual component directly
            // under the root is only created; a refusal from SetParentComponent fails the read.
            if (enclosing != m_root || obj->isWidgetType()) {
                Component* c = AsComponent(obj);
                if (!c || !c->SetParentComponent(enclosing))
                    throw ParseError{node.line, QStringLiteral("%1 cannot be placed in %2").arg(describeObject(obj), describeObject(enclosing))};
            }
        }
        // Properties are set before children are read, so children find their parent already
        // configured.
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
        // Every part but the last must read as a QObject: for Font.Style, Font is read from the
        // object and Style is set on what it returns.
        for (int i = 0; i + 1 < parts.size(); ++i) {
            const QMetaProperty mp = FindPropByName(target->metaObject(), parts.at(i));
            if (!mp.isValid()) {
                // A design-only name is skipped only as the first part, together with whatever
                // follows it.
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
            // Strings on a string list takes only a list of string values and replaces the whole
            // list at once.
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
            // Data on a bitmap takes only binary data, and the bitmap must accept it.
            if (value.kind != DValue::Binary) throw ParseError{line, QStringLiteral("binary data expected")};
            if (!bmp->LoadFromStreamData(value.bin)) throw ParseError{line, QStringLiteral("the data is not a bitmap")};
            return;
        }
        const QMetaProperty mp = FindPropByName(target->metaObject(), name);
        if (!mp.isValid()) {
            // A design-only name is skipped only when it is the whole path.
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
        // For any enum an integer is taken as raw bits; an identifier names one value of a plain
        // enum; a set such as [a, b] ORs the named values of a flag type. Any other pairing is
        // refused.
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
            // Event handlers: the identifier is looked up on the root, and a name the root does
            // not publish is refused.
            if (value.kind != DValue::Ident) throw fail(QStringLiteral("a handler name expected"));
            Component* r = AsComponent(m_root);
            const qlrp::Method m = r ? r->MethodAddress(value.s) : qlrp::Method();
            if (!m.isAssigned()) throw fail(QStringLiteral("%1 publishes no handler %2").arg(className(m_root), value.s));
            v = QVariant::fromValue(m);
        } else if (type == QMetaType::fromType<QObject*>()) {
            if (value.kind == DValue::Ident) {
                // Deferred, because the named component may be defined later in the text.
                m_fixups.append(Fixup{target, QByteArray(mp.name()), value.s, line});
                return;
            }
            QObject* current = mp.read(target).value<QObject*>();
            // The collection is emptied and rebuilt with one new item per description item, and
            // each item's properties are applied like any others.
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
            // A list given for a string-list property goes through the Strings handling in
            // applyProp.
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
            // Every integer type accepts a number or an identifier known to IdentToInt; only Int
            // is range-checked here, so other widths depend on the property write.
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
                // For example, 3000000000 for an int property is refused here rather than wrapped.
                if (type.id() == QMetaType::Int && (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()))
                    throw fail(QStringLiteral("%1 is out of range").arg(n));
                v = QVariant(n);
                break;
            }
            case QMetaType::Double: case QMetaType::Float:
                // An integer is accepted for a floating-point property: 2 becomes 2.0.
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
            // Any other property type is refused, with its type named in the message.
            default:
                throw fail(QStringLiteral("properties of type %1 cannot be set here").arg(QLatin1String(type.name())));
            }
        }
        write(target, mp, v, line, where);
    }

    // A false return from the write and an exception from the setter both become a ParseError; the
    // exception text is kept when there is one.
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

    // Runs after the whole tree is read, in the order the references appeared.
    void resolveFixups() {
        Component* r = AsComponent(m_root);
        for (const Fixup& f : std::as_const(m_fixups)) {
            if (!f.target) continue;
            QObject* ref = nullptr;
            // nil, in any case, writes a null reference. The root matches by its own name in any
            // case, and other names are looked up among the root's components.
            if (f.reference.compare(QLatin1String("nil"), Qt::CaseInsensitive) != 0) {
                if (f.reference.compare(m_root->objectName(), Qt::CaseInsensitive) == 0) ref = m_root;
                else if (r) ref = r->FindComponent(f.reference);
                if (!ref) throw ParseError{f.line, QStringLiteral("component %1 does not exist").arg(f.reference)};
            }
            // Found again by name, since the fixup stores only the property's name.
            const QMetaProperty mp = FindPropByName(f.target->metaObject(), QString::fromLatin1(f.property));
            write(f.target, mp, QVariant::fromValue(ref), f.line,
                  [&f] { return describeObject(f.target) + QLatin1Char('.') + QString::fromLatin1(f.property); });
        }
    }

    QObject* m_root;
    // Every object read so far, each listed once, in the order first reached.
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
    // Set on the first read whether or not parsing succeeded.
    bool parsed = false;
};

QHash<QString, Description>& descriptions() {
    // A function-local static, created on first use.
    static QHash<QString, Description> table;
    return table;
}

// The parsed tree of `text`, or null with `error` set.
std::shared_ptr<const DObject> parseText(const QString& text, QString* error) {
    try {
        return std::make_shared<const DObject>(ParseDescription(text));
    } catch (const ParseError& e) {
        // The error has the form 'line N: message'.
        if (error) *error = QStringLiteral("line %1: %2").arg(e.line).arg(e.message);
        return nullptr;
    }
}

// finish runs even when the read threw, so components never stay marked as loading.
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

// Parses the text and discards the tree, so nothing is created.
bool CheckDescriptionSyntax(const QString& text, QString* error) { return parseText(text, error) != nullptr; }

bool ReadComponentText(QObject* root, const QString& text, QString* error) {
    if (!root) {
        if (error) *error = QStringLiteral("no component to read into");
        return false;
    }
    const std::shared_ptr<const DObject> tree = parseText(text, error);
    // The read runs only when the parse gave a tree; both fill error in the same way.
    return tree && readTree(root, *tree, error);
}

void RegisterFormDescription(const QString& className, const QString& text) {
    // Keys are lower-cased so lookups ignore case; registering again replaces the text and drops
    // any cached tree or error.
    descriptions().insert(className.toLower(), Description{text, nullptr, QString(), false});
}

// An unregistered class gives an empty text.
QString FormDescription(const QString& className) { return descriptions().value(className.toLower()).text; }

void ReadFormDescriptions(TForm* form) {
    QStringList chain;
    // Collects the form's class and its bases up to but not including TForm, prepending so bases
    // come first: a TForm2 derived from TForm1 reads TForm1's description, then TForm2's.
    for (const QMetaObject* mo = form->metaObject(); mo && mo != &TForm::staticMetaObject; mo = mo->superClass())
        chain.prepend(QString::fromLatin1(mo->className()));
    for (const QString& cls : std::as_const(chain)) {
        const auto it = descriptions().find(cls.toLower());
        // Classes with no description, or an empty one, are skipped.
        if (it == descriptions().end() || it->text.isEmpty()) continue;
        // Parsed once per registration; a faulty text caches its null tree and its error, so later
        // forms fail with the same message without parsing again.
        if (!it->parsed) {
            it->tree = parseText(it->text, &it->error);
            it->parsed = true;
        }
        // Held here: an event handler run while the form is read may register anew.
        const std::shared_ptr<const DObject> tree = it->tree;
        QString error = it->error;
        // Any failure stops the chain and is raised as EComponentError, prefixed with the class
        // name.
        if (!tree || !readTree(form, *tree, &error))
            throw EComponentError((cls + QLatin1String(": ") + error).toStdString());
    }
}

}  // namespace qlrp::vcl
