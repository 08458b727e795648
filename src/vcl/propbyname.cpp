/*
 * Answers property reads and writes by case-insensitive name or dotted path on any QObject,
 * turning each property into a small set of kinds with a fixed number or text form. FindPropByName
 * finds one segment through a per-thread, per-class index of lower-cased names. resolve walks a
 * path segment by segment to the object and property it ends on. The public getters and setters
 * each resolve the path, check the property's kind with GetPropKind, then go through readOrdinal
 * and writeOrdinal, which do the range checks and the colour and enumeration conversions. Text
 * forms are parsed by the helpers in the "Names of values" section.
 */
#include "vcl/propbyname.h"

#include "vcl/vcltypes.h"

#include <QMetaEnum>
#include <QVariant>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qlrp {
namespace {

// ---- Finding a property without regard to case ------------------------------------------

// QMetaObject only finds exact names, so each class gets an index of its properties by
// lower-case name, built once per thread on first use.
struct Candidate {
    QMetaProperty property;  // kept, since making one from its index is not free
    int level;               // 0 = declared by the class itself, 1 = by its base class, ...
};
using ClassIndex = std::unordered_map<std::string, std::vector<Candidate>>;

// Only A to Z are lowered. FindPropByName refuses anything above 0x7F before calling this, so no
// other letters need handling.
char asciiLower(char16_t c) { return char(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c); }

// The returned reference stays valid for the life of the thread, because entries are added to the
// cache but never erased.
const ClassIndex& classIndex(const QMetaObject* meta) {
    thread_local std::unordered_map<const QMetaObject*, std::unique_ptr<ClassIndex>> cache;
    // operator[] inserts an empty slot on the first lookup of a class, so a null slot means the
    // index has not been built yet.
    std::unique_ptr<ClassIndex>& slot = cache[meta];
    if (!slot) {
        slot = std::make_unique<ClassIndex>();
        int level = 0;
        // The walk goes from the class itself up to its bases, so each key's candidates end up
        // ordered by level, lowest first. FindPropByName relies on the front entry being the most
        // derived.
        for (const QMetaObject* m = meta; m; m = m->superClass(), ++level) {
            for (int i = m->propertyOffset(); i < m->propertyCount(); ++i) {
                // The range from propertyOffset to propertyCount covers only the properties m
                // declares itself. Their indices are the same in the derived meta object, so
                // reading them through meta gives the same properties.
                const QMetaProperty p = meta->property(i);
                std::string key = p.name();
                // The cast through unsigned char keeps bytes above 0x7F from turning into negative
                // char16_t values.
                for (char& c : key) c = asciiLower(char16_t(static_cast<unsigned char>(c)));
                (*slot)[key].push_back({p, level});
            }
        }
    }
    return *slot;
}

// ---- Kinds and raw values -----------------------------------------------------------------

bool isMethodType(const QMetaType& t) { return t == QMetaType::fromType<Method>(); }

// Enumerations and flags travel in QVariants of their own type; their storage is the
// integer of the enum's size, which is all we need to read or write them.
qint64 readEnumStorage(const QVariant& v) {
    const void* p = v.constData();
    // Values are sign-extended from their storage size, so a one-byte enum holding 0xFF reads as
    // -1. A size other than 1, 2, 4 or 8 reads as 0.
    switch (v.metaType().sizeOf()) {
    case 1: return *static_cast<const qint8*>(p);
    case 2: return *static_cast<const qint16*>(p);
    case 4: return *static_cast<const qint32*>(p);
    case 8: return *static_cast<const qint64*>(p);
    default: return 0;
    }
}

QVariant makeEnumValue(const QMetaType& t, qint64 value) {
    // This builds a default value of the enum's own type and then overwrites its low bytes. An
    // unsupported size gives an invalid QVariant, which writeOrdinal treats as a refused write.
    QVariant v(t, nullptr);
    void* p = v.data();
    switch (t.sizeOf()) {
    case 1: *static_cast<qint8*>(p) = qint8(value); break;
    case 2: *static_cast<qint16*>(p) = qint16(value); break;
    case 4: *static_cast<qint32*>(p) = qint32(value); break;
    case 8: *static_cast<qint64*>(p) = value; break;
    default: return {};
    }
    return v;
}

// QColor lives in QtGui; this library stays on QtCore and reaches colours through their
// "#rrggbb" names, which QtGui registers as a conversion wherever colours exist at all.
bool colorToNumber(const QVariant& v, qint64& out) {
    QString name = v.toString();
    if (!name.startsWith(QLatin1Char('#'))) return false;
    name = name.right(6);  // "#aarrggbb" carries alpha first
    bool ok = false;
    const uint rgb = name.toUInt(&ok, 16);
    // A short name such as "#fff" is still under six digits after right(6), so it is refused here.
    if (!ok || name.size() != 6) return false;
    const uint r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // Channels are swapped into 0x00BBGGRR. For example, "#ff8000" gives rgb 0xFF8000, with r
    // 0xFF, g 0x80 and b 0, so out is 0x0080FF.
    out = qint64(r | (g << 8) | (b << 16));
    return true;
}

bool numberToColor(const QMetaType& colorType, qint64 number, QVariant& out) {
    // Only plain RGB numbers have a colour of their own; system colours, clNone and
    // clDefault need a palette this layer does not have.
    if (number < 0 || number > 0xFFFFFF) return false;
    const uint r = number & 0xFF, g = (number >> 8) & 0xFF, b = (number >> 16) & 0xFF;
    // This is the reverse of colorToNumber. 0x0080FF gives r 0xFF, g 0x80 and b 0, so the text is
    // "#ff8000", zero-padded to six digits.
    QVariant v(QStringLiteral("#%1").arg((r << 16) | (g << 8) | b, 6, 16, QLatin1Char('0')));
    // This fails where no conversion from string to the colour type is registered, and the write
    // is then refused.
    if (!v.convert(colorType)) return false;
    out = v;
    return true;
}

bool readOrdinal(const QMetaProperty& p, const QObject* o, qint64& out) {
    const QVariant v = p.read(o);
    if (!v.isValid()) return false;
    if (p.isEnumType()) {
        // Enumerations and flags are checked first, because their meta types are their own and
        // would not match any case of the switch below.
        out = readEnumStorage(v);
        return true;
    }
    switch (p.metaType().id()) {
    case QMetaType::Bool: out = v.toBool() ? 1 : 0; return true;
    case QMetaType::QChar: out = v.value<QChar>().unicode(); return true;
    case QMetaType::Char16: out = v.value<char16_t>(); return true;
    // Values above the qint64 maximum are reinterpreted as the signed number with the same 64
    // bits.
    case QMetaType::ULongLong: out = qint64(v.toULongLong()); return true;
    case QMetaType::QColor: return colorToNumber(v, out);
    default: {
        bool ok = false;
        // Any other type counts only if QVariant can turn it into a long long.
        out = v.toLongLong(&ok);
        return ok;
    }
    }
}

bool inRange(qint64 v, qint64 low, qint64 high) { return v >= low && v <= high; }

bool flagsMaskCovers(const QMetaEnum& e, qint64 value) {
    quint64 mask = 0;
    // The mask is the union of all key values. With keys 1, 2 and 4 the mask is 7, so 5 passes and
    // 8 is refused.
    for (int k = 0; k < e.keyCount(); ++k) mask |= quint64(uint(e.value(k)));
    return (quint64(value) & ~mask) == 0;
}

bool writeOrdinal(const QMetaProperty& p, QObject* o, qint64 value) {
    if (!p.isWritable()) return false;
    const QMetaType t = p.metaType();
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        if (p.isFlagType()) {
            // Flags accept any 32-bit pattern, signed or unsigned, as long as no bit lies outside
            // the keys' mask.
            if (!inRange(value, std::numeric_limits<qint32>::min(), std::numeric_limits<quint32>::max()) ||
                !flagsMaskCovers(e, value))
                return false;
        } else if (!inRange(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()) ||
                   !e.valueToKey(int(value))) {
            return false;
        }
        // The value is rebuilt in the property's own enum type, since a plain integer QVariant
        // would not have that meta type.
        const QVariant v = makeEnumValue(t, value);
        return v.isValid() && p.write(o, v);
    }
    QVariant v;
    switch (t.id()) {
    case QMetaType::Bool:
        if (value != 0 && value != 1) return false;
        v = QVariant(value == 1);
        break;
    case QMetaType::Int:
    case QMetaType::Long:
        if (!inRange(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())) return false;
        v = QVariant(int(value));
        break;
    case QMetaType::UInt:
    case QMetaType::ULong:
        // Colours are signed in the host (system colours are negative) but often held
        // unsigned here: take the same 32 bits either way.
        if (!inRange(value, std::numeric_limits<qint32>::min(), std::numeric_limits<quint32>::max())) return false;
        v = QVariant(uint(quint32(value)));
        break;
    case QMetaType::Short:
        if (!inRange(value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max())) return false;
        // Short, char and unsigned types are carried as int or uint after their range check. The
        // convert step below turns them into the exact meta type.
        v = QVariant(int(value));
        break;
    case QMetaType::UShort:
    case QMetaType::QChar:
    case QMetaType::Char16:
        if (!inRange(value, 0, 0xFFFF)) return false;
        // A QChar needs its own value. UShort and Char16 take a uint and are converted below.
        v = t.id() == QMetaType::QChar ? QVariant(QChar(char16_t(value))) : QVariant(uint(value));
        break;
    case QMetaType::Char:
    case QMetaType::SChar:
        if (!inRange(value, std::numeric_limits<qint8>::min(), std::numeric_limits<qint8>::max())) return false;
        v = QVariant(int(value));
        break;
    case QMetaType::UChar:
        if (!inRange(value, 0, 0xFF)) return false;
        v = QVariant(uint(value));
        break;
    case QMetaType::LongLong: v = QVariant(value); break;
    case QMetaType::ULongLong:
        if (value < 0) return false;
        v = QVariant(quint64(value));
        break;
    case QMetaType::QColor:
        if (!numberToColor(t, value, v)) return false;
        break;
    default: return false;
    }
    // This only converts when the variant's type differs from the property's, as with Short or
    // UChar. Any failed conversion refuses the write.
    if (v.metaType() != t && !v.convert(t)) return false;
    return p.write(o, v);
}

// ---- Names of values --------------------------------------------------------------------

// The identifiers the host's streaming knows for integer properties: colours, character
// sets and cursors, as form descriptions write them too.
bool identToNumber(const QString& text, qint64& out) {
    int value = 0;
    // IdentToInt answers an int, which is widened to qint64 here.
    if (!vcl::IdentToInt(text, &value)) return false;
    out = value;
    return true;
}

// Decimal with a sign, or "$FF" / "0xFF" as the host writes numbers in resources.
bool parseOrdinalText(const QString& text, qint64& out) {
    const QString s = text.trimmed();
    bool ok = false;
    if (s.startsWith(QLatin1Char('$')))
        out = s.mid(1).toLongLong(&ok, 16);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        out = s.mid(2).toLongLong(&ok, 16);
    else
        out = s.toLongLong(&ok, 10);
    // Examples: "$FF" and "0xff" both give 255, and " -12 " gives -12. Any text with junk after
    // the digits is refused.
    return ok && !s.isEmpty();
}

// "[a,b]", "a|b", "a" or "" (no flags).
bool flagsValue(const QMetaEnum& e, const QString& text, qint64& out) {
    QString s = text.trimmed();
    // Only one matching pair of brackets is stripped, so "[a,b]" and "a,b" parse the same.
    if (s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']'))) s = s.mid(1, s.size() - 2);
    out = 0;
    s.replace(QLatin1Char('|'), QLatin1Char(','));
    for (const QStringView part : QStringView(s).split(QLatin1Char(','))) {
        const QStringView key = part.trimmed();
        // Empty parts are skipped, so "", "[]" and "a,,b" are all accepted, and the first two give
        // 0.
        if (key.isEmpty()) continue;
        qint64 v = 0;
        // One unknown key refuses the whole text rather than dropping that key. With a = 1 and b =
        // 4, "[a, b]" gives 5.
        if (!FindEnumValueByName(e, key, &v)) return false;
        out |= v;
    }
    return true;
}

Variant enumName(const QMetaProperty& p, qint64 value) {
    if (p.metaType().id() == QMetaType::Bool) return Variant(value ? QStringLiteral("True") : QStringLiteral("False"));
    // This is reached only for non-flag enumerations, because bool returns above. A number that no
    // key has comes back as that number.
    if (const char* key = p.enumerator().valueToKey(int(value))) return Variant(QString::fromLatin1(key));
    return Variant(value);
}

bool enumFromText(const QMetaProperty& p, const QString& text, qint64& out) {
    const QString s = text.trimmed();
    if (p.metaType().id() == QMetaType::Bool) {
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            out = 1;
            return true;
        }
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            out = 0;
            return true;
        }
        // Bool also takes a number text, which writeOrdinal later limits to 0 or 1.
        return parseOrdinalText(s, out);
    }
    // Key names are tried before number text. A number is not checked against the keys here;
    // writeOrdinal checks it.
    return FindEnumValueByName(p.enumerator(), s, &out) || parseOrdinalText(s, out);
}

PropRef resolve(const QObject* obj, const QString& name) {
    if (!obj || name.isEmpty()) return {};
    QObject* current = const_cast<QObject*>(obj);
    // Each segment is trimmed when it is looked up, so "Font . Name" works. An empty segment, as
    // in "a..b", fails the lookup and ends the walk.
    const QList<QStringView> segments = QStringView(name).split(QLatin1Char('.'));
    for (qsizetype k = 0; k < segments.size(); ++k) {
        const QMetaProperty p = FindPropByName(current->metaObject(), segments[k].trimmed());
        if (!p.isValid()) return {};
        if (k == segments.size() - 1) return {current, p};
        // Only segments before the last are followed, and each must hold a QObject pointer. The
        // last segment may be of any type.
        if (!(p.metaType().flags() & QMetaType::PointerToQObject)) return {};
        const QVariant v = p.read(current);
        // The variant holds the pointer under the property's own pointer type, so its storage is
        // read directly as a QObject pointer. A null pointer ends the path as unresolved.
        QObject* next = v.isValid() ? *static_cast<QObject* const*>(v.constData()) : nullptr;
        if (!next) return {};
        current = next;
    }
    return {};
}

}  // namespace

QMetaProperty FindPropByName(const QMetaObject* meta, QStringView name) {
    if (!meta || name.isEmpty()) return {};
    // Property names are C++ identifiers: anything else cannot match.
    std::string key;
    key.reserve(size_t(name.size()));
    for (const QChar c : name) {
        // Any non-ASCII character means no match. Checking this up front keeps asciiLower from
        // being given characters it cannot lower.
        if (c.unicode() > 0x7F) return {};
        key.push_back(asciiLower(c.unicode()));
    }
    const ClassIndex& index = classIndex(meta);
    const auto it = index.find(key);
    if (it == index.end()) return {};
    const std::vector<Candidate>& candidates = it->second;
    for (const Candidate& c : candidates) {
        // Only candidates at the most derived level compete on exact spelling. If none at that
        // level matches exactly, the front candidate wins even when a base class has the exact
        // spelling.
        if (c.level != candidates.front().level) break;
        if (QLatin1StringView(c.property.name()) == name) return c.property;
    }
    return candidates.front().property;
}

PropRef ResolvePropPath(const QObject* obj, const QString& path) { return resolve(obj, path); }

QObject* GetObjectPropByName(const QObject* obj, const QString& name) {
    const PropRef r = resolve(obj, name);
    if (!r.isValid() || !(r.property.metaType().flags() & QMetaType::PointerToQObject)) return nullptr;
    const QVariant v = r.property.read(r.object);
    return v.isValid() ? *static_cast<QObject* const*>(v.constData()) : nullptr;
}

bool FindEnumValueByName(const QMetaEnum& e, QStringView key, qint64* value) {
    // The enumeration's keys come from identifiers, so trimming cannot lose a real match.
    const QStringView k = key.trimmed();
    int found = -1;
    for (int i = 0; i < e.keyCount(); ++i) {
        if (k == QLatin1StringView(e.key(i))) {
            found = i;
            break;
        }
        // The first match that ignores case is kept, but the loop goes on in case a later key
        // matches exactly. An exact match stops the search at once and wins.
        if (found < 0 && k.compare(QLatin1StringView(e.key(i)), Qt::CaseInsensitive) == 0) found = i;
    }
    if (found < 0) return false;
    if (value) *value = e.value(found);
    return true;
}

PropSegment ParsePropSegment(const QString& text) {
    PropSegment s;
    const QString t = text.trimmed();
    // Only the last underscore counts, so "My_Var_3" gives name "My_Var" and index 3.
    const qsizetype us = t.lastIndexOf(QLatin1Char('_'));
    // The condition us > 0 keeps a leading underscore from making an index: "_12" stays a name. A
    // trailing underscore, as in "Items_", also stays part of the name.
    if (us > 0 && us + 1 < t.size()) {
        const QStringView digits = QStringView(t).mid(us + 1);
        bool allDigits = true;
        // isDigit accepts digits of other scripts as well, so the check also limits them to ASCII.
        for (const QChar c : digits) allDigits = allDigits && c.isDigit() && c.unicode() < 0x80;
        if (allDigits) {
            bool ok = false;
            qint64 n = digits.toLongLong(&ok);
            // Overflowing text, such as "Items_99999999999", gives INT_MAX, an index that no list
            // reaches.
            if (!ok || n > std::numeric_limits<int>::max()) n = std::numeric_limits<int>::max();
            s.name = t.left(us).trimmed();
            s.index = n;
            return s;
        }
    }
    s.name = t;
    return s;
}

QObject* GetListItem(QObject* list, qint64 index) {
    if (!list || index < 0) return nullptr;
    // Collections and a list view's items publish both; so does any list that follows them.
    bool ok = false;
    // This is an exact, case-sensitive lookup of Count. A list without Count, or whose Count is
    // not numeric, gives nullptr.
    const qint64 count = list->property("Count").toLongLong(&ok);
    if (!ok || index >= count) return nullptr;
    QObject* item = nullptr;
    // The index is below count here, so the int cast does not change it. Failure to invoke
    // Items(int) gives nullptr.
    if (!QMetaObject::invokeMethod(list, "Items", Q_RETURN_ARG(QObject*, item), Q_ARG(int, int(index)))) return nullptr;
    return item;
}

PropKind GetPropKind(const QMetaProperty& p) {
    if (!p.isValid()) return PropKind::None;
    const QMetaType t = p.metaType();
    // Method properties are checked first, so an event never falls through to Other.
    if (isMethodType(t)) return PropKind::Event;
    // Flag sets read and write as numbers. Plain enumerations read and write as key names.
    if (p.isEnumType()) return p.isFlagType() ? PropKind::Ordinal : PropKind::Enumeration;
    switch (t.id()) {
    case QMetaType::Bool: return PropKind::Enumeration;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::Char16:
    case QMetaType::QColor: return PropKind::Ordinal;
    case QMetaType::Double:
    case QMetaType::Float: return PropKind::Float;
    case QMetaType::QString: return PropKind::String;
    // A QStringList counts as Class, so the string and value functions here pass it by.
    case QMetaType::QStringList: return PropKind::Class;
    default: break;
    }
    if (t.flags() & QMetaType::PointerToQObject) return PropKind::Class;
    return PropKind::Other;
}

PropKind GetPropKind(const QObject* obj, const QString& name) { return GetPropKind(resolve(obj, name).property); }

bool HasPropByName(const QObject* obj, const QString& name) { return resolve(obj, name).isValid(); }

QString GetStrPropByName(const QObject* obj, const QString& name) {
    const PropRef r = resolve(obj, name);
    if (GetPropKind(r.property) != PropKind::String) return {};
    return r.property.read(r.object).toString();
}

bool SetStrPropByName(QObject* obj, const QString& name, const QString& value) {
    const PropRef r = resolve(obj, name);
    if (GetPropKind(r.property) != PropKind::String || !r.property.isWritable()) return false;
    return r.property.write(r.object, QVariant(value));
}

qint64 GetOrdPropByName(const QObject* obj, const QString& name) {
    const PropRef r = resolve(obj, name);
    const PropKind kind = GetPropKind(r.property);
    if (kind != PropKind::Ordinal && kind != PropKind::Enumeration) return 0;
    qint64 v = 0;
    // A failed read and a property holding 0 both return 0, so callers cannot tell them apart.
    return readOrdinal(r.property, r.object, v) ? v : 0;
}

bool SetOrdPropByName(QObject* obj, const QString& name, qint64 value) {
    const PropRef r = resolve(obj, name);
    const PropKind kind = GetPropKind(r.property);
    if (kind != PropKind::Ordinal && kind != PropKind::Enumeration) return false;
    return writeOrdinal(r.property, r.object, value);
}

Method GetMethodPropByName(const QObject* obj, const QString& name) {
    const PropRef r = resolve(obj, name);
    if (GetPropKind(r.property) != PropKind::Event) return {};
    return r.property.read(r.object).value<Method>();
}

bool SetMethodPropByName(QObject* obj, const QString& name, const Method& handler) {
    const PropRef r = resolve(obj, name);
    if (GetPropKind(r.property) != PropKind::Event || !r.property.isWritable()) return false;
    return r.property.write(r.object, QVariant::fromValue(handler));
}

Variant GetPropValueByName(const QObject* obj, const QString& name) {
    const PropRef r = resolve(obj, name);
    switch (GetPropKind(r.property)) {
    case PropKind::Ordinal: {
        qint64 v = 0;
        return readOrdinal(r.property, r.object, v) ? Variant(v) : Variant();
    }
    case PropKind::Enumeration: {
        qint64 v = 0;
        return readOrdinal(r.property, r.object, v) ? enumName(r.property, v) : Variant();
    }
    case PropKind::Float: return Variant(r.property.read(r.object).toDouble());
    case PropKind::String: return Variant(r.property.read(r.object).toString());
    default: return {};
    }
}

bool SetPropValueByName(QObject* obj, const QString& name, const Variant& value) {
    const PropRef r = resolve(obj, name);
    const QMetaProperty& p = r.property;
    const PropKind kind = GetPropKind(p);
    // This check covers an unresolved path and a read-only property for every kind before the
    // switch.
    if (kind == PropKind::None || !p.isWritable()) return false;
    switch (kind) {
    case PropKind::String: {
        bool ok = false;
        const QString s = value.toString(&ok);
        return ok && p.write(r.object, QVariant(s));
    }
    case PropKind::Float: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        // NaN and infinities are refused, as is any value with no number form.
        if (!ok || !std::isfinite(d)) return false;
        return p.write(r.object, QVariant(d));
    }
    case PropKind::Enumeration: {
        qint64 v = 0;
        // Text goes through key names or number text. A Bool Variant becomes 0 or 1. Any other
        // value must convert to a 64-bit integer.
        if (value.isString()) {
            if (!enumFromText(p, value.toString(), v)) return false;
        } else if (value.type() == VarType::Bool) {
            v = value.toBool() ? 1 : 0;
        } else {
            bool ok = false;
            v = value.toInt64(&ok);
            if (!ok) return false;
        }
        return writeOrdinal(p, r.object, v);
    }
    case PropKind::Ordinal: {
        qint64 v = 0;
        if (value.isString()) {
            const QString s = value.toString().trimmed();
            const int id = p.metaType().id();
            // Flags try a plain number first and then key lists, so "5" and "[a,c]" are both
            // accepted.
            if (p.isFlagType()) {
                if (!parseOrdinalText(s, v) && !flagsValue(p.enumerator(), s, v)) return false;
            } else if ((id == QMetaType::QChar || id == QMetaType::Char16) && s.size() == 1) {
                v = s[0].unicode();
            } else if (!parseOrdinalText(s, v) && !identToNumber(s, v)) {
                return false;
            }
        } else {
            bool ok = false;
            v = value.toInt64(&ok);
            if (!ok) return false;
        }
        return writeOrdinal(p, r.object, v);
    }
    default: return false;
    }
}

}  // namespace qlrp
